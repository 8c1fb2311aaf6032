#include "lobby/menu_ui.h"

#include "api/api.h"
#include "api/cache_utils.h"
#include "rules/user_data.h"
#include "ui/common_utils.h"

const SceneRefs<MenuUI>& MenuUI::Refs() {
    static const SceneRefs<MenuUI> refs{
        {"Summary/UserName", &MenuUI::UserName},
        {"Summary/Heart", &MenuUI::Heart},
        {"Summary/Ratings/Standard/Elo", &MenuUI::Elo},
        {"Summary/Ratings/Covered/EloDark", &MenuUI::EloDark},
        {"Summary/Avatar", &MenuUI::Avatar},
        {"Summary/Flag", &MenuUI::Flag},
        {"Play/MatchButtons/ChineseChessMatch", &MenuUI::ChineseChessButton},
        {"Play/MatchButtons/DarkChessMatch", &MenuUI::DarkChessButton},
        {"Summary/SignOut", &MenuUI::SignOutButton},
        {"More/Profile", &MenuUI::ProfileButton},
        {"More/Options", &MenuUI::OptionsButton},
        {"More/Rules", &MenuUI::RulesButton},
    };
    return refs;
}

void MenuUI::UpdateBasicInfo() {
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
    Flag->SetActive(false);
    API::LoadCountryFlag(code, WhileAlive(Flag, [](RawImage& flag, Kesto::PictureRef picture) {
        if (!picture) return;
        flag.SetPicture(std::move(picture));
        flag.SetActive(true);
    }));
}
