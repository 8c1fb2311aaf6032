#pragma once
// The hearts dialog: the player's hearts and the free offer, a heart for watching a rewarded ad
// to its end.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/widgets.h"
#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class PurchaseHeartDialog : public BaseEffectDialog {
public:
    static inline PurchaseHeartDialog* instance = nullptr;

    Button* FreeOffer = nullptr;
    Label* PackageFree = nullptr;
    Label* HeartCount = nullptr;
    Button* Close = nullptr;

    // Told after the hearts total changed, so that the menu's player summary follows it.
    std::function<void()> OnHeartsChanged;

    static const SceneRefs<PurchaseHeartDialog>& Refs() {
        static const SceneRefs<PurchaseHeartDialog> refs{
            {"Panel/Offer/FreeOffer", &PurchaseHeartDialog::FreeOffer},
            {"Panel/Offer/PackageFree", &PurchaseHeartDialog::PackageFree},
            {"Panel/HeartCount", &PurchaseHeartDialog::HeartCount},
            {"Panel/Close", &PurchaseHeartDialog::Close}};
        return refs;
    }
    PurchaseHeartDialog() { EffectToAlpha = 0.8f; }
    PurchaseHeartDialog(const PurchaseHeartDialog&) = default;

    // Builds the dialog under `parent`, inactive until shown.
    static PurchaseHeartDialog* Create(Node* parent);

    void Show() override;
    // Watches a rewarded ad; a heart total comes back from the server when it was watched to
    // its end.
    void OnFreeOffer();
    void OnClose() { Hide(); }
    // Shows the signed-in player's hearts.
    void UpdateHearts();

    // The server's answer to the reward: the new total, or nothing when it is not a number.
    static std::optional<int32_t> ParseHeartTotal(const std::string& answer);

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
    void OnInstantiated(const NodeMap& map) override {
        BaseEffectDialog::OnInstantiated(map);
        Refs().Remap(*this, map);
    }

private:
    void OnRewarded(int code);
    void OnRewardAnswer(const std::string& answer);
};
