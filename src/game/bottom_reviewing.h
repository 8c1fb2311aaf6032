#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/engine/widgets.h"
#include "rules/notation.h"
#include "rules/review/match_judgement_json.h"
#include "ui/scene_refs.h"

// The game screen's bar while it replays a finished match: previous move, play/pause (one move a
// second), next move, the move on the board with the count and, at the end, the result, the
// whole move list in the chosen notation, and the game's PGN copied to the clipboard. The
// position itself is the room model's review cursor; the board shows each step. The server's bot
// judges the match meanwhile: while it works a bar under the move fills as far as it got; then every move shows
// its mark (? a mistake, ?? a blunder) and the better move (in the strip and on the board), and a
// small graph of the score over the game stands behind the move.
class BottomReviewing : public Node {
public:
    static inline BottomReviewing* instance = nullptr;
    static constexpr float PlaySeconds = 1;
    static constexpr float Height = 112;

    Button* PreviousMoveButton = nullptr;
    Button* NextMoveButton = nullptr;
    Button* PlayMoveButton = nullptr;
    Image* PlayReviewButton = nullptr;  // the play/pause control's picture
    Node* PlaySprite = nullptr;         // shown while idle
    Node* PauseSprite = nullptr;        // shown while playing
    Button* MovesButton = nullptr;
    Label* CurrentMove = nullptr;
    Label* Counter = nullptr;
    Button* CopyPgnButton = nullptr;
    Node* MoveList = nullptr;
    ScrollView* MoveScroll = nullptr;
    Label* MoveLines = nullptr;
    Node* ScoreGraph = nullptr;
    Image* GraphCursor = nullptr;
    Image* GraphProgress = nullptr;

    // Whether the board is still animating a move (the board's IsMoving); unset, never.
    std::function<bool()> BoardIsMoving;
    // Draws the better move on the board (0: none); unset, nothing is drawn.
    std::function<void(int32_t move)> ShowBetterMove;
    // Between two questions to the server while it still judges the match.
    static constexpr float AskSeconds = 0.5f;
    // Lost answers ("") in a row before the judgement is given up.
    static constexpr int MaxLostAnswers = 3;
    // What the graph's full height stands for (a chariot is 900).
    static constexpr int GraphScore = 1000;
    // Half the graph's height: a bar at the full score reaches the graph's edge.
    static constexpr float GraphHalf = 8;
    static constexpr Color BoardRed = Color::FromRgb(0xC0392B);
    static constexpr Color BoardBlue = Color::FromRgb(0x5B8FD1);

    static const SceneRefs<BottomReviewing>& Refs();

    BottomReviewing() = default;
    BottomReviewing(const BottomReviewing&) = delete;

    // Builds the bar (active, hidden by its parent until a review) at the bottom of `parent` and
    // its move list above it.
    static BottomReviewing* Create(Node* parent);

    void OnPreviousMoveButton();
    void OnNextMoveButton();
    void OnPlayMoveButton();
    // Stops the playback (accepting a challenge, leaving the review).
    void StopReview();
    // The position after move `index` (-1: the first position): the board is set at once, and
    // the move itself glides in again. Nothing while a move still glides.
    void GoTo(int32_t index);
    void OnMovesButton();
    void OnCopyPgnButton();
    // The notation setting changed (the options dialog).
    void OnMoveNotationChanged(int32_t index);

    bool IsPlaying() const { return IsRoutineRunning(_playReview); }
    // The server's judgement of the match under review as far as it came; nullopt before the
    // first answer or without one.
    const std::optional<MatchJudgement>& Judgement() const { return mJudgement; }
    // The judgement of move `index` once the whole match is judged, else nullptr.
    const JudgedMove* JudgedAt(int32_t index) const;
    // The record's moves in the chosen notation, and its PGN in that notation.
    const std::vector<std::string>& MoveTexts() const { return mTexts; }
    std::string Pgn() const;
    // "12. C2.5" for Red's twelfth move, "12... H8+7" for Black's (index from 0).
    static std::string NumberedMove(size_t index, const std::string& text);

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
    void OnBecameActive() override;
    void OnBecameInactive() override;
    void OnFrame(float dt) override;

private:
    Routine _PlayReview();
    // Asks for the judgement of the record under review unless it is there or being asked for;
    // an unfinished one is asked for again a little later.
    void AskJudgement();
    void OnJudgementAnswer(int32_t serial, const std::string& text);
    Routine _AskLater();
    // The graph's bars for a judgement just come.
    void DrawGraph();
    // The cursor's part of the judgement: the strip's mark and better move, the board's hint,
    // the graph's cursor or the work's progress.
    void ShowJudgement();
    // What the counter adds for a marked move: the better move.
    std::string JudgementLine(int32_t cursor) const;
    bool Moving() const { return BoardIsMoving && BoardIsMoving(); }
    void ShowPlaying(bool playing);
    // The record or the notation changed: the move texts again.
    void Rebuild();
    // The cursor moved: the strip and the list.
    void Refresh();
    std::string ResultText() const;

    RoutineId _playReview = 0;
    RoutineId _askJudgement = 0;
    std::optional<MatchJudgement> mJudgement;
    bool mAsking = false;
    bool mShownFlipped = false;
    int mLostAnswers = 0;
    std::vector<std::string> mTexts;
    int32_t mSerial = -1;
    Notation mNotation = Notation::Wxf;
    int32_t mShownCursor = -2;
};
