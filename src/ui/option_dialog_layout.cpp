/*
 * Builds the options dialog as a node tree and wires each control to an OptionDialog handler.
 * OptionDialog::Create walks down the panel with a running offset y, measured from the panel's top
 * edge; each section places its widgets at y and then advances it, so the order of the sections is
 * their order on screen. Tiles and Tile make the two sample rows, and Cell places the check boxes
 * in columns. Member pointers are bound by path only after the whole tree stands, and the finished
 * dialog is then handed to its parent.
 */
#include <algorithm>

#include "core/setting_data.h"
#include "i18n/language_utils.h"
#include "ui/option_dialog.h"
#include "ui/ui_kit.h"

namespace {

// The height is fixed while the sections add up to it: the links row ends at 1110 and Close starts
// at 1250 - 32 - 88 = 1130, so 20 units are spare. kRowH counts six times in that sum and kTileH
// twice, so raising kRowH by 4 already makes the two overlap.
constexpr float kWidth = 700, kHeight = 1250;
constexpr float kTileH = 140;
constexpr float kRowH = 58;

// A tile that is one choice of a group: the sample above, the name below; its frame shows the
// choice (the dialog sets it).
Toggle* Tile(Node* row, int index, const LookSample& sample, float x, float w, ToggleGroup* group) {
    // The index as name gives each tile a path such as "PieceSkin/0".
    auto* tile = row->AddChild<Toggle>(std::to_string(index));
    Ui::Place(tile, Ui::At(x, 0, w, kTileH));
    tile->SetColor(Theme::PanelInset);
    tile->SetCornerRadius(Theme::RadiusInput);
    tile->SetOutline(Theme::OutlineThin, Theme::Divider);
    // The frame alone marks the choice, so the toggle's own check mark is made invisible.
    tile->SetCheckColor(Color::Clear());
    tile->SetGroup(group);
    if (!sample.Glyph.empty()) {
        auto* rim = tile->AddChild<Image>("Sample");
        rim->SetSprite("shape/circle");
        Ui::Place(rim, Ui::At(0, 18, 84, 84));
        rim->SetColor(sample.Rim);
        // The sample's images sit on top of the toggle; with raycasts off, a touch on them reaches
        // the tile.
        rim->SetRaycastTarget(false);
        auto* face = rim->AddChild<Image>("Face");
        face->SetSprite("shape/circle");
        Ui::Place(face, Ui::At(0, 0, 72, 72));
        face->SetColor(sample.Fill);
        face->SetRaycastTarget(false);
        auto* ring = face->AddChild<Image>("Ring");
        ring->SetSprite("shape/ring");
        Ui::Place(ring, Ui::At(0, 0, 60, 60));
        ring->SetColor(sample.Ink);
        ring->SetRaycastTarget(false);
        // The key is empty because the glyph is not a language key; the text is set directly so
        // that translation leaves it alone.
        auto* glyph = Ui::Label(face, "Glyph", "", Ui::Fill(), Ui::TextStyle::Heading);
        glyph->SetText(sample.Glyph);
        glyph->SetColor(sample.Ink);
        glyph->SetFontSize(38);
    } else {
        // A corner of the board: its face, the river band and two lines of ink.
        auto* face = Ui::Panel(tile, "Sample", Ui::At(0, 18, w - 44, 84), Ui::PanelStyle::Clear);
        face->SetColor(sample.Fill);
        face->SetCornerRadius(6);
        face->SetOutline(5, sample.Rim);
        face->SetRaycastTarget(false);
        // Three lines each way make a grid of two by two squares. The horizontal ones lie at -26,
        // 0 and 26 and are 3 thick, so the vertical ones are 52 + 3 = 55 tall to end flush with
        // the outer two.
        for (int k = 0; k < 3; ++k) {
            auto* line = face->AddChild<Image>(std::string("H").append(std::to_string(k)));
            Ui::Place(line, Ui::At(0, -26.0f + 26.0f * k, w - 70, 3));
            line->SetColor(sample.Ink);
            line->SetRaycastTarget(false);
        }
        for (int k = 0; k < 3; ++k) {
            auto* line = face->AddChild<Image>(std::string("V").append(std::to_string(k)));
            Ui::Place(line, Ui::At((k - 1) * (w - 70) / 2, 0, 3, 55));
            line->SetColor(sample.Ink);
            line->SetRaycastTarget(false);
        }
    }
    auto* name = Ui::Label(tile, "Name", sample.Name, Ui::Bottom(4, 36, 6), Ui::TextStyle::Small);
    name->SetColor(Theme::Text);
    return tile;
}

// A row of tiles, one per sample, spread across the panel.
void Tiles(OptionDialog* d, Node* panel, const std::string& name, float top, const std::vector<LookSample>& samples,
           void (OptionDialog::*pick)(int32_t)) {
    auto* row = panel->AddChild<Node>(name);
    Ui::Place(row, Ui::Top(top, kTileH, Theme::SpaceXl));
    // The group is a sibling of the row, not a child, so the row holds nothing but tiles.
    auto* group = panel->AddChild<ToggleGroup>(name + "Group");
    const float span = kWidth - 2 * Theme::SpaceXl;
    // At least 1, so that an empty sample list does not divide by zero below.
    const int n = std::max<int>(1, static_cast<int>(samples.size()));
    // Three samples share 604 units: (604 - 2 * 20) / 3 = 188 each, centred at -208, 0 and 208.
    // Two would get 292 each, so the cap holds them at 200, centred at -110 and 110.
    const float w = std::min(200.0f, (span - (n - 1) * Theme::SpaceM) / n);
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        const float x = (i - (n - 1) / 2.0f) * (w + Theme::SpaceM);
        Toggle* tile = Tile(row, i, samples[static_cast<size_t>(i)], x, w, group);
        // Runs for both directions of a change: the tile switched off only loses its frame, and
        // the pick is reported once, by the tile switched on.
        tile->SetOnValueChanged([d, i, pick](Toggle& t, bool on) {
            OptionDialog::FrameChoice(t, on);
            if (on) (d->*pick)(i);
        });
    }
}

// Turns a distance from the panel's top into a position from its centre, y upwards, so the parent
// must be the panel or a node stretched over it. With two columns each is 636 / 2 = 318 wide, the
// first centred at -159.
Ui::Box Cell(float top, int column, int columns) {
    const float span = kWidth - 2 * Theme::SpaceL;
    const float w = span / columns;
    return Ui::At(-span / 2 + w * column + w / 2, kHeight / 2 - top - kRowH / 2, w - Theme::SpaceS, kRowH - 16);
}

}  // namespace

OptionDialog* OptionDialog::Create(Node* parent, const std::vector<LookSample>& pieceStyles,
                                   const std::vector<LookSample>& boardSkins, bool vibrationOffered) {
    // The tree is built detached and inactive, and `owned` holds it until the last line gives it
    // to the parent. The handlers keep the plain pointer d, which is valid for them because their
    // widgets live inside the dialog.
    auto owned = Node::CreateDetached<OptionDialog>("OptionDialog");
    OptionDialog* d = owned.get();
    d->SetActive(false);
    d->StretchToParent();
    Ui::Panel(d, "BlackPanel", Ui::Fill(), Ui::PanelStyle::Scrim);
    // Anchored and pivoted at the bottom centre, 6 units below the parent's edge, so a taller
    // screen adds room above the panel.
    auto* panel = Ui::Panel(d, "Dialog", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, -6}, {kWidth, kHeight}});

    float y = Theme::SpaceL;
    Ui::Label(panel, "Title", "Options", Ui::Top(y, 60, Theme::SpaceL), Ui::TextStyle::Title);
    y += 60 + Theme::SpaceS;
    // Captures y by reference: each call also moves y past the heading, so what follows is placed
    // right under it.
    auto heading = [&](const std::string& name, const std::string& key) {
        Ui::Label(panel, name, key, Ui::Top(y, 40, Theme::SpaceXl), Ui::TextStyle::Heading)->SetAlign(TextAlign::Left);
        y += 40 + Theme::SpaceXs;
    };

    heading("PieceStyleTitle", "Piece style");
    Tiles(d, panel, "PieceSkin", y, pieceStyles, &OptionDialog::OnPieceSkin);
    y += kTileH + Theme::SpaceS;
    heading("BoardSkinTitle", "Board skin");
    Tiles(d, panel, "BoardSkin", y, boardSkins, &OptionDialog::OnBoardSkin);
    y += kTileH + Theme::SpaceS;

    // The moves' notation, and under it what the board's edges show: a caption, three choices.
    heading("NotationTitle", "Notation and coordinates");
    // A choice is a text to translate, or a name that stays as it is (the notations' own).
    struct Choice {
        const char* key;
        const char* name;
    };
    // Lays out one captioned row and advances y by kRowH. `options` needs at least `count`
    // entries, in the order of the setting's indices, because a chip's position is the index
    // passed to `pick`.
    auto choices = [&](const std::string& name, const char* caption, const Choice* options, int count,
                       void (OptionDialog::*pick)(int32_t)) {
        constexpr float kCaption = 176;
        const float left = Theme::SpaceXl;
        Ui::Label(panel, name + "Caption", caption, {{0, 1}, {0, 1}, {0, 0.5f}, {left, -y - kRowH / 2}, {kCaption, kRowH}},
                  Ui::TextStyle::Muted)
            ->SetAlign(TextAlign::Left);
        auto* list = panel->AddChild<Node>(name);
        list->StretchToParent();
        auto* group = panel->AddChild<ToggleGroup>(name + "Group");
        // Each chip is drawn SpaceS narrower than its slot, which leaves 6 units free on either
        // side. Adding those 6 to the span puts the last chip's right edge at 302, exactly 48 from
        // the panel's edge.
        const float span = kWidth - 2 * left - kCaption + Theme::SpaceS / 2;  // the last chip ends at the margin
        const float w = span / count;
        for (int i = 0; i < count; ++i) {
            const float x = -kWidth / 2 + left + kCaption + w * i + w / 2;
            // A chip, its name centred in it (no check box to take its width), framed when chosen.
            auto* t = list->AddChild<Toggle>(std::to_string(i));
            Ui::Place(t, Ui::At(x, kHeight / 2 - y - kRowH / 2, w - Theme::SpaceS, kRowH - 10));
            t->SetColor(Theme::PanelInset);
            t->SetCornerRadius(Theme::RadiusInput);
            t->SetCheckColor(Color::Clear());
            t->SetGroup(group);
            auto* label = Ui::Label(t, "Label", options[i].key, Ui::Fill(), Ui::TextStyle::Small);
            label->SetColor(Theme::Text);
            label->SetWordWrap(false);
            // A fixed name replaces the text of a label made with an empty key, so a language
            // switch does not touch it.
            if (*options[i].name) label->SetText(options[i].name);
            t->SetOnValueChanged([d, i, pick](Toggle& toggle, bool on) {
                OptionDialog::FrameChoice(toggle, on);
                if (on) (d->*pick)(i);
            });
        }
        y += kRowH;
    };
    static const Choice notations[] = {{"", "WXF"}, {TextKey("Chinese"), ""}, {"", "ICCS"}};
    choices("Notation", "Moves", notations, static_cast<int>(SettingData::MoveNotations.size()), &OptionDialog::OnNotation);
    static const Choice coordinates[] = {{"", "WXF"}, {"", "ICCS"}, {TextKey("None"), ""}};
    choices("Coordinates", "Coordinates", coordinates, static_cast<int>(SettingData::BoardCoordinateStyles.size()),
            &OptionDialog::OnCoordinates);
    y += Theme::SpaceS;

    heading("SoundTitle", "Sound and music");
    const int switches = vibrationOffered ? 3 : 2;
    d->Music = Ui::Toggle(panel, "Music", "Music", Cell(y, 0, switches));
    d->Sound = Ui::Toggle(panel, "Sound", "Sound", Cell(y, 1, switches));
    // Always placed in the third of three columns; when it is hidden, the other two are laid out
    // in halves and cover that space.
    d->Vibrate = Ui::Toggle(panel, "Vibrate", "Vibrate", Cell(y, 2, 3));
    d->Vibrate->SetActive(vibrationOffered);
    d->Music->SetOnValueChanged(d, &OptionDialog::OnMusic);
    d->Sound->SetOnValueChanged(d, &OptionDialog::OnSound);
    d->Vibrate->SetOnValueChanged(d, &OptionDialog::OnVibrate);
    y += kRowH + Theme::SpaceS;

    heading("LanguageTitle", "Language");
    {
        auto* list = panel->AddChild<Node>("Language");
        list->StretchToParent();
        auto* group = panel->AddChild<ToggleGroup>("LanguageGroup");
        for (int i = 0; i < static_cast<int>(SettingData::Lang.size()); ++i) {
            // Two languages a row, filled left to right: i = 3 gives row 3 / 2 = 1, column 3 % 2 =
            // 1.
            auto* t = Ui::Toggle(list, std::to_string(i), "", Cell(y + (i / 2) * kRowH, i % 2, 2));
            t->SetGroup(group);
            // Each language by its own name, whatever the language shown.
            t->Find<Label>("Label")->SetText(LanguageNames()[static_cast<size_t>(i)]);
            t->SetOnValueChanged([d, i](bool on) {
                if (on) d->OnLanguage(i);
            });
        }
        // Three rows are reserved whatever the number of languages, which is room for six; a
        // seventh would run into the links below.
        y += 3 * kRowH + Theme::SpaceS;
    }

    auto* links = panel->AddChild<Node>("Links");
    Ui::Place(links, Ui::Top(y, Theme::ButtonHeight, Theme::SpaceXl));
    // Three buttons and two gaps fill the 604 units: 188 each, the outer ones centred 208 from the
    // middle.
    const float third = (kWidth - 2 * Theme::SpaceXl - 2 * Theme::SpaceM) / 3;
    d->RulesButton = Ui::Button(links, "Rules", "Rules", Ui::At(-(third + Theme::SpaceM), 0, third, Theme::ButtonHeight - 8),
                                Ui::ButtonStyle::Secondary);
    d->AboutButton = Ui::Button(links, "About", "About", Ui::At(0, 0, third, Theme::ButtonHeight - 8),
                                Ui::ButtonStyle::Secondary);
    d->TermsButton = Ui::Button(links, "Terms", "Terms of use", Ui::At(third + Theme::SpaceM, 0, third, Theme::ButtonHeight - 8),
                                Ui::ButtonStyle::Secondary);
    // A third of the row is narrow for "Terms of use" and its translations: two smaller lines.
    for (Button* link : {d->RulesButton, d->AboutButton, d->TermsButton}) {
        Label* text = Ui::ButtonLabel(link);
        text->SetFontSize(Theme::FontSmall + 2);
        text->SetWordWrap(true);
    }
    d->CloseButton = Ui::Button(panel, "Close", "Close", Ui::Bottom(Theme::SpaceL, Theme::ButtonHeight, 160));
    d->RulesButton->SetOnClick(d, &OptionDialog::OnRules);
    d->AboutButton->SetOnClick(d, &OptionDialog::OnAbout);
    d->TermsButton->SetOnClick(d, &OptionDialog::OnTerms);
    d->CloseButton->SetOnClick(d, &OptionDialog::OnClose);

    // These two are set by hand from nodes already known here.
    d->BlackPanel = d->Find<Image>("BlackPanel");
    d->Dialog = panel;
    // Binding looks nodes up by path, so it has to come after all of them are built and named; a
    // path that finds no node of the right type leaves its member null. The toggle lists need
    // their own call because Refs() does not cover them.
    Refs().Bind(*d, d);
    d->BindLists();
    return parent->Attach(std::move(owned));
}
