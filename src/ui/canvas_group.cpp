/*
 * Multiplies a group opacity into the images and labels below a node. Apply walks the subtree and
 * remembers each widget's own alpha beside the value written, so repeated calls do not compound.
 */
#include "ui/canvas_group.h"

#include <algorithm>

#include "platform/engine/widgets.h"

CanvasGroup* CanvasGroup::Of(Node* node) {
    if (auto* group = node->GetComponent<CanvasGroup>()) return group;
    return node->AddComponent<CanvasGroup>();
}

void CanvasGroup::SetAlpha(float alpha) {
    mAlpha = std::clamp(alpha, 0.0f, 1.0f);
    Apply();
}

void CanvasGroup::Apply() {
    if (!GetNode()) return;
    std::unordered_map<const Node*, Entry> next;
    ApplyTo(GetNode(), true, next);
    // The map is rebuilt on each pass, which drops entries for widgets no longer in the subtree.
    mTracked.swap(next);
}

void CanvasGroup::ApplyTo(Node* node, bool isRoot, std::unordered_map<const Node*, Entry>& next) {
    if (!isRoot && node->GetComponent<CanvasGroup>()) return;
    auto applyColor = [&](float current, auto set) {
        Entry e;
        auto it = mTracked.find(node);
        // A widget whose alpha was changed by someone else since our last write has a new
        // alpha of its own.
        if (it != mTracked.end() && it->second.written == current)
            e.base = it->second.base;
        else
            e.base = current;
        // A base of 0.8 under a group at 0.5 writes 0.4; raising the group to 1 restores 0.8. If
        // other code sets 0.6 in between, 0.6 becomes the base.
        e.written = e.base * mAlpha;
        set(e.written);
        next[node] = e;
    };
    if (auto* image = dynamic_cast<Image*>(node)) {
        const Color c = image->GetColor();
        applyColor(c.a, [&](float a) { image->SetColor(c.WithAlpha(a)); });
    } else if (auto* label = dynamic_cast<Label*>(node)) {
        const Color c = label->GetColor();
        applyColor(c.a, [&](float a) { label->SetColor(c.WithAlpha(a)); });
    }
    for (size_t i = 0; i < node->ChildCount(); ++i) ApplyTo(node->Child(i), false, next);
}
