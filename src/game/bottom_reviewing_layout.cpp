// The review bar: three playback controls at the left, the move on the board (which opens the
// whole list) in the middle, the PGN copy at the right; the move list opens above the bar.
#include "game/bottom_reviewing.h"
#include "ui/ui_kit.h"

namespace {

constexpr float kEdge = 16;
constexpr float kGap = 10;
constexpr float kSmall = 84;
constexpr float kCopy = 112;
constexpr float kButtonHeight = 84;
constexpr float kGraphEdge = 6;

// A box lists the lower anchor, the upper anchor, the pivot, the offset and the size. Anchors and
// pivot all sit at the left middle here, so x is the distance from the bar's left edge to the
// button's left edge.
Ui::Box FromLeft(float x, float w) { return {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {x, 0}, {w, kButtonHeight}}; }

// Returns the label so that a caller can override the colour, as the play glyph does to stand out
// on the accent button.
Label* Glyph(Node* parent, const std::string& name, const std::string& text) {
    auto* glyph = Ui::Label(parent, name, "", Ui::Fill(), Ui::TextStyle::Heading);
    glyph->SetText(text);
    glyph->SetColor(Theme::Text);
    glyph->SetFontSize(40);
    return glyph;
}

}  // namespace

// The tree is built detached and handed to the parent only when it is complete and wired. r is a
// plain pointer to the node that owned holds; the node itself does not change when ownership
// passes to the parent.
BottomReviewing* BottomReviewing::Create(Node* parent) {
    auto owned = Node::CreateDetached<BottomReviewing>("BottomReviewing");
    BottomReviewing* r = owned.get();
    Ui::Place(r, Ui::Bottom(0, Height));

    auto* bar = Ui::Panel(r, "Bar", Ui::Fill(), Ui::PanelStyle::Clear);
    bar->SetColor(Theme::BackgroundRaised);
    auto* trim = bar->AddChild<Image>("Trim");
    Ui::Place(trim, Ui::Top(0, Theme::OutlineThin));
    trim->SetColor(Theme::PanelOutline);

    auto* previous = Ui::Button(r, "PreviousMoveButton", "", FromLeft(kEdge, kSmall), Ui::ButtonStyle::Secondary);
    Glyph(previous, "Glyph", "◀");
    auto* play = Ui::Button(r, "PlayMoveButton", "", FromLeft(kEdge + kSmall + kGap, kSmall));
    Glyph(play, "PlaySprite", "▶")->SetColor(Theme::TextOnAccent);
    auto* pause = play->AddChild<Node>("PauseSprite");
    Ui::Place(pause, Ui::At(0, 0, 34, 38));
    // Anchor and pivot share the same x, 0 for the first stroke and 1 for the second, so each lies
    // flush inside its edge: two strokes of 11 in a width of 34 leave a gap of 12.
    for (int i = 0; i < 2; ++i) {
        auto* stroke = pause->AddChild<Image>("Bar" + std::to_string(i));
        Ui::Place(stroke, {{i * 1.0f, 0}, {i * 1.0f, 1}, {i * 1.0f, 0.5f}, {0, 0}, {11, 0}});
        stroke->SetColor(Theme::TextOnAccent);
        stroke->SetCornerRadius(3);
        // The strokes take no pointer hits, so a press on them reaches the play button beneath.
        stroke->SetRaycastTarget(false);
    }
    // The bar starts idle, with the play glyph as the picture shown.
    pause->SetActive(false);
    auto* next = Ui::Button(r, "NextMoveButton", "", FromLeft(kEdge + 2 * (kSmall + kGap), kSmall),
                            Ui::ButtonStyle::Secondary);
    Glyph(next, "Glyph", "▶");

    // Three buttons of 84 with their gaps end at 16 + 3 * 94 = 298. The middle control stretches
    // with the bar, so its width is given as what to leave out: 298 at the left and 16 + 10 + 112
    // = 138 at the right, for the copy button, its margin and a gap.
    const float movesLeft = kEdge + 3 * (kSmall + kGap);
    auto* moves = Ui::Button(r, "MovesButton", "",
                             {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {movesLeft, 0}, {-(movesLeft + kEdge + kGap + kCopy), kButtonHeight}},
                             Ui::ButtonStyle::Secondary);
    moves->SetColor(Theme::PanelInset);
    // The bot's score over the game in a strip under the move (filled in when the judgement
    // comes), its cursor on the move shown, and the work's progress along it while it is judged.
    auto* graph = moves->AddChild<Node>("ScoreGraph");
    // Twice GraphHalf makes the strip 16 high, so the midline has 8 above and 8 below it, the
    // length of a bar at the full score.
    Ui::Place(graph, Ui::Bottom(kGraphEdge, 2 * BottomReviewing::GraphHalf, 14));
    auto* midline = graph->AddChild<Image>("Midline");
    Ui::Place(midline, {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 1}});
    midline->SetColor(Theme::Divider);
    midline->SetRaycastTarget(false);
    auto* cursor = graph->AddChild<Image>("Cursor");
    cursor->SetColor(Theme::AccentGold.WithAlpha(0.8f));
    cursor->SetRaycastTarget(false);
    // Cursor and progress stay hidden without a box of their own until there is a judgement to
    // show.
    cursor->SetActive(false);
    auto* progress = graph->AddChild<Image>("Progress");
    progress->SetColor(Theme::AccentGold);
    progress->SetRaycastTarget(false);
    progress->SetActive(false);
    auto* current = Ui::Label(moves, "CurrentMove", "", Ui::Top(8, 40, 12), Ui::TextStyle::Body);
    current->SetBold(true);
    current->SetWordWrap(false);
    auto* counter = Ui::Label(moves, "Counter", "", Ui::Bottom(8, 30, 12), Ui::TextStyle::Small);
    counter->SetWordWrap(false);

    auto* copy = Ui::Button(r, "CopyPgnButton", "Copy PGN",
                            {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-kEdge, 0}, {kCopy, kButtonHeight}},
                            Ui::ButtonStyle::Secondary);
    if (Label* text = Ui::ButtonLabel(copy)) {
        text->SetFontSize(Theme::FontSmall);
        text->SetWordWrap(true);
    }

    // The whole list, opened from the middle control, over the board above the bar.
    auto* list = Ui::Panel(r, "MoveList", {{0, 1}, {1, 1}, {0.5f, 0}, {0, 12}, {-2 * kEdge, 700}});
    Ui::Label(list, "Title", "Moves", Ui::Top(18, 52, 28), Ui::TextStyle::Heading)->SetAlign(TextAlign::Left);
    auto* close = Ui::Button(list, "Close", "Close", {{1, 1}, {1, 1}, {1, 1}, {-16, -14}, {150, 60}},
                             Ui::ButtonStyle::Quiet);
    auto* well = Ui::Panel(list, "Well", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -38}, {-32, -108}}, Ui::PanelStyle::Inset);
    // The scroll view is a sibling of the well, not its child. Both are shifted down by 38 to
    // clear the title, and the scroll view is 16 smaller each way, which leaves a rim of 8 all
    // round.
    auto* scroll = list->AddChild<ScrollView>("Scroll");
    Ui::Place(scroll, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -38}, {-48, -124}});
    scroll->SetColor(Color::Clear());
    (void)well;
    // The pivot is at the top, so a taller text extends downward from the first line.
    auto* lines = Ui::Label(scroll->Content(), "Lines", "", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-24, 100}},
                            Ui::TextStyle::Body);
    lines->SetAlign(TextAlign::TopLeft);
    lines->SetWordWrap(false);
    lines->SetFontSize(Theme::FontBody);
    list->SetActive(false);

    // The member pointers are null until this call. It has to follow the creation of the children
    // and precede the wiring below, which goes through those members.
    Refs().Bind(*r, r);
    r->PreviousMoveButton->SetOnClick(r, &BottomReviewing::OnPreviousMoveButton);
    r->NextMoveButton->SetOnClick(r, &BottomReviewing::OnNextMoveButton);
    r->PlayMoveButton->SetOnClick(r, &BottomReviewing::OnPlayMoveButton);
    r->MovesButton->SetOnClick(r, &BottomReviewing::OnMovesButton);
    // The list's own close button shares the handler of the control that opens it.
    close->SetOnClick(r, &BottomReviewing::OnMovesButton);
    r->CopyPgnButton->SetOnClick(r, &BottomReviewing::OnCopyPgnButton);
    return parent->Attach(std::move(owned));
}
