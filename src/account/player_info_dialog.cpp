/*
 * Loads a player's profile, shows it, and runs the forms that change the player's own. ShowMyInfo
 * and ShowPlayerInfo set the read-only flag and request the profile; the reply goes to SetData,
 * which resets the dialog, stores the profile in data and mId, and picks the buttons to show. The
 * button handlers work from that stored state, and currentMode (0 viewing, 1 password, 2 details)
 * tells Submit which form to send. The answers to the forms come back through the two response
 * methods, which take down the loading panel. A guest asking for their own profile is sent to
 * register instead.
 */
#include "account/player_info_dialog.h"

#include "account/avatar_dialog.h"
#include "account/link_account_dialog.h"
#include "account/profile_links.h"
#include "api/api.h"
#include "core/setting_data.h"
#include "i18n/language_utils.h"
#include "protocol/auth_sender.h"
#include "protocol/c.h"
#include "rules/user_data.h"
#include "ui/common_utils.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace {

using Json = JsonUtils::Json;

// Blank text gives an empty string. That case must leave first, because substr throws when its
// start is npos; once one other character is found, the second search cannot fail.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Characters, not bytes: names and passwords may be written in any script.
size_t Utf8Length(const std::string& s) {
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so each character counts
    // once: "日本語" is 9 bytes but 3 characters, and too short for a minimum of 4.
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Both bounds are inclusive, and empty text fails even with a minimum of 0. The bounds must not be
// negative, since the cast would make them huge.
bool LengthWithin(const std::string& s, int min, int max) {
    const size_t n = Utf8Length(s);
    return !s.empty() && n >= static_cast<size_t>(min) && n <= static_cast<size_t>(max);
}

// The key is looked up in the language table. Returning void lets a caller refuse and leave in one
// return statement.
void Refuse(const std::string& key, InputField* focus = nullptr) {
    MsgDialog::ShowMessage(LanguageUtils::L(key), "", false);
    if (focus) focus->Focus();
}

std::string Result(const char* key, int32_t value) {
    return LanguageUtils::L(key) + ": <color=#FDD7A6>" + CommonUtils::ToNativeCurrency(value) + "</color>";
}

// An unset detail can arrive as the text "null"; the edit fields should then start empty instead
// of showing that word.
std::string DetailOrEmpty(const std::string& value) { return value == "null" ? std::string() : value; }

int32_t OwnId() { return UserData::Me ? UserData::Me->Id : 0; }

}  // namespace

const SceneRefs<PlayerInfoDialog>& PlayerInfoDialog::Refs() {
    using D = PlayerInfoDialog;
    // Built once, on the first call. Each path must match the node names under the dialog, so
    // renaming a node means changing its path here too.
    static const SceneRefs<D> refs{
        {"bg", &D::bg},
        {"bg/Avatar", &D::Avatar},
        {"bg/Avatar/Cover", &D::Cover},
        {"bg/Flag", &D::Flag},
        {"bg/PlayerName", &D::PlayerName},
        {"bg/ChangeUserName", &D::ChangeUserName},
        {"bg/SubTitle", &D::SubTitle},
        {"bg/Rank", &D::Rank},
        {"bg/Stats/Heart/Value", &D::Heart},
        {"bg/Stats/Match/Value", &D::Match},
        {"bg/Stats/Following/Value", &D::Following},
        {"bg/Stats/Elo/Value", &D::Elo},
        {"bg/Stats/EloDark/Value", &D::EloDark},
        {"bg/Stats/Follower/Value", &D::Follower},
        {"bg/Stats/Win", &D::Win},
        {"bg/Stats/Draw", &D::Draw},
        {"bg/Stats/Lose", &D::Lose},
        {"bg/InfoField", &D::InfoField},
        {"bg/InfoField/Email/Value", &D::Email},
        {"bg/InfoField/Gender/Value", &D::Gender},
        {"bg/InfoField/Birthday/Value", &D::Birthday},
        {"bg/ChangeInfoField", &D::ChangeInfoField},
        {"bg/ChangeInfoField/ChangeEmail", &D::ChangeEmail},
        {"bg/ChangeInfoField/ChangeBirthday", &D::ChangeBirthday},
        {"bg/ChangeInfoField/GenderMale", &D::GenderMale},
        {"bg/ChangeInfoField/GenderFemale", &D::GenderFemale},
        {"bg/ChangePassField", &D::ChangePassField},
        {"bg/ChangePassField/OldPass", &D::OldPass},
        {"bg/ChangePassField/NewPass", &D::NewPass},
        {"bg/ChangePassField/ReNewPass", &D::ReNewPass},
        {"bg/Buttons/SignOut", &D::SignOutButton},
        {"bg/Buttons/ChangePass", &D::ChangePassButton},
        {"bg/Buttons/UpdateInfo", &D::UpdateInfoButton},
        {"bg/Buttons/Cancel", &D::CancelButton},
        {"bg/Buttons/OK", &D::OKButton},
        {"bg/Buttons/Submit", &D::SubmitButton},
        {"bg/Buttons/Follow", &D::FollowButton},
        {"bg/Buttons/ViewMatch", &D::ViewMatchButton},
        {"bg/Buttons/History", &D::HistoryButton},
        {"bg/Close", &D::CloseButton},
    };
    return refs;
}

// Judged by the saved sign-in method, so it can be asked before a profile has been loaded.
bool PlayerInfoDialog::IsGuest() const { return SettingData::SavedSignInMethod == SignInMethod::Guest; }

void PlayerInfoDialog::AskGuestToRegister() {
    // The account dialog first: the message opens over it, where the player reads it.
    if (ProfileLinks::instance) ProfileLinks::instance->ShowRegister();
    MsgDialog::ShowMessage(LanguageUtils::L("You have to create your account!"), "", false);
}

void PlayerInfoDialog::ShowMyInfo() {
    if (IsGuest()) return AskGuestToRegister();
    // Set before the request, because SetData reads it when the reply arrives.
    _isReadyOnly = false;
    API::GetMyFullInfo(WhileAlive(this, [](PlayerInfoDialog& d, const std::string& reply) { d.SetData(reply); }));
}

void PlayerInfoDialog::ShowPlayerInfo(int32_t userId, bool readOnly) {
    // Only a guest's own profile is refused; a guest can still open another player's.
    if (userId == OwnId() && IsGuest()) return AskGuestToRegister();
    _isReadyOnly = readOnly;
    API::GetPlayerInfo(userId, WhileAlive(this, [](PlayerInfoDialog& d, const std::string& reply) { d.SetData(reply); }));
}

void PlayerInfoDialog::SetData(const std::string& json) {
    // Checked before anything is changed: after a bad reply the dialog keeps its earlier profile,
    // mode and buttons.
    Json parsed = JsonUtils::Parse(json);
    if (json.empty() || !JsonUtils::IsValid(parsed) || !parsed.is_object()) {
        // Shown as it stands: the one message that does not go through the language table.
        MsgDialog::ShowMessage("User does not exist!", "", false);
        return;
    }
    // Back to plain viewing, since the last profile may have been left with a form open. The size
    // and several of the buttons are set again further down, once it is known whose profile this
    // is.
    bg->SetSizeDelta({bg->SizeDelta().x, SimpleHeight});
    InfoField->SetActive(true);
    ChangeInfoField->SetActive(false);
    ChangePassField->SetActive(false);
    ChangePassButton->SetActive(true);
    UpdateInfoButton->SetActive(true);
    CancelButton->SetActive(false);
    OKButton->SetActive(false);
    SubmitButton->SetActive(false);
    ChangeUserName->SetActive(false);
    currentMode = 0;

    // Kept whole, because later steps read more from it: the form checks hasChangedName, and
    // following or opening the match history takes the name.
    data = std::move(parsed);
    mId = JsonUtils::GetInt(data, "id");
    const bool own = UserData::Me && mId == UserData::Me->Id;
    const std::string userName = JsonUtils::GetString(data, "userName");
    Cover->SetActive(own);
    PlayerName->SetActive(true);
    PlayerName->SetText(userName);

    int64_t avatar = 0;
    // For the player's own profile the name goes from the reply into UserData, while the picture
    // comes from UserData and not from the reply.
    if (own) {
        UserData::Me->Name = userName;
        if (ProfileLinks::instance) ProfileLinks::instance->UpdateBasicInfo();
        avatar = UserData::Me->Avatar;
    } else {
        avatar = CommonUtils::ParseLong(JsonUtils::GetString(data, "avatar"));
    }
    CommonUtils::LoadAvatar(Avatar, avatar);

    // Cleared first, so the last player's flag is not shown while the new one loads. A null
    // picture leaves it hidden.
    Flag->SetPicture(nullptr);
    Flag->SetActive(false);
    API::LoadCountryFlag(JsonUtils::GetString(data, "locale"), WhileAlive(Flag, [](RawImage& flag, Kesto::PictureRef pic) {
                             flag.SetPicture(pic);
                             flag.SetActive(pic != nullptr);
                         }));

    // Filled even though the field may stay hidden, because RunInfoUpdate reads the name from here
    // in either case.
    ChangeUserName->SetText(userName);
    Heart->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, "heart")));
    Elo->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, "elo")));
    EloDark->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, "eloDark")));
    const int32_t win = JsonUtils::GetInt(data, "win"), lose = JsonUtils::GetInt(data, "lose"),
                  draw = JsonUtils::GetInt(data, "draw");
    Win->SetText(Result("Win", win));
    Lose->SetText(Result("Lose", lose));
    Draw->SetText(Result("Draw", draw));
    // Summed wide: counts from a server are not trusted to stay small.
    const int64_t games = static_cast<int64_t>(win) + lose + draw;
    // Three counts of 2,000,000,000 sum to 6,000,000,000 and are shown as 2,147,483,647; a bare
    // cast would wrap to 1,705,032,704.
    Match->SetText(CommonUtils::ToNativeCurrency(static_cast<int32_t>(std::clamp<int64_t>(games, INT32_MIN, INT32_MAX))));
    Follower->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, "follower")));
    Following->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, "following")));
    SubTitle->SetText(LanguageUtils::L(CommonUtils::GetSubtitleByWin(win)));

    InfoField->SetActive(own);
    if (own) {
        bg->SetSizeDelta({bg->SizeDelta().x, FullHeight});
        const std::string email = JsonUtils::GetString(data, "email");
        const std::string birthday = JsonUtils::GetString(data, "birthday");
        const int32_t gender = JsonUtils::GetInt(data, "gender");
        Email->SetText(email == "null" || email.empty() ? LanguageUtils::L("Empty") : email);
        Birthday->SetText(birthday == "null" || birthday.empty() ? LanguageUtils::L("Empty") : birthday);
        // The same codes as in RunInfoUpdate: 1 is male, 2 is female, and other values count as
        // not set.
        Gender->SetText(gender == 1 ? LanguageUtils::L("Male") : gender == 2 ? LanguageUtils::L("Female") : LanguageUtils::L("Empty"));
        ChangeEmail->SetText(DetailOrEmpty(email));
        ChangeBirthday->SetText(DetailOrEmpty(birthday));
        GenderMale->SetIsOn(gender == 1, false);
        GenderFemale->SetIsOn(gender == 2, false);
        // Decides only whether the button can be pressed; whether it is seen is settled below.
        ChangePassButton->SetInteractable(SettingData::SavedSignInMethod == SignInMethod::Account);
    }

    const bool followed = ProfileLinks::instance && ProfileLinks::instance->IsFollowed(mId);
    const bool ro = _isReadyOnly;
    // The player's own profile has sign-out, password, details and history. Another player's has
    // OK with either Follow or, when already followed and not read-only, the match button. The
    // player's own profile opened read-only has OK alone.
    SignOutButton->SetActive(own && !ro);
    ChangePassButton->SetActive(own && !ro);
    UpdateInfoButton->SetActive(own && !ro);
    OKButton->SetActive(!own || ro);
    FollowButton->SetActive(!own && !followed);
    ViewMatchButton->SetActive(followed && !own && !ro);
    HistoryButton->SetActive(SignOutButton->ActiveSelf());
    // Read back from the label, so it depends on ToNativeCurrency writing zero as "0".
    const bool played = Match->Text() != "0";
    ViewMatchButton->SetInteractable(played);
    HistoryButton->SetInteractable(played);
    const Vec2 ok = OKButton->AnchoredPosition();
    // OK is centred only when no button stands beside it. A read-only view of a player not yet
    // followed still offers Follow, so there OK stays at 150.
    OKButton->SetAnchoredPosition({ro && (followed || own) ? OKAloneX : OKBesideX, ok.y});

    mRankText[0].clear();
    mRankText[1].clear();
    Rank->SetText("");
    // Both rank requests carry this number. If a second profile is shown before they answer, the
    // counter has gone from 1 to 2 and the replies carrying 1 are dropped.
    const uint64_t showing = ++mShowing;
    for (bool dark : {false, true})
        API::GetRanking("master", dark, WhileAlive(this, [dark, showing](PlayerInfoDialog& d, const std::string& reply) {
                            if (d.mShowing == showing) d.OnRankReply(dark, reply);
                        }));
    // The dialog opens without waiting for the flag or the ranks, which fill in as their replies
    // arrive.
    Show();
}

// The place is the position in the ranking list, so the first row gives 1, and a player who is not
// listed gets "?". The replies may come in either order: each fills its own half, and until the
// other arrives its side of the bar is empty, as in "Chinese Chess: 3 | ".
void PlayerInfoDialog::OnRankReply(bool isDark, const std::string& reply) {
    const Json list = JsonUtils::Parse(reply);
    std::string place = "?";
    const Json& rows = JsonUtils::GetArray(list);
    for (size_t p = 0; p < rows.size(); ++p)
        if (JsonUtils::GetInt(rows[p], "id") == mId) {
            place = CommonUtils::ToNativeCurrency(static_cast<int32_t>(p + 1));
            break;
        }
    mRankText[isDark ? 1 : 0] = LanguageUtils::L(isDark ? "Dark Chess" : "Chinese Chess") + ": " + place;
    Rank->SetText(mRankText[0] + " | " + mRankText[1]);
}

// Changes one key of the cached profile and writes the whole back, so the other values survive.
// Without a readable cached profile it does nothing, rather than store one that holds a single
// value.
void PlayerInfoDialog::UpdateCachedField(const char* key, int32_t value) {
    auto cached = API::GetMyFullInfoFromCache();
    if (!cached) return;
    Json profile = JsonUtils::Parse(*cached);
    if (!JsonUtils::IsValid(profile) || !profile.is_object()) return;
    profile[key] = value;
    API::UpdateMyFullInfo(profile.dump());
}

void PlayerInfoDialog::OnUpdateHeart(int32_t newHeart) { UpdateCachedField("heart", newHeart); }

// The keys must be the ones SetData reads.
void PlayerInfoDialog::OnUpdateElo(bool isDark, int32_t newElo) { UpdateCachedField(isDark ? "eloDark" : "elo", newElo); }

void PlayerInfoDialog::OnChangePassButton() {
    currentMode = 1;
    InfoField->SetActive(false);
    ChangePassField->SetActive(true);
    SubmitButton->SetActive(true);
    CancelButton->SetActive(true);
    ChangePassButton->SetActive(false);
    UpdateInfoButton->SetActive(false);
}

void PlayerInfoDialog::OnChangeInfoButton() {
    currentMode = 2;
    InfoField->SetActive(false);
    ChangeInfoField->SetActive(true);
    SubmitButton->SetActive(true);
    CancelButton->SetActive(true);
    // The name may be chosen once: only a profile that says so offers the field.
    const bool nameOpen = data.contains("hasChangedName") && JsonUtils::GetInt(data, "hasChangedName") == 0;
    ChangeUserName->SetActive(nameOpen);
    PlayerName->SetActive(!nameOpen);
    ChangePassButton->SetActive(false);
    UpdateInfoButton->SetActive(false);
}

// Shows the password and details buttons without asking whose profile it is, which holds because
// the forms are opened from those buttons. Typed text stays in the fields.
void PlayerInfoDialog::OnCancelButton() {
    currentMode = 0;
    InfoField->SetActive(true);
    PlayerName->SetActive(true);
    ChangeInfoField->SetActive(false);
    ChangePassField->SetActive(false);
    SubmitButton->SetActive(false);
    CancelButton->SetActive(false);
    ChangeUserName->SetActive(false);
    ChangePassButton->SetActive(true);
    UpdateInfoButton->SetActive(true);
}

void PlayerInfoDialog::OnSubmitButton() {
    // In mode 0 no form is open and nothing is sent.
    if (currentMode == 2) RunInfoUpdate();
    else if (currentMode == 1) RunPasswordChange();
}

void PlayerInfoDialog::RunPasswordChange() {
    // Spaces around a password are not part of it. OnChangePasswordResponse trims the new one the
    // same way, so the saved password equals the one sent.
    const std::string oldPass = Trim(OldPass->Text()), newPass = Trim(NewPass->Text()),
                      again = Trim(ReNewPass->Text());
    // The first failed check is the one reported, and nothing is sent.
    if (!LengthWithin(oldPass, MinPasswordLength, MaxPasswordLength))
        return Refuse("Old password must has 4 to 30 characters!", OldPass);
    if (!LengthWithin(newPass, MinPasswordLength, MaxPasswordLength))
        return Refuse("New password must has 4 to 30 characters!", NewPass);
    if (newPass != again) return Refuse("Confirm password does not match!");
    LoadingPanel::Show();
    AuthSender::SendChangePassword(oldPass, newPass);
}

void PlayerInfoDialog::OnChangePasswordResponse(ChangePasswordResult code) {
    LoadingPanel::Hide();
    // Any other result is reported as a wrong old password; the form stays open with its texts for
    // another try.
    if (code != ChangePasswordResult::Success) return Refuse("Old password is not correct!", OldPass);
    // Must come before the fields are cleared, since the new password is read from the field
    // again.
    SettingData::SavedPassword = Trim(NewPass->Text());
    SettingData::Save();
    OldPass->SetText("");
    NewPass->SetText("");
    ReNewPass->SetText("");
    // Reuses the cancel path to close the form and return to mode 0.
    OnCancelButton();
    MsgDialog::ShowMessage(LanguageUtils::L("New password has been set!"), "", false);
}

void PlayerInfoDialog::RunInfoUpdate() {
    const std::string userName = Trim(ChangeUserName->Text()), email = Trim(ChangeEmail->Text()),
                      birthday = Trim(ChangeBirthday->Text());
    // 0 means neither is chosen and is refused below, after the three texts have passed.
    const uint8_t gender = GenderMale->IsOn() ? 1 : GenderFemale->IsOn() ? 2 : 0;
    if (!LengthWithin(userName, MinNameLength, MaxNameLength))
        return Refuse("Username must has 4 to 30 characters", ChangeUserName);
    if (!CommonUtils::IsEmail(email)) return Refuse("Email is not correct!", ChangeEmail);
    if (!CommonUtils::IsCorrectDate(birthday)) return Refuse("Birthday is not correct!", ChangeBirthday);
    if (gender == 0) return Refuse("Please select your gender!");
    LoadingPanel::Show();
    // Birthday goes before email here; both are strings, so swapping them would still compile.
    AuthSender::SendUpdateInfo(userName, birthday, email, gender);
}

void PlayerInfoDialog::OnUpdateInfoResponse(UpdateInfoResult code) {
    LoadingPanel::Hide();
    if (code != UpdateInfoResult::Success) return;
    // The profile is fetched again, so the dialog and the cache show what the server holds and not
    // what was typed.
    API::Send("PlayerInfo?id=" + std::to_string(OwnId()), WhileAlive(this, [](PlayerInfoDialog& d, const std::string& reply) {
                  d.SetData(reply);
                  // An empty reply must not replace the cached profile.
                  if (!reply.empty()) API::UpdateMyFullInfo(reply);
                  MsgDialog::ShowMessage(LanguageUtils::L("Your information has been updated!"), "", false);
              }),
              true, 0, false);
}

void PlayerInfoDialog::OnAddFriendButton() {
    ProfileLinks* links = ProfileLinks::instance;
    // Saves a request when the list is already full. Without ProfileLinks the check is skipped,
    // and reply "3" below reports the same limit.
    if (links && links->FollowingCount() >= static_cast<size_t>(C::MaxFollowing))
        return Refuse("You have reached the maximum number of following!");
    // Copied because mId changes if another profile is shown before the reply.
    const int32_t id = mId;
    API::AddFriend(id, WhileAlive(this, [id](PlayerInfoDialog& d, const std::string& reply) {
                       if (reply == "0") {
                           if (ProfileLinks::instance)
                               ProfileLinks::instance->OnFollowed(id, JsonUtils::GetString(d.data, "userName"),
                                                                  JsonUtils::GetString(d.data, "locale"),
                                                                  JsonUtils::GetString(d.data, "avatar"));
                       } else if (reply == "1") {
                           Refuse("Already followed!");
                       } else if (reply == "3") {
                           Refuse("you have reached the maximum number of following!");
                       } else {
                           Refuse("Can not follow at this time!");
                       }
                       // Reloads after a refusal too, so the Follow and match buttons are chosen
                       // afresh.
                       d.ShowPlayerInfo(id, d._isReadyOnly);
                   }));
}

void PlayerInfoDialog::OnAvatarButton() {
    // The picture can be changed only on the player's own profile, and not in a read-only view.
    if (!UserData::Me || mId != UserData::Me->Id || _isReadyOnly) return;
    if (AvatarDialog::instance) AvatarDialog::instance->Show();
}

void PlayerInfoDialog::OnViewMatchButton() {
    if (ProfileLinks::instance) ProfileLinks::instance->ShowMatchHistory(mId, JsonUtils::GetString(data, "userName"));
}

// The profile stays under the overlay until the sign-out reply closes it with the others.
void PlayerInfoDialog::OnSignOutButton() { LinkAccountDialog::ConfirmSignOut(); }
