/*
 * Fills a seat panel from a user, or shows it waiting for an opponent when there is none. Fill
 * writes what is known at once; the flag picture and another player's rating come later through
 * callbacks. By then the seat may have changed hands, so the rating reply is checked against
 * mUser.
 */
#include "game/user_field.h"

#include "api/api.h"
#include "api/json_utils.h"
#include "game/game_ui.h"
#include "i18n/language_utils.h"
#include "rules/room_data.h"
#include "ui/common_utils.h"
#include "ui/flash_text.h"
#include "ui/theme.h"

void UserField::SetAllHidden() {
    TimeOut->SetActive(false);
    Glory->SetActive(false);
    InstantMessage->SetActive(false);
}

// Any colour other than Red gets the blue look.
void UserField::ShowColor(PieceColor color) {
    const bool red = color == PieceColor::Red;
    Color->SetColor(red ? Color::FromRgb(0xF3E2C0) : Color::FromRgb(0xE4E9EE));
    Color->SetOutline(Theme::Outline, red ? Color::FromRgb(0xB8372B) : Color::FromRgb(0x1F4E79));
    ColorText->SetText(red ? "帥" : "將");
    ColorText->SetColor(red ? Color::FromRgb(0xB8372B) : Color::FromRgb(0x1F4E79));
}

void UserField::Fill(const std::shared_ptr<UserData>& user) {
    // Set before the rating is requested, because the reply is compared with the user shown when
    // it arrives.
    mUser = user;
    auto* blink = Name->GetComponent<FlashText>();
    int64_t avatar = 0;
    if (user) {
        Name->SetText(user->Name);
        if (blink) blink->SetBlinking(false);
        ShowColor(user->Color);
        Ready->SetActive(user->IsReady);
        Time->SetText(GameUI::ConvertTime(user->Seconds));
        // Nothing shows in the flag's place until its picture is there.
        Flag->SetPicture(nullptr);
        Flag->SetColor(Color::Clear());
        Flag->SetActive(!user->Locale.empty());
        PlaceName(!user->Locale.empty());
        API::LoadCountryFlag(user->Locale, WhileAlive(Flag, [](RawImage& flag, Kesto::PictureRef picture) {
            // Without a picture the flag stays clear instead of turning into a plain white box.
            flag.SetColor(picture ? Color::White() : Color::Clear());
            flag.SetPicture(std::move(picture));
        }));
        avatar = user->Avatar;
        // The signed-in player's rating is known; anybody else's is asked for.
        Elo->SetText("");
        if (UserData::Me && user->Id == UserData::Me->Id) {
            // IsTovik selects the dark rating, here and in the reply read below.
            ShowRating(RoomData::IsTovik ? UserData::Me->EloDark : UserData::Me->Elo);
        } else if (user->Id > 0) {
            // The reply keeps the id by value to recognise its seat. An id of zero or less sends
            // no request and leaves the rating blank.
            const int32_t id = user->Id;
            API::Send("PlayerInfo?id=" + std::to_string(id),
                      WhileAlive(this, [id](UserField& field, const std::string& reply) {
                          if (!field.mUser || field.mUser->Id != id) return;  // the seat changed meanwhile
                          const JsonUtils::Json j = JsonUtils::Parse(reply);
                          // An unreadable reply leaves the rating blank, as it was set above.
                          if (!j.is_object()) return;
                          field.ShowRating(JsonUtils::GetInt(j, RoomData::IsTovik ? "eloDark" : "elo"));
                      }),
                      false, 0, true);
        }
    } else {
        Name->SetText(LanguageUtils::L("Finding Opponent"));
        if (blink) blink->SetBlinking(true);
        ShowColor(PieceColor::Blue);
        Ready->SetActive(false);
        Time->SetText(GameUI::ConvertTime(0));
        Flag->SetActive(false);
        PlaceName(false);
        Elo->SetText("");
    }
    CommonUtils::LoadAvatar(Avatar, avatar);
}

void UserField::PlaceName(bool afterFlag) {
    // The right edge stays where it is.
    const float left = afterFlag ? NameLeftWithFlag : NameLeftAlone;
    const Vec2 at = Name->AnchoredPosition(), size = Name->SizeDelta();
    // The width takes up whatever the left edge gives: moving it from 40 to 10 turns a width of
    // 200 into 230. Repeating the call with the same choice changes nothing, as the edge is
    // already there.
    Name->SetSizeDelta({size.x - (left - at.x), size.y});
    Name->SetAnchoredPosition({left, at.y});
}

// A rating of zero or less shows as blank.
void UserField::ShowRating(int32_t elo) {
    Elo->SetText(elo > 0 ? "Elo " + CommonUtils::ToNativeCurrency(elo) : "");
}
