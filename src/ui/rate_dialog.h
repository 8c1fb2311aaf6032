#pragma once
// The prompt that asks the player to rate the game: rate now, later, or never again.
#include <functional>

#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class RateDialog : public BaseEffectDialog {
public:
    static inline RateDialog* instance = nullptr;
    static constexpr const char* NeverRatingKey = "neverRating";
    static constexpr const char* RateCareTimeKey = "rateCareTime";

    Button* YesButton = nullptr;
    Button* NoButton = nullptr;
    Button* NeverButton = nullptr;
    // Opens the game's page in the store (the controller's store link).
    std::function<void()> GoToStore;

    static const SceneRefs<RateDialog>& Refs();

    RateDialog() = default;
    RateDialog(const RateDialog&) = delete;
    static RateDialog* Create(Node* parent);

    // What the controller does on each switch to the menu: nothing once the player rated or
    // said never; from the fourth return on the prompt opens, before that the count goes up.
    // True when the prompt opened.
    static bool OnMenuReturn();

    void OnYes();
    void OnNo();
    void OnNever();

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};
