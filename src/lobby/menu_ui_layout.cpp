#include <algorithm>
#include <vector>

#include "i18n/language_utils.h"
#include "lobby/match_buttons.h"
#include "lobby/menu_ui.h"
#include "platform/engine/engine.h"
#include "ui/arrangement.h"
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

// The doors: four columns of two rows in portrait, two columns of four rows beside the rest in
// landscape.
constexpr int kTiles = 8, kColumns = 4, kRows = 2;
// A banner's height (104) and a gap.
constexpr float kBannerRoom = 104 + Theme::SpaceM;
// The portrait bands: the summary, the play panel, the doors, from the top.
constexpr float kEdge = 28, kTop = 36, kSummary = 392, kPlay = 300, kGap = 24;
// A portrait menu's width at most (a squarish window), a landscape column's width.
constexpr float kPortraitWidth = 1000, kColumn = 760;

// Door `index` of a grid of `columns`: its place among the grid's cells.
Ui::Box TileBox(int index, int columns, int rows) {
    const float col = static_cast<float>(index % columns), row = static_cast<float>(index / columns);
    return {{col / columns, 1 - (row + 1) / rows}, {(col + 1) / columns, 1 - row / rows}, {0.5f, 0.5f}, {0, 0},
            {-Theme::SpaceM, -Theme::SpaceM}};
}

// A door's seal and caption: in portrait the seal over the caption; in landscape, where a door is
// a wide row, the seal at its left and the caption beside it, both on the row's middle line.
constexpr float kSeal = 88;
const Ui::Box kSealOver{{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -Theme::SpaceS}, {kSeal, kSeal}};
const Ui::Box kCaptionUnder = Ui::Bottom(Theme::SpaceXs, 72, 2);
constexpr float kSealLeft = Theme::SpaceXl, kCaptionLeft = kSealLeft + kSeal + Theme::SpaceM;
const Ui::Box kSealBeside{{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {kSealLeft, 0}, {kSeal, kSeal}};
const Ui::Box kCaptionBeside{{0, 0}, {1, 1}, {0, 0.5f}, {kCaptionLeft, 0}, {-kCaptionLeft - kSealLeft, 0}};

// A door to a lobby dialog: a gold-ringed seal with its character, and the caption.
Button* Tile(Node* grid, const std::string& name, const std::string& key, const std::string& glyph, int index) {
    auto* tile = Ui::Button(grid, name, key, TileBox(index, kColumns, kRows), Ui::ButtonStyle::Secondary);
    // A caption too long for one line (most languages but English) takes two.
    if (Label* text = Ui::ButtonLabel(tile)) {
        Ui::Place(text, kCaptionUnder);
        text->SetFontSize(Theme::FontSmall);
        text->SetWordWrap(true);
    }
    auto* seal = tile->AddChild<Image>("Seal");
    Ui::Place(seal, kSealOver);
    seal->SetCornerRadius(44);
    seal->SetColor(Theme::PanelInset);
    seal->SetOutline(Theme::Outline, Theme::PanelOutline);
    seal->SetRaycastTarget(false);
    auto* mark = Ui::Label(seal, "Glyph", "", Ui::Fill(), Ui::TextStyle::Heading);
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

    auto* summary = Ui::Panel(m, "Summary", Ui::Top(kTop, kSummary, kEdge));
    auto* ring = Ui::Panel(summary, "AvatarRing", {{0, 1}, {0, 1}, {0, 1}, {32, -36}, {176, 176}});
    ring->SetCornerRadius(88);
    ring->SetColor(Theme::PanelInset);
    ring->SetOutline(Theme::Outline, Theme::PanelOutline);
    auto* avatar = summary->AddChild<RawImage>("Avatar");
    Ui::Place(avatar, {{0, 1}, {0, 1}, {0, 1}, {40, -44}, {160, 160}});
    auto* flag = summary->AddChild<RawImage>("Flag");
    Ui::Place(flag, {{0, 1}, {0, 1}, {0.5f, 0.5f}, {180, -196}, {48, 32}});
    flag->SetActive(false);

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

    auto* play = Ui::Panel(m, "Play", Ui::Top(kTop + kSummary + kGap, kPlay, kEdge));
    Ui::Label(play, "Heading", "Play online", Ui::Top(22, 52, 32), Ui::TextStyle::Heading);
    // Room for the caption on two lines, as most languages need.
    Ui::Label(play, "Caption", "A ready costs one heart; the winner's rating rises.", Ui::Top(74, 68, 32),
              Ui::TextStyle::Small);
    MatchButtons::Create(play, Ui::Bottom(Theme::SpaceL, 116, 40));

    // The doors end above the room an ad banner takes along the bottom of a tall window.
    auto* lobby = Ui::Panel(m, "Lobby", Ui::Fill());
    const struct {
        const char* name;
        const char* key;
        const char* glyph;
    } tiles[] = {{"GoodMatch", TextKey("Matches"), "观"},   {"Ranking", TextKey("Ranking"), "榜"},
                 {"Friend", TextKey("Following"), "友"},  {"MatchHistory", TextKey("History"), "谱"},
                 {"Gift", TextKey("Gift"), "礼"},          {"Profile", TextKey("Profile"), "我"},
                 {"Options", TextKey("Options"), "设"},    {"Rules", TextKey("Rules"), "规"}};
    std::vector<Node*> doors;
    for (int i = 0; i < kTiles; ++i) doors.push_back(Tile(lobby, tiles[i].name, tiles[i].key, tiles[i].glyph, i));

    // Portrait: the three bands down a column as wide as the window (at most kPortraitWidth), the
    // doors ending above the room a banner takes along the bottom of a tall window. Landscape: the
    // summary over the play panel in one column, the doors in the other, side by side and centred.
    Ui::ArrangeOnResize(m, [summary, play, lobby, doors](Vec2 size) {
        using namespace Ui;
        const float pw = std::min(size.x, kPortraitWidth);
        const Rect column = Inset({(size.x - pw) / 2, 0, pw, size.y}, kEdge, 0);
        const auto pc = Column({column.x, kBannerRoom, column.width, size.y - kBannerRoom - kTop},
                               {Fixed(kSummary), Fixed(kGap), Fixed(kPlay), Fixed(kGap), Grow()});
        // The landscape group at its own size, then as large as the window takes it (up to half
        // as large again), its boxes scaled about the window's middle.
        const float both = 2 * kColumn + kGap;
        // The doors as tall as the summary and the play panel together: four rows of seal and caption side by side.
        const float tall = kSummary + kGap + kPlay, doorsTall = tall;
        const Vec2 middle{size.x / 2, size.y / 2};
        const float scale = std::clamp(std::min((size.x - 2 * kEdge) / both, (size.y - 2 * kTop) / doorsTall), 1.0f, 1.5f);
        const Rect group = Centred({0, 0, size.x, size.y}, {both, doorsTall});
        const auto lr = Row(group, {Fixed(kColumn), Fixed(kGap), Fixed(kColumn)});
        const auto left = Column(Centred(lr[0], {kColumn, tall}), {Fixed(kSummary), Fixed(kGap), Fixed(kPlay)});
        const Rect right = Centred(lr[2], {kColumn, doorsTall});
        // Placed at the scaled rectangle's corner at its own size: the node's scale makes it larger.
        auto big = [&](const Rect& r) {
            Box b = BoxOf(ScaledAbout(r, middle, scale));
            b.size = {r.width, r.height};
            return b;
        };
        Arrangement table{{summary, BoxOf(pc[0]), big(left[0]), 1, scale},
                          {play, BoxOf(pc[2]), big(left[2]), 1, scale},
                          {lobby, BoxOf(pc[4]), big(right), 1, scale}};
        for (int i = 0; i < kTiles; ++i) {
            table.push_back({doors[i], TileBox(i, kColumns, kRows), TileBox(i, 2, kTiles / 2)});
            table.push_back({doors[i]->Find("Seal"), kSealOver, kSealBeside});
            table.push_back({Ui::ButtonLabel(static_cast<::Button*>(doors[i])), kCaptionUnder, kCaptionBeside});
        }
        return table;
    });

    Refs().Bind(*m, m);
    m->HeartButton->SetOnClick(m, &MenuUI::OnHeartButton);
    m->GoodMatchButton->SetOnClick(m, &MenuUI::OnGoodMatchButton);
    m->RankingButton->SetOnClick(m, &MenuUI::OnRankingButton);
    m->FriendButton->SetOnClick(m, &MenuUI::OnFriendButton);
    m->MatchHistoryButton->SetOnClick(m, &MenuUI::OnMatchHistoryButton);
    m->GiftButton->SetOnClick(m, &MenuUI::OnGiftButton);
    return parent->Attach(std::move(owned));
}
