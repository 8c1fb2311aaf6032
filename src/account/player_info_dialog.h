#pragma once
// One player's profile: name, picture, flag, title, ranks, hearts, ratings, results and follow
// counts; for the player's own profile also the private details with forms to edit them and to
// change the password. Other players can be followed and their match history opened. It also
// keeps the cached own profile current when hearts or a rating change during play.
#include <cstdint>
#include <string>

#include "api/json_utils.h"
#include "protocol/handlers/auth_listener.h"
#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class PlayerInfoDialog : public BaseEffectDialog {
public:
    static inline PlayerInfoDialog* instance = nullptr;

    // The accepted lengths of the form's texts.
    static constexpr int MinNameLength = 4, MaxNameLength = 30;
    static constexpr int MinPasswordLength = 4, MaxPasswordLength = 30;
    // The OK button's places: alone, or beside the follow or history button.
    static constexpr float OKAloneX = 0, OKBesideX = 150;

    Label* PlayerName = nullptr;
    Label* SubTitle = nullptr;
    Label* Rank = nullptr;
    Label* Heart = nullptr;
    Label* Match = nullptr;
    Label* Elo = nullptr;
    Label* EloDark = nullptr;
    Label* Win = nullptr;
    Label* Draw = nullptr;
    Label* Lose = nullptr;
    Label* Following = nullptr;
    Label* Follower = nullptr;
    Label* Email = nullptr;
    Label* Gender = nullptr;
    Label* Birthday = nullptr;
    RawImage* Avatar = nullptr;
    RawImage* Flag = nullptr;
    Node* Cover = nullptr;
    InputField* OldPass = nullptr;
    InputField* NewPass = nullptr;
    InputField* ReNewPass = nullptr;
    InputField* ChangeUserName = nullptr;
    InputField* ChangeEmail = nullptr;
    InputField* ChangeBirthday = nullptr;
    Toggle* GenderMale = nullptr;
    Toggle* GenderFemale = nullptr;
    Node* InfoField = nullptr;
    Node* ChangeInfoField = nullptr;
    Node* ChangePassField = nullptr;
    Button* SignOutButton = nullptr;
    Button* ChangePassButton = nullptr;
    Button* UpdateInfoButton = nullptr;
    Button* CancelButton = nullptr;
    Button* OKButton = nullptr;
    Button* SubmitButton = nullptr;
    Button* FollowButton = nullptr;
    Button* ViewMatchButton = nullptr;
    Button* HistoryButton = nullptr;
    Button* CloseButton = nullptr;
    Image* bg = nullptr;
    float FullHeight = 1110;
    float SimpleHeight = 720;

    static const SceneRefs<PlayerInfoDialog>& Refs();

    PlayerInfoDialog() = default;
    PlayerInfoDialog(const PlayerInfoDialog&) = delete;
    // Builds the dialog (inactive) under `parent`.
    static PlayerInfoDialog* Create(Node* parent);

    void ShowMyInfo();
    void ShowPlayerInfo(int32_t userId, bool readOnly);
    void SetData(const std::string& json);

    void OnChangePassButton();
    void OnChangeInfoButton();
    void OnCancelButton();
    void OnSubmitButton();
    void OnAvatarButton();
    void OnViewMatchButton();
    void OnAddFriendButton();
    void OnSignOutButton();
    void OnOKButton() { Hide(); }

    // The auth replies to the two forms.
    void OnChangePasswordResponse(ChangePasswordResult code);
    void OnUpdateInfoResponse(UpdateInfoResult code);

    // The cached own profile follows hearts and ratings changed in play (the labels do not).
    static void OnUpdateHeart(int32_t newHeart);
    static void OnUpdateElo(bool isDark, int32_t newElo);

    // What the dialog shows and in which mode (tests and the controller read them).
    int32_t ShownId() const { return mId; }
    int CurrentMode() const { return currentMode; }
    bool IsReadOnly() const { return _isReadyOnly; }
    const JsonUtils::Json& Data() const { return data; }

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }

private:
    bool IsGuest() const;
    // A guest has no profile: the register tab, with the message that says why over it.
    void AskGuestToRegister();
    void RunPasswordChange();
    void RunInfoUpdate();
    void OnRankReply(bool isDark, const std::string& reply);
    static void UpdateCachedField(const char* key, int32_t value);

    JsonUtils::Json data;
    int32_t mId = 0;
    int currentMode = 0;
    bool _isReadyOnly = false;
    std::string mRankText[2];
    // Which SetData the rank replies belong to (a later profile makes earlier replies stale).
    uint64_t mShowing = 0;
};
