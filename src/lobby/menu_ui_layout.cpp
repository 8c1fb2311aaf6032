/*
 * Builds the menu from top to bottom as three panels: the player's summary, online play and the
 * grid of lobby doors. Create makes the whole tree detached, binds the MenuUI members by node
 * path, wires the handlers and then attaches the result. Node names here are therefore tied to
 * MenuUI::Refs, and renaming one means changing both. Values such as the name and the ratings
 * start empty and are filled in by UpdateBasicInfo.
 */
#include "i18n/language_utils.h"
#include "lobby/match_buttons.h"
#include "lobby/menu_ui.h"
#include "platform/engine/engine.h"
#include "ui/ui_kit.h"

namespace {

// One rating: the variant's name over its number, in a well.
Label* Rating(Node* ratings, const std::string& name, const std::string& key, const std::string& valueName, int side) {
    // `side` 0 takes the left half of the parent and 1 the right, anchored from 0.5 to 1. The
    // width is 16 less than the half around a centred pivot, so each well loses 8 at either side
    // and the two stand 16 apart.
    auto* well = Ui::Panel(ratings, name, {{side * 0.5f, 0}, {side * 0.5f + 0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {-16, 0}},
                           Ui::PanelStyle::Inset);
    Ui::Label(well, "Name", key, Ui::Top(10, 36, 12), Ui::TextStyle::Small);
    auto* value = Ui::Label(well, valueName, "", Ui::Bottom(10, 52, 12), Ui::TextStyle::Heading);
    value->SetColor(Theme::Text);
    return value;
}

// The doors, in two rows.
constexpr int kTiles = 8, kColumns = 4, kRows = 2;
// A banner's height (104) and a gap.
constexpr float kBannerRoom = 104 + Theme::SpaceM;

// A door to a lobby dialog: a gold-ringed seal with its character over the caption.
Button* Tile(Node* grid, const std::string& name, const std::string& key, const std::string& glyph, int index) {
    // The index is divided as a whole number first and then cast, so the fractions below aren't
    // cut off. Index 5 gives column 1, row 1: x from 0.25 to 0.5 and y from 0 to 0.5, the lower
    // row, as y grows upwards.
    const float col = static_cast<float>(index % kColumns), row = static_cast<float>(index / kColumns);
    const Ui::Box box{{col / kColumns, 1 - (row + 1) / kRows}, {(col + 1) / kColumns, 1 - row / kRows}, {0.5f, 0.5f}, {0, 0},
                      {-Theme::SpaceM, -Theme::SpaceM}};
    auto* tile = Ui::Button(grid, name, key, box, Ui::ButtonStyle::Secondary);
    // A caption too long for one line (most languages but English) takes two under the seal.
    if (Label* text = Ui::ButtonLabel(tile)) {
        Ui::Place(text, Ui::Bottom(Theme::SpaceXs, 72, 2));
        text->SetFontSize(Theme::FontSmall);
        text->SetWordWrap(true);
    }
    auto* seal = tile->AddChild<Image>("Seal");
    Ui::Place(seal, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -Theme::SpaceS}, {88, 88}});
    // Half of 88, which makes the square a circle.
    seal->SetCornerRadius(44);
    seal->SetColor(Theme::PanelInset);
    seal->SetOutline(Theme::Outline, Theme::PanelOutline);
    // Lets a tap on the seal reach the tile's button.
    seal->SetRaycastTarget(false);
    auto* mark = Ui::Label(seal, "Glyph", "", Ui::Fill(), Ui::TextStyle::Heading);
    // Set as plain text rather than given to Label as a text key, since the character is the same
    // in every language.
    mark->SetText(glyph);
    mark->SetFontSize(46);
    return tile;
}

}  // namespace

MenuUI* MenuUI::Create(Node* parent) {
    auto owned = Node::CreateDetached<MenuUI>("MenuUI");
    MenuUI* m = owned.get();
    m->StretchToParent();

    auto* bg = m->AddChild<Image>("Background");
    bg->StretchToParent();
    bg->SetColor(Theme::Background);

    // The panels follow each other at fixed offsets: this one ends at 36 + 392 = 428, Play runs
    // from 452 to 752 and the lobby starts at 776, with 24 between them. A change of height here
    // moves the two below.
    auto* summary = Ui::Panel(m, "Summary", Ui::Top(36, 392, 28));
    auto* ring = Ui::Panel(summary, "AvatarRing", {{0, 1}, {0, 1}, {0, 1}, {32, -36}, {176, 176}});
    ring->SetCornerRadius(88);
    ring->SetColor(Theme::PanelInset);
    ring->SetOutline(Theme::Outline, Theme::PanelOutline);
    auto* avatar = summary->AddChild<RawImage>("Avatar");
    // Set 8 further in than the ring and 16 smaller, so the ring shows as an even border of 8.
    Ui::Place(avatar, {{0, 1}, {0, 1}, {0, 1}, {40, -44}, {160, 160}});
    auto* flag = summary->AddChild<RawImage>("Flag");
    // The pivot is the flag's centre, which puts it over the picture's lower right corner at (200,
    // -204).
    Ui::Place(flag, {{0, 1}, {0, 1}, {0.5f, 0.5f}, {180, -196}, {48, 32}});
    flag->SetActive(false);

    // Stretches with the panel: it starts 236 from the left and is 268 narrower than the panel,
    // which leaves 32 free at the right.
    auto* name = Ui::Label(summary, "UserName", "", {{0, 1}, {1, 1}, {0, 1}, {236, -56}, {-268, 64}},
                           Ui::TextStyle::Heading);
    name->SetAlign(TextAlign::Left);
    name->SetColor(Theme::Text);
    name->SetWordWrap(false);
    auto* heartIcon = Ui::Label(summary, "HeartIcon", "", {{0, 1}, {0, 1}, {0, 1}, {236, -140}, {48, 56}});
    heartIcon->SetText("♥");
    heartIcon->SetColor(Theme::Error);
    heartIcon->SetFontSize(Theme::FontHeading);
    auto* heart = Ui::Label(summary, "Heart", "", {{0, 1}, {0, 1}, {0, 1}, {292, -140}, {150, 56}});
    heart->SetAlign(TextAlign::Left);
    heart->SetFontSize(Theme::FontHeading);
    heart->SetBold(true);
    auto* more = Ui::Button(summary, "HeartShop", "", {{0, 1}, {0, 1}, {0, 1}, {446, -144}, {56, 56}});
    more->SetCornerRadius(28);
    if (Label* plus = Ui::ButtonLabel(more)) {
        plus->SetText("+");
        plus->SetFontSize(Theme::FontHeading);
    }
    Ui::Label(summary, "HeartCaption", "Hearts", {{0, 1}, {0, 1}, {0, 1}, {236, -192}, {240, 36}},
              Ui::TextStyle::Small)
        ->SetAlign(TextAlign::Left);

    auto* signOut = Ui::Button(summary, "SignOut", "Sign out", {{1, 1}, {1, 1}, {1, 1}, {-20, -136}, {170, 56}},
                               Ui::ButtonStyle::Quiet);
    if (Label* t = Ui::ButtonLabel(signOut)) t->SetFontSize(Theme::FontSmall);

    auto* ratings = summary->AddChild<Node>("Ratings");
    Ui::Place(ratings, Ui::Bottom(24, 128, 24));
    Rating(ratings, "Standard", "Chinese Chess", "Elo", 0);
    Rating(ratings, "Covered", "Dark Chess", "EloDark", 1);

    auto* play = Ui::Panel(m, "Play", Ui::Top(452, 300, 28));
    Ui::Label(play, "Heading", "Play online", Ui::Top(22, 52, 32), Ui::TextStyle::Heading);
    // Room for the caption on two lines, as most languages need.
    Ui::Label(play, "Caption", "A ready costs one heart; the winner's rating rises.", Ui::Top(74, 68, 32),
              Ui::TextStyle::Small);
    MatchButtons::Create(play, Ui::Bottom(Theme::SpaceL, 116, 40));

    // The doors end above the room an ad banner takes along the bottom of a tall window.
    auto* lobby = Ui::Panel(m, "Lobby", {{0, 0}, {1, 1}, {0.5f, 1}, {0, -776}, {-56, -(776 + kBannerRoom)}});
    // The order is the place in the grid, the first four on the upper row. The number of entries
    // must agree with kTiles, which bounds the loop below, and the names with the Lobby paths in
    // Refs.
    const struct {
        const char* name;
        const char* key;
        const char* glyph;
    } tiles[] = {{"GoodMatch", TextKey("Matches"), "观"},   {"Ranking", TextKey("Ranking"), "榜"},
                 {"Friend", TextKey("Following"), "友"},  {"MatchHistory", TextKey("History"), "谱"},
                 {"Gift", TextKey("Gift"), "礼"},          {"Profile", TextKey("Profile"), "我"},
                 {"Options", TextKey("Options"), "设"},    {"Rules", TextKey("Rules"), "规"}};
    for (int i = 0; i < kTiles; ++i) Tile(lobby, tiles[i].name, tiles[i].key, tiles[i].glyph, i);

    // Runs once every node exists, and before the wiring, which uses the button pointers it sets.
    Refs().Bind(*m, m);
    m->HeartButton->SetOnClick(m, &MenuUI::OnHeartButton);
    m->GoodMatchButton->SetOnClick(m, &MenuUI::OnGoodMatchButton);
    m->RankingButton->SetOnClick(m, &MenuUI::OnRankingButton);
    m->FriendButton->SetOnClick(m, &MenuUI::OnFriendButton);
    m->MatchHistoryButton->SetOnClick(m, &MenuUI::OnMatchHistoryButton);
    m->GiftButton->SetOnClick(m, &MenuUI::OnGiftButton);
    return parent->Attach(std::move(owned));
}
