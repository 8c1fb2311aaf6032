/*
 * Runs the replay bar: it steps through the recorded match held in RoomData, lists its moves,
 * copies it as PGN and shows the bot's judgement as marks, a score graph and a better move. The
 * cursor is the index of the last move played, -1 at the start position. The controls change the
 * cursor in RoomData and then call Refresh, while OnFrame compares serial, notation and cursor
 * with the values last shown and so catches changes made elsewhere. A new serial or notation goes
 * through Rebuild, which makes the texts again. The judgement arrives by callback and is asked for
 * repeatedly until it is done or too many answers are lost.
 */
#include "game/bottom_reviewing.h"

#include <algorithm>

#include "api/api.h"
#include "core/setting_data.h"
#include "i18n/composite_format.h"
#include "game/move_list.h"
#include "i18n/language_utils.h"
#include "platform/engine/engine.h"
#include "platform/services.h"
#include "rules/pgn.h"
#include "rules/room_data.h"
#include "ui/msg_text.h"
#include "ui/ui_kit.h"

const SceneRefs<BottomReviewing>& BottomReviewing::Refs() {
    // Paths start at the bar's own node, so a node renamed or moved in the scene needs its path
    // changed here. One path may fill two members, as "PlayMoveButton" does. The table is built on
    // the first call and shared by later ones.
    static const SceneRefs<BottomReviewing> refs{
        {"PreviousMoveButton", &BottomReviewing::PreviousMoveButton},
        {"NextMoveButton", &BottomReviewing::NextMoveButton},
        {"PlayMoveButton", &BottomReviewing::PlayMoveButton},
        {"PlayMoveButton", &BottomReviewing::PlayReviewButton},
        {"PlayMoveButton/PlaySprite", &BottomReviewing::PlaySprite},
        {"PlayMoveButton/PauseSprite", &BottomReviewing::PauseSprite},
        {"MovesButton", &BottomReviewing::MovesButton},
        {"MovesButton/CurrentMove", &BottomReviewing::CurrentMove},
        {"MovesButton/Counter", &BottomReviewing::Counter},
        {"CopyPgnButton", &BottomReviewing::CopyPgnButton},
        {"MoveList", &BottomReviewing::MoveList},
        {"MoveList/Scroll", &BottomReviewing::MoveScroll},
        {"MoveList/Scroll/Content/Lines", &BottomReviewing::MoveLines},
        {"MovesButton/ScoreGraph", &BottomReviewing::ScoreGraph},
        {"MovesButton/ScoreGraph/Cursor", &BottomReviewing::GraphCursor},
        {"MovesButton/ScoreGraph/Progress", &BottomReviewing::GraphProgress},
    };
    return refs;
}

// Two moves share a number: index 0 gives "1. ", index 1 gives "1... " and index 4 gives "3. ".
std::string BottomReviewing::NumberedMove(size_t index, const std::string& text) {
    return std::to_string(index / 2 + 1) + (index % 2 == 0 ? ". " : "... ") + text;
}

// --- lifecycle: the bar follows the room model's record and cursor ---

void BottomReviewing::OnBecameActive() {
    ShowPlaying(false);
    MoveList->SetActive(false);
    // For an unchanged record this keeps the judgement received so far, and the AskJudgement
    // inside it takes up the asking that stopped when the bar went inactive.
    Rebuild();
}

void BottomReviewing::OnBecameInactive() {
    // Routines stopped with the bar; an unfinished judgement is asked for again when it comes back.
    _playReview = 0;
    _askJudgement = 0;
    mAsking = false;
    // The line belongs to the board, which does not vanish with the bar, so it has to be taken
    // away here. Move 0 means no line.
    if (ShowBetterMove) ShowBetterMove(0);
}

void BottomReviewing::OnFrame(float) {
    // The keyboard steps like the buttons: Left and Right a move, Home and End to either end.
    if (Engine* engine = GetEngine()) {
        if (engine->KeyDown(Key::Left)) OnPreviousMoveButton();
        if (engine->KeyDown(Key::Right)) OnNextMoveButton();
        if (engine->KeyDown(Key::Home)) GoTo(-1);
        // An empty record gives 0 - 1 = -1, the start position, so End is harmless there.
        if (engine->KeyDown(Key::End)) GoTo(RoomData::ReviewMoveCount() - 1);
    }
    // Rebuild ends in a Refresh of its own, so the cursor needs checking only when record and
    // notation are unchanged.
    if (RoomData::ReviewSerial() != mSerial || MoveList::ChosenNotation() != mNotation) Rebuild();
    else if (RoomData::ReviewCursor() != mShownCursor) Refresh();
    // The board turned round: the better move's line with it.
    if (RoomData::ViewFlipped != mShownFlipped) {
        mShownFlipped = RoomData::ViewFlipped;
        ShowJudgement();
    }
}

// `index` is the move that shall be the last one played, -1 for the start position. While a piece
// is still moving the call is ignored, and a running playback goes on; otherwise playback stops
// first.
void BottomReviewing::GoTo(int32_t index) {
    if (Moving()) return;
    StopReview();
    // With no moves both limits are -1, which clamp still accepts.
    index = std::clamp(index, -1, RoomData::ReviewMoveCount() - 1);
    if (index < 0) {
        RoomData::ReviewSeek(-1);
    } else {
        // Seeks to one move before the target and plays the target itself through the same call as
        // the Next button. For index 5 it seeks to 4 and plays move 5; for index 0 it seeks to -1.
        RoomData::ReviewSeek(index - 1);
        RoomData::ReviewNextMove();
    }
    Refresh();
}

void BottomReviewing::Rebuild() {
    // Only another record discards the judgement and stops playback. A change of notation comes
    // through here too and merely needs new texts.
    if (RoomData::ReviewSerial() != mSerial) {
        StopReview();
        // Another record: its own judgement (an answer still to come for the last one is dropped).
        if (IsRoutineRunning(_askJudgement)) StopRoutine(_askJudgement);
        _askJudgement = 0;
        mAsking = false;
        mLostAnswers = 0;
        mJudgement.reset();
        // With the judgement gone, this only removes the last record's bars.
        DrawGraph();
    }
    // Must be stored before AskJudgement, which sends this serial along so that the answer can be
    // matched to its record.
    mSerial = RoomData::ReviewSerial();
    mNotation = MoveList::ChosenNotation();
    mTexts = MoveList::Texts(RoomData::ReviewStart(), RoomData::ReviewMoves(), mNotation);
    mShownCursor = -2;
    AskJudgement();
    Refresh();
}

std::string BottomReviewing::ResultText() const {
    // The winner is a user's id, with 0 for a draw. The id is turned into a colour through the two
    // seats; if neither seat holds it, or that seat has no colour, the result is an empty text.
    const int32_t winner = RoomData::ReviewUserWin();
    if (winner == 0) return LanguageUtils::L("Draw");
    PieceColor color = PieceColor::None;
    for (const auto& seat : {RoomData::User1, RoomData::User2})
        if (seat && seat->Id == winner) color = seat->Color;
    if (color == PieceColor::None) return "";
    return LanguageUtils::L(color == PieceColor::Red ? "Red Wins" : "Blue Wins");
}

// Writes the texts, the buttons and the list anew from RoomData's cursor, and finishes with the
// judgement. mTexts must already belong to the present record, because the cursor is used as an
// index into it.
void BottomReviewing::Refresh() {
    const int32_t cursor = RoomData::ReviewCursor();
    mShownCursor = cursor;
    const auto count = static_cast<int32_t>(mTexts.size());
    // Also true for an empty record, where -1 + 1 >= 0. That case shows the result instead of
    // "Start position" and disables both step buttons.
    const bool atEnd = cursor + 1 >= count;
    const std::string mark = cursor >= 0 ? MoveList::MarkText(JudgedAt(cursor)) : "";
    if (cursor < 0) CurrentMove->SetText(count == 0 ? ResultText() : LanguageUtils::L("Start position"));
    else if (atEnd) CurrentMove->SetText(ResultText());
    else CurrentMove->SetText(NumberedMove(static_cast<size_t>(cursor), mTexts[static_cast<size_t>(cursor)]) + mark);
    // At the end the label above holds the result, so the last move moves down here. After ten
    // moves the counter begins "10/10  ·  5... " followed by the move's text.
    Counter->SetText(std::to_string(cursor + 1) + "/" + std::to_string(count) +
                     (atEnd && cursor >= 0 ? "  ·  " + NumberedMove(static_cast<size_t>(cursor), mTexts.back()) + mark
                                           : "") +
                     JudgementLine(cursor));
    PreviousMoveButton->SetInteractable(cursor >= 0);
    NextMoveButton->SetInteractable(!atEnd);

    // The list: a line per move number, the move on the board picked out in gold.
    std::string lines;
    // Even indices open a new numbered line and odd ones continue it, so a line holds a move of
    // each side.
    for (size_t i = 0; i < mTexts.size(); ++i) {
        if (i % 2 == 0) {
            if (i > 0) lines += '\n';
            lines += std::to_string(i / 2 + 1) + ".  ";
        } else {
            lines += "    ";
        }
        const bool current = static_cast<int32_t>(i) == cursor;
        lines += (current ? "<color=#E0B252><b>" + mTexts[i] + "</b></color>" : mTexts[i]) +
                 MoveList::MarkText(JudgedAt(static_cast<int32_t>(i)));
    }
    if (mTexts.empty()) lines = LanguageUtils::L("No moves were played.");
    else if (atEnd && cursor >= 0) lines += "\n" + ResultText();
    MoveLines->SetText(lines);
    const float lineHeight = static_cast<float>(MoveLines->FontSize()) * 1.45f;
    // Half the moves rounded up, plus two lines to spare, one of which takes the result: five
    // moves give 3 + 2 = 5 lines. The heights of text and scroll content both follow from this.
    const auto lineCount = static_cast<float>((mTexts.size() + 1) / 2 + 2);
    MoveLines->SetSizeDelta({MoveLines->SizeDelta().x, lineCount * lineHeight});
    if (Node* content = MoveScroll->Content())
        content->SetSizeDelta({content->SizeDelta().x, lineCount * lineHeight + 24});
    // Keep the move on the board in sight.
    if (cursor >= 0 && lineCount > 1) MoveScroll->SetVerticalPosition(1 - (cursor / 2) / (lineCount - 1));
    ShowJudgement();
}

// --- the bot's judgement ---

const JudgedMove* BottomReviewing::JudgedAt(int32_t index) const {
    // Nothing is handed out until the judgement is done, and an index outside it gives null, so
    // callers may pass the cursor as it is, -1 included. The pointer goes into mJudgement and must
    // not be kept once that is reset or replaced.
    if (!mJudgement || !mJudgement->Done || index < 0 || index >= static_cast<int32_t>(mJudgement->Moves.size()))
        return nullptr;
    return &mJudgement->Moves[static_cast<size_t>(index)];
}

std::string BottomReviewing::JudgementLine(int32_t cursor) const {
    const JudgedMove* judged = JudgedAt(cursor);
    if (!judged || judged->Mark == JudgedMark::None || judged->Best == 0) return "";
    // The better move in the position before the one on the board.
    Position before = RoomData::ReviewStart();
    const auto& moves = RoomData::ReviewMoves();
    // Stops short of the move at the cursor, as the advice replaces that move: with cursor 4 the
    // moves 0 to 3 are applied. The moves go onto a local copy, so the record's start position
    // stays untouched.
    for (int32_t i = 0; i < cursor && i < static_cast<int32_t>(moves.size()); ++i) ApplyMove(before, moves[static_cast<size_t>(i)]);
    return "  ·  " + FormatComposite(LanguageUtils::L("Better: {0}"), {FormatMove(before, judged->Best, mNotation)});
}

void BottomReviewing::AskJudgement() {
    const int32_t id = RoomData::ReviewMatchId();
    // Asks only for a record with a match id, with no request pending, no finished judgement and
    // fewer than MaxLostAnswers losses in a row. This lets callers ask freely.
    if (id == 0 || mAsking || (mJudgement && mJudgement->Done) || mLostAnswers >= MaxLostAnswers) return;
    mAsking = true;
    // The answer may come after the bar is gone or shows another record. The handle covers the
    // first case and the captured serial the second.
    API::GetMatchReview(id, [handle = NodeHandle<BottomReviewing>(this), serial = mSerial](const std::string& text) {
        if (BottomReviewing* bar = handle.Get()) bar->OnJudgementAnswer(serial, text);
    });
}

void BottomReviewing::OnJudgementAnswer(int32_t serial, const std::string& text) {
    // Leaves before mAsking is touched, since the flag now speaks for the present record's
    // request.
    if (serial != mSerial) return;  // asked for another record
    mAsking = false;
    std::optional<MatchJudgement> judged = ParseMatchJudgement(text);
    // An unreadable answer and one for another match both count as lost. At the limit an
    // unfinished judgement is dropped, which also takes away its progress strip.
    if (!judged || judged->Id != RoomData::ReviewMatchId()) {
        // No judgement to be had (or the answer was lost): after a few, the strip shows the moves alone.
        if (++mLostAnswers >= MaxLostAnswers && mJudgement && !mJudgement->Done) mJudgement.reset();
    } else {
        // Only losses in a row count towards the limit.
        mLostAnswers = 0;
        mJudgement = std::move(judged);
        if (mJudgement->Done) DrawGraph();
    }
    mShownCursor = -2;
    Refresh();
    // The next question waits in a routine, and routines stop with the bar, so none is started
    // while it is inactive. A finished judgement or too many losses ends the asking.
    if (ActiveInHierarchy() && !(mJudgement && mJudgement->Done) && mLostAnswers < MaxLostAnswers)
        _askJudgement = StartRoutine(_AskLater());
}

Routine BottomReviewing::_AskLater() {
    co_await WaitSeconds(AskSeconds);
    // The routine is about to end, so its handle is cleared before AskJudgement can lead to a new
    // one.
    _askJudgement = 0;
    AskJudgement();
}

void BottomReviewing::DrawGraph() {
    // Runs from the last child to the first, so that a removal does not shift those still to be
    // visited. The name test spares the cursor and the progress strip, which are children of the
    // graph too.
    for (size_t i = ScoreGraph->ChildCount(); i-- > 0;) {
        Node* child = ScoreGraph->Child(i);
        if (child->Name().starts_with("Bar")) child->Destroy();
    }
    if (!mJudgement || !mJudgement->Done || mJudgement->Moves.empty()) return;
    const auto n = static_cast<float>(mJudgement->Moves.size());
    const float half = GraphHalf;
    for (size_t i = 0; i < mJudgement->Moves.size(); ++i) {
        const JudgedMove& m = mJudgement->Moves[i];
        // Scores beyond GraphScore on either side are cut to a full bar.
        const float v = std::clamp(static_cast<float>(m.After) / GraphScore, -1.0f, 1.0f);
        auto* bar = ScoreGraph->AddChild<Image>("Bar" + std::to_string(i));
        // Each move takes an equal share of the width: of four moves, index 1 covers 0.25 to 0.5.
        const float x0 = static_cast<float>(i) / n, x1 = static_cast<float>(i + 1) / n;
        // The pivot makes a bar grow upwards from the middle line for scores of zero or more and
        // downwards for negative ones. A height of at least 1 keeps a level score visible. Up to
        // 60 moves there is a gap of 1 between bars; beyond that it is dropped to leave the narrow
        // bars their width.
        Ui::Place(bar, {{x0, 0.5f}, {x1, 0.5f}, {0.5f, v >= 0 ? 0.0f : 1.0f}, {0, 0}, {n > 60 ? 0.0f : -1.0f, std::max(std::abs(v) * half, 1.0f)}});
        Color color = v >= 0 ? BoardRed : BoardBlue;
        // A mistake or blunder replaces the side's colour; the bar's direction still tells which
        // side the score favours.
        if (m.Mark == JudgedMark::Mistake) color = Theme::Warning;
        if (m.Mark == JudgedMark::Blunder) color = Theme::Error;
        // Faint behind the texts; the marked moves stand out.
        bar->SetColor(m.Mark == JudgedMark::None ? color.WithAlpha(0.8f) : color);
        bar->SetRaycastTarget(false);
    }
    // The bars were just added behind it in the child list, so the cursor is moved to the end to
    // draw over them.
    GraphCursor->SetAsLastSibling();
}

void BottomReviewing::ShowJudgement() {
    const int32_t cursor = RoomData::ReviewCursor();
    // The two lines make room for the graph's strip while there is one (the layout's places otherwise).
    Ui::Place(CurrentMove, mJudgement ? Ui::Top(2, 36, 12) : Ui::Top(8, 40, 12));
    Ui::Place(Counter, mJudgement ? Ui::Bottom(2 * GraphHalf + 6, 24, 12) : Ui::Bottom(8, 30, 12));
    const bool done = mJudgement && mJudgement->Done && !mJudgement->Moves.empty();
    GraphProgress->SetActive(mJudgement && !mJudgement->Done);
    if (mJudgement && !mJudgement->Done) {
        // The strip stretches from the left edge to this share: 12 of 48 moves analysed give 0.25.
        // A total of 0 would divide by zero and counts as no progress.
        const float share = mJudgement->Total > 0 ? static_cast<float>(mJudgement->Analysed) / mJudgement->Total : 0;
        Ui::Place(GraphProgress, {{0, 0.5f}, {share, 0.5f}, {0, 0.5f}, {0, 0}, {0, 4}});
    }
    // The judgement may hold fewer moves than the record, in which case the cursor stays on its
    // last bar. Without a finished judgement this is -1 and the cursor is hidden.
    const int32_t shown = std::min(cursor, done ? static_cast<int32_t>(mJudgement->Moves.size()) - 1 : -1);
    GraphCursor->SetActive(done && shown >= 0);
    if (done && shown >= 0) {
        // The middle of the move's bar: index 1 of four gives 1.5 / 4 = 0.375, between 0.25 and
        // 0.5.
        const float x = (static_cast<float>(shown) + 0.5f) / static_cast<float>(mJudgement->Moves.size());
        Ui::Place(GraphCursor, {{x, 0}, {x, 1}, {0.5f, 0.5f}, {0, 0}, {3, 0}});
    }
    if (ShowBetterMove) {
        const JudgedMove* judged = JudgedAt(cursor);
        // Passing 0 clears the line left by the move shown before, so the call is made for
        // unmarked moves as well.
        ShowBetterMove(judged && judged->Mark != JudgedMark::None ? judged->Best : 0);
    }
}

// --- the controls ---

void BottomReviewing::OnPreviousMoveButton() {
    // Does not stop playback: a step back while playing is followed by the next tick's step
    // forward.
    if (Moving()) return;
    RoomData::ReviewPreviousMove();
    Refresh();
}

void BottomReviewing::OnNextMoveButton() {
    if (Moving()) return;
    RoomData::ReviewNextMove();
    Refresh();
}

void BottomReviewing::ShowPlaying(bool playing) {
    PlaySprite->SetActive(!playing);
    PauseSprite->SetActive(playing);
}

void BottomReviewing::OnPlayMoveButton() {
    if (IsPlaying()) {
        StopReview();
        return;
    }
    // At the end: the record starts over from its first position.
    if (RoomData::ReviewGetGameStatus() != -1) {
        RoomData::ReviewReset();
        Refresh();
    }
    // Set before the routine starts, because the routine itself switches the sprites back when the
    // record ends.
    ShowPlaying(true);
    _playReview = StartRoutine(_PlayReview());
}

Routine BottomReviewing::_PlayReview() {
    for (;;) {
        // Tested before each wait, so playback ends right after the last move instead of one
        // interval later, and the first move comes PlaySeconds after the start.
        if (RoomData::ReviewGetGameStatus() != -1) {
            ShowPlaying(false);
            _playReview = 0;
            co_return;
        }
        co_await WaitSeconds(PlaySeconds);
        // A move still gliding lets this tick pass.
        OnNextMoveButton();
    }
}

void BottomReviewing::StopReview() {
    // Routines that have ended clear the handle themselves, so this may be called with nothing
    // playing; it then only shows the play sprite.
    if (IsPlaying()) StopRoutine(_playReview);
    _playReview = 0;
    ShowPlaying(false);
}

void BottomReviewing::OnMovesButton() {
    MoveList->SetActive(!MoveList->ActiveSelf());
    if (MoveList->ActiveSelf()) {
        // Brought to the front of its siblings when opened, then filled afresh so that it scrolls
        // to the move on the board.
        MoveList->SetAsLastSibling();
        mShownCursor = -2;
        Refresh();
    }
}

void BottomReviewing::OnMoveNotationChanged(int32_t index) {
    SettingData::MoveNotation = index;
    // The serial is unchanged, so the judgement and its graph stay and only the wording of the
    // moves is made again.
    Rebuild();
}

// --- the record as PGN ---

std::string BottomReviewing::Pgn() const {
    PgnMatch match;
    auto seat = [](const std::shared_ptr<UserData>& user) {
        // An empty seat becomes a default one, so a missing user does not prevent the export.
        return user ? PgnMatchSeat{user->Id, user->Name, user->Color} : PgnMatchSeat{};
    };
    match.Seat1 = seat(RoomData::User1);
    match.Seat2 = seat(RoomData::User2);
    const Position& start = RoomData::ReviewStart();
    match.IsTovik = start.IsTovik;
    // Empty cells hold 0 and are left out; the others keep their order.
    for (int32_t word : start.Cells)
        if (word != 0) match.StartWords.push_back(word);
    match.WinnerId = RoomData::ReviewUserWin();
    match.Moves = RoomData::ReviewMoves();
    PgnHeader header;
    header.Site = "Pavoro";
    const std::optional<PgnGame> game = PgnGameOfMatch(match, header, MoveList::ChosenNotation());
    // An empty string stands for a record that could not be turned into PGN.
    return game ? WritePgn(*game) : std::string();
}

void BottomReviewing::OnCopyPgnButton() {
    const std::string pgn = Pgn();
    // An empty PGN never reaches the clipboard, so what was copied before stays there, and the
    // message reports the failure.
    const bool copied = !pgn.empty() && Platform::Clipboard().SetText(pgn);
    MsgText::ShowFlashMessage(LanguageUtils::L(copied ? "PGN copied to the clipboard" : "Could not copy the PGN"), 1.5f);
}
