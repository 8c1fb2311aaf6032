/*
 * Shows a game's or a replay's moves as numbered rows of two cells. It polls: each frame Sync
 * compares RoomData with the copies kept in the m-fields, rebuilds the texts by replaying the
 * moves from the start position, and has ShowRows fill a pool of rows. Arrange then fits the
 * scroll area and the control beside or below it to the current size. Touched cells and typed
 * moves leave through the OnPickMove and PlayMove callbacks, so the list never changes the board
 * itself.
 */
#include "game/move_list.h"

#include <algorithm>

#include "core/setting_data.h"
#include "i18n/language_utils.h"
#include "platform/engine/engine.h"
#include "rules/move_gen.h"
#include "rules/room_data.h"
#include "ui/msg_text.h"
#include "ui/ui_kit.h"

namespace {

constexpr float kNumberWidth = 76;
constexpr float kPad = 8;
constexpr float kStripEntryWidth = 230;
constexpr float kCellMax = 210;  // a move's cell at most: a wide list keeps each pair together
const Color kCurrentFill = Theme::AccentGold.WithAlpha(0.3f);

// Decides both whether the entry field shows and whether a typed move is accepted, so the two
// cannot disagree about what counts as a running game.
bool LocalGameRuns() {
    const PieceColor mine = RoomData::GetMyColor();
    return !RoomData::IsReview && mine != PieceColor::None && RoomData::IsPlaying();
}

}  // namespace

const SceneRefs<MoveList>& MoveList::Refs() {
    static const SceneRefs<MoveList> refs{
        {"Scroll", &MoveList::Scroll},
        {"Scroll/Content/Empty", &MoveList::Empty},
        {"MoveEntry", &MoveList::MoveEntry},
        {"FlipButton", &MoveList::FlipButton},
    };
    return refs;
}

// Builds the whole tree detached and hands its ownership to place at the end. The raw list pointer
// stays good across that move, because moving the owner does not move the node.
MoveList* MoveList::Create(Node* place) {
    auto owned = Node::CreateDetached<MoveList>("List");
    MoveList* list = owned.get();
    list->StretchToParent();
    auto* well = Ui::Panel(list, "Well", Ui::Fill(), Ui::PanelStyle::Inset);
    well->SetRaycastTarget(false);
    auto* scroll = list->AddChild<ScrollView>("Scroll");
    scroll->StretchToParent();
    scroll->SetColor(Color::Clear());
    auto* empty = Ui::Label(scroll->Content(), "Empty", "No moves yet", Ui::Top(0, RowHeight, kPad), Ui::TextStyle::Muted);
    empty->SetWordWrap(false);
    empty->SetEllipsis(true);
    auto* entry = Ui::Input(list, "MoveEntry", "Type a move", Ui::Bottom(0, EntryHeight));
    entry->SetCharacterLimit(16);
    entry->SetOnSubmit(list, &MoveList::OnTypedMove);
    entry->SetActive(false);
    auto* flip = Ui::Button(list, "FlipButton", "Flip board", Ui::Bottom(0, EntryHeight), Ui::ButtonStyle::Secondary);
    Ui::ButtonLabel(flip)->SetFontSize(Theme::FontSmall + 2);
    // OnFlip is looked up at the click, so it may be set after Create returns.
    flip->SetOnClick([list] {
        if (list->OnFlip) list->OnFlip();
    });
    flip->SetActive(false);
    // Binding needs the children in place, under the names that the paths in Refs spell out.
    Refs().Bind(*list, list);
    return place->Attach(std::move(owned));
}

// Even indexes are the left cell: 4 gives Row2/Moves/Red and 5 gives Row2/Moves/Blue. The names
// must match those Cell gives its nodes.
std::string MoveList::CellPath(size_t index) {
    return "Row" + std::to_string(index / 2) + (index % 2 == 0 ? "/Moves/Red" : "/Moves/Blue");
}

Position MoveList::StartOf(const Position& now, const std::vector<int32_t>& moves,
                           const std::vector<int32_t>& captures) {
    Position start = now;
    // Moves are undone newest first, since each undo expects the board as that move left it. The
    // test runs before the decrement, so index 0 is handled and empty lists skip the loop.
    for (size_t i = std::min(moves.size(), captures.size()); i-- > 0;) UndoMove(start, moves[i], captures[i]);
    // In this mode each piece but a General starts covered, so the bit is set again here. A 0 is
    // an empty cell and must stay 0.
    if (start.IsTovik)
        for (int32_t& w : start.Cells)
            if (w != 0 && GetPieceType(w) != PieceType::General) w |= kCoveredBit;
    return start;
}

std::vector<std::string> MoveList::Texts(const Position& start, const std::vector<int32_t>& moves,
                                         Notation notation) {
    std::vector<std::string> texts;
    texts.reserve(moves.size());
    Position pos = start;
    for (int32_t move : moves) {
        // The text is made before the move is applied, because FormatMove needs the position the
        // move was played from. If applying fails, that move keeps its text and the later ones are
        // dropped, so the result can be shorter than moves.
        texts.push_back(FormatMove(pos, move, notation));
        if (!ApplyMove(pos, move)) break;
    }
    return texts;
}

// Keeps the two cells right of the number column. A list 600 wide leaves 524, more than 420, so
// the pair is fixed at 420; one 400 wide leaves 324, and the pair stretches from 76 to 400.
void MoveList::PlacePair(Node* pair) {
    const float room = Scroll->RectSize().x - kNumberWidth;
    if (room > 2 * kCellMax) Ui::Place(pair, {{0, 0}, {0, 1}, {0, 0.5f}, {kNumberWidth, 0}, {2 * kCellMax, 0}});
    else Ui::Place(pair, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {kNumberWidth / 2, 0}, {-kNumberWidth, 0}});
}

// --- following the room model ---

void MoveList::OnBecameActive() {
    mSerial = -1;
    mMoves.clear();
    Sync();
}

void MoveList::OnFrame(float) {
    // Sync goes first: when it swaps the lower control it resets mArrangedFor, and Arrange then
    // lays the list out in the same frame.
    Sync();
    Arrange();
    // Enter with no field in use starts a typed move.
    Engine* engine = GetEngine();
    if (engine && MoveEntry->ActiveInHierarchy() && !engine->FocusedField() && engine->KeyDown(Key::Enter))
        MoveEntry->Focus();
}

// A negative setting counts as 0; an index past the end or a name that is not recognised falls
// back to Wxf.
Notation MoveList::ChosenNotation() {
    const auto index = static_cast<size_t>(std::max(0, SettingData::MoveNotation));
    if (index >= SettingData::MoveNotations.size()) return Notation::Wxf;
    return NotationFromName(SettingData::MoveNotations[index]).value_or(Notation::Wxf);
}

std::string MoveList::MarkText(const JudgedMove* judged) {
    if (!judged || judged->Mark == JudgedMark::None) return "";
    // The backslash keeps the two question marks and the following < from forming a trigraph,
    // which older language standards would turn into a brace.
    return judged->Mark == JudgedMark::Blunder ? " <color=#EF6B57><b>?\?</b></color>" : " <color=#EDA93F><b>?</b></color>";
}

void MoveList::Sync() {
    const bool review = RoomData::IsReview;
    const Notation notation = ChosenNotation();
    const std::vector<int32_t>& moves = review ? RoomData::ReviewMoves() : RoomData::MoveState;
    // The bot's marks come with the replay's judgement, later than its moves.
    const bool judged = review && JudgedAt && JudgedAt(0);
    // Replaying and formatting all moves is too much for every frame, so it happens only when an
    // input differs from its kept copy. In a review a new serial is enough, even if the moves are
    // equal.
    const bool rebuild = review != mReview || notation != mNotation || moves != mMoves ||
                         (review && RoomData::ReviewSerial() != mSerial) || judged != mJudged;
    if (rebuild) {
        mJudged = judged;
        mReview = review;
        mNotation = notation;
        mSerial = RoomData::ReviewSerial();
        mMoves = moves;
        const Position start = review ? RoomData::ReviewStart()
                                      : StartOf(RoomData::BoardData, RoomData::MoveState, RoomData::EatState);
        mTexts = Texts(start, mMoves, notation);
    }
    // A running game marks its newest move, counted by the texts rather than the moves since Texts
    // may stop early; with no texts this is -1, meaning no current move.
    const int32_t current = review ? RoomData::ReviewCursor() : static_cast<int32_t>(mTexts.size()) - 1;
    const bool entry = LocalGameRuns();
    // The entry field and the flip button share one place, so at most one of them is shown.
    const bool flip = !entry && RoomData::MayFlip();
    if (entry != mEntryShown || flip != mFlipShown) {
        mEntryShown = entry;
        mFlipShown = flip;
        // The field gives up the focus before it is hidden, so that no hidden field goes on
        // holding it.
        if (!entry && MoveEntry->IsFocused()) MoveEntry->Unfocus();
        MoveEntry->SetActive(entry);
        FlipButton->SetActive(flip);
        // No real size equals this, so the next Arrange runs even though the list's own size is
        // unchanged.
        mArrangedFor = {-1, -1};
    }
    // When only the current move changed, the texts are kept and the rows are just painted again.
    if (!rebuild && current == mCurrent) return;
    mCurrent = current;
    ShowRows();
    KeepCurrentInView();
}

// Returns the cell of a move, first adding rows until it exists: index 7 needs Row3, so the pool
// grows to four. Rows are never removed, only hidden by ShowRows, and a longer game uses them
// again.
Button* MoveList::Cell(size_t index) {
    Node* content = Scroll->Content();
    while (mRows.size() <= index / 2) {
        const size_t r = mRows.size();
        auto* row = content->AddChild<Node>("Row" + std::to_string(r));
        Ui::Place(row, Ui::Top(static_cast<float>(r) * RowHeight, RowHeight));
        auto* number = Ui::Label(row, "Number", "", {{0, 0}, {0, 1}, {0, 0.5f}, {kPad, 0}, {kNumberWidth - kPad, 0}},
                                 Ui::TextStyle::Muted);
        number->SetAlign(TextAlign::Left);
        number->SetWordWrap(false);
        // Red's move and Black's side by side in what the number leaves.
        auto* pair = row->AddChild<Node>("Moves");
        PlacePair(pair);
        for (int side = 0; side < 2; ++side) {
            const float from = side * 0.5f;
            // Each cell spans half of the pair by its anchors, so the cells follow when PlacePair
            // changes the pair's width.
            auto* cell = Ui::Button(pair, side == 0 ? "Red" : "Blue", "", {{from, 0}, {from + 0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {-kPad, -kPad}},
                                    Ui::ButtonStyle::Quiet);
            cell->SetCornerRadius(Theme::RadiusInput);
            if (Label* text = Ui::ButtonLabel(cell)) {
                Ui::Style(text, Ui::TextStyle::Body);
                text->SetAlign(TextAlign::Left);
                text->SetWordWrap(false);
                text->SetEllipsis(true);
                text->SetSizeDelta({-2 * kPad, 0});
            }
            // The replay's mistake or blunder mark at the cell's right end.
            auto* mark = Ui::Label(cell, "Mark", "", {{1, 0}, {1, 1}, {1, 0.5f}, {-kPad, 0}, {40, 0}}, Ui::TextStyle::Body);
            mark->SetAlign(TextAlign::Right);
            mark->SetWordWrap(false);
            // The handler passes on the button, not an index; OnCell works out which move it
            // stands for.
            cell->SetOnClick([this](Button& b) { OnCell(b); });
        }
        mRows.push_back(row);
    }
    return mRows[index / 2]->Find<Button>(index % 2 == 0 ? "Moves/Red" : "Moves/Blue");
}

void MoveList::ShowRows() {
    const size_t count = mTexts.size(), rows = (count + 1) / 2;
    Empty->SetActive(count == 0);
    if (count > 0) Cell(count - 1);  // the pool grows to the rows needed
    for (size_t r = 0; r < mRows.size(); ++r) mRows[r]->SetActive(r < rows);
    // Runs over whole rows, so that an unused right cell gets hidden: 5 moves make 3 rows and 6
    // cells, and the sixth is switched off.
    for (size_t i = 0; i < rows * 2; ++i) {
        Button* cell = Cell(i);
        cell->SetActive(i < count);
        if (i >= count) continue;
        mRows[i / 2]->Find<Label>("Number")->SetText(std::to_string(i / 2 + 1) + ".");
        const bool current = static_cast<int32_t>(i) == mCurrent;
        cell->SetColor(current ? kCurrentFill : Color::Clear());
        if (Label* text = Ui::ButtonLabel(cell)) {
            text->SetText(mTexts[i]);
            text->SetBold(current);
            text->SetColor(current ? Theme::Title : Theme::Text);
        }
        // Written on every pass, even when empty, since a reused cell may still carry a mark from
        // an earlier replay. mJudged guards the call to JudgedAt, which may be unset.
        if (Label* mark = cell->Find<Label>("Mark"))
            mark->SetText(mJudged ? MarkText(JudgedAt(static_cast<int32_t>(i))) : "");
    }
    // At least one row of height remains, which leaves room for the Empty label.
    Scroll->Content()->SetSizeDelta({0, static_cast<float>(std::max<size_t>(rows, 1)) * RowHeight});
}

void MoveList::KeepCurrentInView() {
    if (mCurrent < 0) {
        Scroll->SetVerticalPosition(1);
        return;
    }
    // Two moves share a row, hence the halving. If rows were 40 high, the view 200 and the offset
    // 0, move 11 would lie in row 5, from 200 to 240, and the offset would become 40.
    const float top = static_cast<float>(mCurrent / 2) * RowHeight;
    const float view = Scroll->RectSize().y;
    Vec2 p = Scroll->Content()->AnchoredPosition();
    // Scrolled only as far as needed: the rows the player looked at stay where they were.
    if (top < p.y) p.y = top;
    else if (top + RowHeight > p.y + view) p.y = top + RowHeight - view;
    // ScrollBy takes a distance, which is 0 when the row was already in view.
    Scroll->ScrollBy(p.y - Scroll->Content()->AnchoredPosition().y);
}

void MoveList::Arrange() {
    const Vec2 size = RectSize();
    // Called every frame, so it stops here unless the size changed or Sync reset mArrangedFor.
    if (size == mArrangedFor) return;
    mArrangedFor = size;
    // Too low for two rows above the entry, the list becomes a strip and the control moves to its
    // right end.
    const bool strip = size.y < 2 * RowHeight + EntryHeight;
    const bool below = mEntryShown || mFlipShown;
    // At most one of entryW and entryH is above zero, and both are zero when no control shows, so
    // the rows then get the whole area.
    const float entryW = below && strip ? kStripEntryWidth : 0;
    const float entryH = below && !strip ? EntryHeight + kPad : 0;
    for (Node* n : {static_cast<Node*>(MoveEntry), static_cast<Node*>(FlipButton)}) {
        if (strip) Ui::Place(n, {{1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {kStripEntryWidth - kPad, 0}});
        else Ui::Place(n, Ui::Bottom(0, EntryHeight));
    }
    // The rows above the field, or left of it in a strip.
    Scroll->SetAnchors({0, 0}, {1, 1});
    Scroll->SetPivot({0, 1});
    Scroll->SetAnchoredPosition({0, 0});
    // With anchors on all corners and the pivot at the top left, negative sizes trim the right and
    // bottom sides and leave the top left corner in place.
    Scroll->SetSizeDelta({-entryW, -entryH});
    if (Node* well = Find("Well")) {
        well->SetAnchors({0, 0}, {1, 1});
        well->SetPivot({0, 1});
        well->SetAnchoredPosition({0, 0});
        well->SetSizeDelta({-entryW, -entryH});
    }
    // PlacePair reads the scroll area's width, so it has to come after the resizing above.
    for (Node* row : mRows) PlacePair(row->Find("Moves"));
    // A changed view height may have pushed the current row out of sight.
    KeepCurrentInView();
}

// --- touches and typing ---

void MoveList::OnCell(Button& cell) {
    // A touch may come before this frame's look at the room model (a record just loaded).
    Sync();
    // Checked after Sync, which may just have switched between game and review; in a game a touch
    // picks nothing.
    if (!mReview || !OnPickMove) return;
    // The bound on mRows keeps Cell from adding rows during the search.
    for (size_t i = 0; i < mTexts.size() && i / 2 < mRows.size(); ++i)
        if (Cell(i) == &cell) {
            OnPickMove(static_cast<int32_t>(i));
            return;
        }
}

// The field is cleared after a played or unreadable move. When it is not the player's turn or
// PlayMove refuses, the text stays, so it can be submitted again without retyping.
void MoveList::OnTypedMove(const std::string& typed) {
    std::string text = typed;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (text.empty()) return;
    const PieceColor mine = RoomData::GetMyColor();
    // The game can end between Sync's last look and this call, while the field is still showing.
    if (!LocalGameRuns()) return;
    if (RoomData::UserTurn != mine) {
        MsgText::ShowFlashMessage(LanguageUtils::L("Wait for your turn"), 1.5f);
        return;
    }
    const ParsedMove parsed = ParseMove(RoomData::BoardData, mine, text);
    if (!parsed.Ok()) {
        // The message quotes it; the field is clear for the next try.
        MsgText::ShowFlashMessage(LanguageUtils::L("{0} is not a legal move|" + text), 1.5f);
        MoveEntry->SetText("");
        return;
    }
    // A missing PlayMove is treated like a refusal.
    if (!PlayMove || !PlayMove(parsed.Move)) {
        MsgText::ShowFlashMessage(LanguageUtils::L("Wait for your turn"), 1.5f);
        return;
    }
    MoveEntry->SetText("");
}
