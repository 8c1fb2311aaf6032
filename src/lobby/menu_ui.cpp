/*
 * Fills the menu's player summary from UserData::Me and opens the lobby's dialogs. The member
 * pointers come from binding the paths in Refs, which has to happen before UpdateBasicInfo uses
 * them. The summary is a snapshot, so it must be updated again when the player's data changes. The
 * button handlers pass their dialog to Open, which picks the way to show it by its type; the match
 * history is shown directly when there is a player to show it for.
 */
#include "lobby/menu_ui.h"

#include "api/api.h"
#include "api/cache_utils.h"
#include "lobby/match_history_dialog.h"
#include "rules/user_data.h"
#include "ui/audio_manager.h"
#include "ui/base_dialog.h"
#include "ui/base_effect_dialog.h"
#include "ui/common_utils.h"

const SceneRefs<MenuUI>& MenuUI::Refs() {
    static const SceneRefs<MenuUI> refs{
        {"Summary/UserName", &MenuUI::UserName},
        {"Summary/Heart", &MenuUI::Heart},
        {"Summary/Ratings/Standard/Elo", &MenuUI::Elo},
        {"Summary/Ratings/Covered/EloDark", &MenuUI::EloDark},
        {"Summary/Avatar", &MenuUI::Avatar},
        {"Summary/Flag", &MenuUI::Flag},
        {"Summary/HeartShop", &MenuUI::HeartButton},
        {"Play/MatchButtons/ChineseChessMatch", &MenuUI::ChineseChessButton},
        {"Play/MatchButtons/DarkChessMatch", &MenuUI::DarkChessButton},
        {"Summary/SignOut", &MenuUI::SignOutButton},
        {"Lobby/GoodMatch", &MenuUI::GoodMatchButton},
        {"Lobby/Ranking", &MenuUI::RankingButton},
        {"Lobby/Friend", &MenuUI::FriendButton},
        {"Lobby/MatchHistory", &MenuUI::MatchHistoryButton},
        {"Lobby/Gift", &MenuUI::GiftButton},
        {"Lobby/Profile", &MenuUI::ProfileButton},
        {"Lobby/Options", &MenuUI::OptionsButton},
        {"Lobby/Rules", &MenuUI::RulesButton},
    };
    return refs;
}

void MenuUI::UpdateBasicInfo() {
    // A local shared pointer keeps this record alive to the end, even if Me is replaced meanwhile.
    const std::shared_ptr<UserData> me = UserData::Me;
    SignOutButton->SetActive(me != nullptr);
    if (!me) {
        UserName->SetText("");
        for (Label* l : {Heart, Elo, EloDark}) l->SetText("");
        Flag->SetActive(false);
        CommonUtils::LoadAvatar(Avatar, 0);
        return;
    }
    UserName->SetText(me->Name);
    Heart->SetText(CommonUtils::ToNativeCurrency(me->Heart));
    Elo->SetText(CommonUtils::ToNativeCurrency(me->Elo));
    EloDark->SetText(CommonUtils::ToNativeCurrency(me->EloDark));
    CommonUtils::LoadAvatar(Avatar, me->Avatar);
    // The player's own country: the record's when it names one, else the code looked up at start.
    const std::string code =
        !me->Locale.empty() ? me->Locale : Kesto::CacheUtils::GetText(Kesto::CacheUtils::LocaleCacheKey).value_or("");
    // Hidden until the picture arrives, so an earlier player's flag doesn't stand beside the new
    // name, and stays hidden if the reply has no picture.
    Flag->SetActive(false);
    API::LoadCountryFlag(code, WhileAlive(Flag, [](RawImage& flag, Kesto::PictureRef picture) {
        if (!picture) return;
        flag.SetPicture(std::move(picture));
        flag.SetActive(true);
    }));
}

// A null dialog is ignored before the click sounds. The type tests run in order, and the first
// that matches decides how the dialog is shown.
void MenuUI::Open(Node* dialog) {
    if (!dialog) return;
    AudioManager::Play(AudioListing::Click);
    if (auto* effect = dynamic_cast<BaseEffectDialog*>(dialog)) return effect->Show();
    if (auto* slide = dynamic_cast<BaseDialog*>(dialog)) {
        slide->Show();
        slide->SetAsLastSibling();
        return;
    }
    dialog->SetActive(true);
    dialog->SetAsLastSibling();
}

void MenuUI::OnGoodMatchButton() { Open(GoodMatchDialog); }
void MenuUI::OnRankingButton() { Open(RankingDialog); }
void MenuUI::OnFriendButton() { Open(FriendDialog); }
void MenuUI::OnMatchHistoryButton() {
    // The history is the signed-in player's own; it opens when its list is there.
    auto* history = dynamic_cast<::MatchHistoryDialog*>(MatchHistoryDialog);
    // Without a signed-in player there is no id to ask for, so the plain Open takes over. It plays
    // the click itself, hence the separate sound below for the direct path.
    if (!history || !UserData::Me) return Open(MatchHistoryDialog);
    AudioManager::Play(AudioListing::Click);
    history->Show(UserData::Me->Id, UserData::Me->Name);
}
void MenuUI::OnGiftButton() { Open(GiftDialog); }
void MenuUI::OnHeartButton() { Open(PurchaseHeartDialog); }
