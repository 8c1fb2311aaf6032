#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

// A row of closed gift boxes: the tapped one asks the server for the gift and, when hearts are
// granted, turns into a badge with their number. One request each time the dialog opens.
class GiftDialog : public BaseEffectDialog {
public:
    static inline GiftDialog* instance = nullptr;
    static constexpr size_t BoxCount = 3;

    std::vector<Button*> Boxes;
    // The number granted; its parent is the badge shown in place of the tapped box.
    Label* Value = nullptr;
    Button* CloseButton = nullptr;
    // A request was made since the dialog opened.
    bool received = false;

    static const SceneRefs<GiftDialog>& Refs();
    static GiftDialog* Create(Node* parent);

    void OnBoxClick(size_t index);

protected:
    // Opening (Show) closes every box again and allows one request.
    void OnCreated() override;
    void OnBecameActive() override;
    void OnDestroyed() override;

private:
    void OnGift(size_t index, const std::string& reply);
};
