#pragma once
#include <unordered_map>

#include "platform/engine/node.h"

// One opacity for a node and everything under it: each image and label keeps its own alpha
// and shows it multiplied by the group's. A nested group looks after its own subtree.
class CanvasGroup : public Component {
public:
    // The node's own group, added when it has none.
    static CanvasGroup* Of(Node* node);

    float Alpha() const { return mAlpha; }
    // Clamped to 0..1, applied to the subtree at once.
    void SetAlpha(float alpha);
    // Applies the current alpha again (after widgets were added under the group).
    void Apply();

protected:
    void OnInstantiated(const NodeMap&) override { mTracked.clear(); }

private:
    struct Entry {
        float base = 1;     // the widget's own alpha
        float written = 1;  // what the group last set
    };
    void ApplyTo(Node* node, bool isRoot, std::unordered_map<const Node*, Entry>& next);

    float mAlpha = 1;
    std::unordered_map<const Node*, Entry> mTracked;
};
