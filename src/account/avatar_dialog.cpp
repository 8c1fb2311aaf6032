/*
 * Lets the player choose a picture and holds the choice in avatarSelected, one signed number: zero
 * or below is a built-in avatar's index negated, above zero is a provider user's id. Showing the
 * dialog loads the current choice from UserData, taps change only the dialog, and OK sends a
 * changed choice to the server. A provider sign-in started here sends its id at once, without
 * waiting for OK. The player's record changes only in Applied, once the server has taken the
 * choice.
 */
#include "account/avatar_dialog.h"

#include "account/player_info_dialog.h"
#include "account/profile_links.h"
#include "api/api.h"
#include "rules/user_data.h"
#include "ui/common_utils.h"
#include "ui/loading_panel.h"

namespace {

// A lost query answers with the empty text and the server refuses with "1": the picture the
// others see is then still the old one, and so must be the one shown here.
bool Taken(const std::string& reply) { return !reply.empty() && reply != "1"; }

}  // namespace

const SceneRefs<AvatarDialog>& AvatarDialog::Refs() {
    static const SceneRefs<AvatarDialog> refs{
        {"Panel/UseTemplate", &AvatarDialog::UseTemplate},
        {"Panel/Provider/UseFacebook", &AvatarDialog::UseFacebook},
        {"Panel/Provider/FBAvatar", &AvatarDialog::FBAvatar},
        {"Panel/Provider/FBButton", &AvatarDialog::FBButton},
        {"Panel/OK", &AvatarDialog::OKButton},
        {"Panel/Cancel", &AvatarDialog::CancelButton},
    };
    return refs;
}

// A missing mark is still added, as null, so that position i keeps standing for avatar i. MarkOnly
// uses each entry, so the returned list has to be empty before the dialog is shown.
std::vector<std::string> AvatarDialog::BindMarks() {
    std::vector<std::string> missing;
    Avatars.clear();
    for (size_t i = 0; i < CommonUtils::Avatars.size(); ++i) {
        const std::string path = "Panel/Grid/" + std::to_string(i) + "/Mark";
        auto* mark = Find<Image>(path);
        if (!mark) missing.push_back(path);
        Avatars.push_back(mark);
    }
    return missing;
}

void AvatarDialog::OnBecameActive() {
    BaseEffectDialog::OnBecameActive();
    ShowCurrent();
}

void AvatarDialog::ShowCurrent() {
    avatarSelected = UserData::Me ? UserData::Me->Avatar : 0;
    UseFacebook->SetIsOn(avatarSelected > 0, false);
    UseTemplate->SetIsOn(avatarSelected <= 0, false);
    ProfileLinks* links = ProfileLinks::instance;
    const bool provider = links && links->ProviderLoggedIn();
    FBAvatar->Parent()->SetActive(provider);
    Node* card = FBAvatar->Parent()->Parent();
    // Computed from FullHeight, not from the present height, so repeated calls do not shrink the
    // card further. With eight avatars FullHeight is 810, and the card is 650 high without a
    // provider user.
    card->SetSizeDelta({card->SizeDelta().x, FullHeight - (provider ? 0 : ProviderRoom)});
    FBButton->SetActive(false);
    if (avatarSelected > 0) {
        MarkOnly(-1);
        CommonUtils::LoadAvatar(FBAvatar, avatarSelected);
        return;
    }
    MarkOnly(-avatarSelected);
}

// Shows the mark at the given index and hides the rest. An avatarSelected of -3 arrives here as 3,
// while -1 matches no index and clears them all, as a provider picture needs.
void AvatarDialog::MarkOnly(int64_t templateNumber) {
    for (size_t i = 0; i < Avatars.size(); ++i) Avatars[i]->SetActive(static_cast<int64_t>(i) == templateNumber);
}

void AvatarDialog::OnAvatarClick(int32_t index) {
    avatarSelected = -static_cast<int64_t>(index);
    UseTemplate->SetIsOn(true, false);
    UseFacebook->SetIsOn(false, false);
    MarkOnly(index);
}

void AvatarDialog::OnUseTemplate(bool on) {
    if (!on) return;
    // A provider id is no template number: the first template stands for it until one is tapped.
    if (avatarSelected > 0) avatarSelected = 0;
    MarkOnly(-avatarSelected);
}

void AvatarDialog::OnUseFacebook(bool on) {
    if (!on) return;
    MarkOnly(-1);
    ProfileLinks* links = ProfileLinks::instance;
    // Without a provider user there is no id to select yet, so the toggle starts the sign-in and
    // avatarSelected keeps its value until an id arrives.
    if (!links || !links->ProviderLoggedIn()) return OnFBButton();
    avatarSelected = CommonUtils::ParseLong(links->ProviderUserId());
}

void AvatarDialog::OnFBButton() {
    ProfileLinks* links = ProfileLinks::instance;
    if (!links) return;
    LoadingPanel::Show();
    links->ProviderLogin(WhileAlive(this, [](AvatarDialog& d, const std::string& userId) {
        LoadingPanel::Hide();
        const int64_t id = CommonUtils::ParseLong(userId);
        // Zero and below mean built-in avatars, so such an id cannot stand for a provider picture
        // and the choice stays as it was.
        if (id < 1) return;
        d.UseFacebook->SetIsOn(true, false);
        d.avatarSelected = id;
        API::SelectAvatar(id, WhileAlive(&d, [](AvatarDialog& dialog, const std::string& reply) {
                              if (!Taken(reply)) return;
                              dialog.Applied();
                              dialog.ShowCurrent();
                          }));
    }));
}

void AvatarDialog::OnOK() {
    const int64_t current = UserData::Me ? UserData::Me->Avatar : 0;
    // An unchanged choice needs no request, and without a player there is no record to change.
    // Otherwise the dialog closes only after the server agrees; a refusal leaves it open with the
    // choice still marked.
    if (avatarSelected == current || !UserData::Me) return Hide();
    API::SelectAvatar(avatarSelected, WhileAlive(this, [](AvatarDialog& d, const std::string& reply) {
                          if (!Taken(reply)) return;
                          d.Applied();
                          d.Hide();
                      }));
}

// The record is updated first, so that the refreshes after it can read the new picture.
void AvatarDialog::Applied() {
    if (UserData::Me) UserData::Me->Avatar = avatarSelected;
    if (ProfileLinks::instance) ProfileLinks::instance->UpdateBasicInfo();
    if (PlayerInfoDialog) PlayerInfoDialog->ShowMyInfo();
}
