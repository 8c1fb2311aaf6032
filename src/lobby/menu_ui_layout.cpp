#include "lobby/match_buttons.h"
#include "lobby/menu_ui.h"
#include "platform/engine/engine.h"
#include "ui/ui_kit.h"

namespace {

// One rating: the variant's name over its number, in a well.
Label* Rating(Node* ratings, const std::string& name, const std::string& key, const std::string& valueName, int side) {
    auto* well = Ui::Panel(ratings, name, {{side * 0.5f, 0}, {side * 0.5f + 0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {-16, 0}},
                           Ui::PanelStyle::Inset);
    Ui::Label(well, "Name", key, Ui::Top(10, 36, 12), Ui::TextStyle::Small);
    auto* value = Ui::Label(well, valueName, "", Ui::Bottom(10, 52, 12), Ui::TextStyle::Heading);
    value->SetColor(Theme::Text);
    return value;
}

}  // namespace

MenuUI* MenuUI::Create(Node* parent) {
    auto owned = Node::CreateDetached<MenuUI>("MenuUI");
    MenuUI* m = owned.get();
    m->StretchToParent();

    auto* bg = m->AddChild<Image>("Background");
    bg->StretchToParent();
    bg->SetColor(Theme::Background);

    auto* summary = Ui::Panel(m, "Summary", Ui::Top(40, 400, 28));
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
    auto* heart = Ui::Label(summary, "Heart", "", {{0, 1}, {0, 1}, {0, 1}, {292, -140}, {240, 56}});
    heart->SetAlign(TextAlign::Left);
    heart->SetFontSize(Theme::FontHeading);
    heart->SetBold(true);
    Ui::Label(summary, "HeartCaption", "Hearts", {{0, 1}, {0, 1}, {0, 1}, {236, -192}, {240, 36}},
              Ui::TextStyle::Small)
        ->SetAlign(TextAlign::Left);

    auto* signOut = Ui::Button(summary, "SignOut", "Sign out", {{1, 1}, {1, 1}, {1, 1}, {-20, -136}, {170, 56}},
                               Ui::ButtonStyle::Quiet);
    if (Label* t = Ui::ButtonLabel(signOut)) t->SetFontSize(Theme::FontSmall);

    auto* ratings = summary->AddChild<Node>("Ratings");
    Ui::Place(ratings, Ui::Bottom(28, 128, 24));
    Rating(ratings, "Standard", "Chinese Chess", "Elo", 0);
    Rating(ratings, "Covered", "Dark Chess", "EloDark", 1);

    auto* play = Ui::Panel(m, "Play", Ui::Top(480, 300, 28));
    Ui::Label(play, "Heading", "Play online", Ui::Top(28, 56, 32), Ui::TextStyle::Heading);
    Ui::Label(play, "Caption", "A ready costs one heart; the winner's rating rises.", Ui::Top(90, 40, 32),
              Ui::TextStyle::Small);
    MatchButtons::Create(play, Ui::Top(156, 104, 40));

    auto* more = m->AddChild<Node>("More");
    Ui::Place(more, Ui::Top(812, Theme::ButtonHeight, 28));
    const float third = (kCanvasWidth - 56 - 2 * Theme::SpaceM) / 3;
    Ui::Button(more, "Profile", "Profile", Ui::At(-(third + Theme::SpaceM), 0, third, Theme::ButtonHeight), Ui::ButtonStyle::Secondary);
    Ui::Button(more, "Options", "Options", Ui::At(0, 0, third, Theme::ButtonHeight), Ui::ButtonStyle::Secondary);
    Ui::Button(more, "Rules", "Rules", Ui::At(third + Theme::SpaceM, 0, third, Theme::ButtonHeight), Ui::ButtonStyle::Secondary);

    Refs().Bind(*m, m);
    return parent->Attach(std::move(owned));
}
