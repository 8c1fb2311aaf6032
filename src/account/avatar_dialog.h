#pragma once
// The choice of the picture shown for the player everywhere: one of the built-in avatars, or the
// profile picture of the identity-provider account where one is signed in.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class PlayerInfoDialog;

class AvatarDialog : public BaseEffectDialog {
public:
    static inline AvatarDialog* instance = nullptr;

    ::PlayerInfoDialog* PlayerInfoDialog = nullptr;
    // One selection mark per built-in avatar, in their order.
    std::vector<Image*> Avatars;
    Toggle* UseTemplate = nullptr;
    Toggle* UseFacebook = nullptr;
    RawImage* FBAvatar = nullptr;
    Node* FBButton = nullptr;
    Button* OKButton = nullptr;
    Button* CancelButton = nullptr;
    int64_t avatarSelected = 0;
    // The card's height with the provider's row, and the room that row takes: without a provider
    // user the card is that much shorter, with no gap left above its buttons.
    float FullHeight = 0;
    static constexpr float ProviderRoom = 160;

    static const SceneRefs<AvatarDialog>& Refs();
    // The marks' paths that hold no image (the list is not in Refs()).
    std::vector<std::string> BindMarks();

    AvatarDialog() = default;
    AvatarDialog(const AvatarDialog&) = delete;
    // Builds the dialog (inactive) with a tile per built-in avatar (CommonUtils::Avatars).
    static AvatarDialog* Create(Node* parent, ::PlayerInfoDialog* profile);

    void OnAvatarClick(int32_t index);
    void OnUseTemplate(bool on);
    void OnUseFacebook(bool on);
    void OnFBButton();
    void OnOK();
    void OnCancel() { Hide(); }

protected:
    void OnCreated() override { instance = this; }
    void OnBecameActive() override;
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }

private:
    void ShowCurrent();
    void MarkOnly(int64_t templateNumber);
    // The server took the choice: everyone who shows the player's picture shows the new one.
    void Applied();
};
