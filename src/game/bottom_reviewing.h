#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/engine/widgets.h"
#include "rules/notation.h"
#include "ui/scene_refs.h"

// The game screen's bar while it replays a finished match: previous move, play/pause (one move a
// second), next move, the move on the board with the count and, at the end, the result, the
// whole move list in the chosen notation, and the game's PGN copied to the clipboard. The
// position itself is the room model's review cursor; the board shows each step.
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

    // Whether the board is still animating a move (the board's IsMoving); unset, never.
    std::function<bool()> BoardIsMoving;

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
    // The record's moves in the chosen notation, and its PGN in that notation.
    const std::vector<std::string>& MoveTexts() const { return mTexts; }
    std::string Pgn() const;
    // The notation the setting names (WXF when it names none).
    static Notation ChosenNotation();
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
    bool Moving() const { return BoardIsMoving && BoardIsMoving(); }
    void ShowPlaying(bool playing);
    // The record or the notation changed: the move texts again.
    void Rebuild();
    // The cursor moved: the strip and the list.
    void Refresh();
    std::string ResultText() const;

    RoutineId _playReview = 0;
    std::vector<std::string> mTexts;
    int32_t mSerial = -1;
    Notation mNotation = Notation::Wxf;
    int32_t mShownCursor = -2;
};
