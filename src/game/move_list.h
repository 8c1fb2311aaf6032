#pragma once
// The moves of the game on the board, beside it wherever a game is shown (playing, watching,
// replaying): numbered pairs, Red's move and Black's, in the notation the player chose, the
// move on the board picked out and kept in view, the wheel scrolling the rows. In a replay a
// move touched goes to the position after it. While the local player's game runs a field takes
// a typed move (the chosen notation, or ICCS), played with Enter when it is legal; a viewer gets
// the button that turns the board round in its place.
//
// The list is built into a place of the game screen's arrangement and fills it: a one-row strip
// (the field or the button at its right) or a column of rows (with them under it), by its height.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/widgets.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "rules/review/match_judgement_json.h"
#include "ui/scene_refs.h"

class MoveList : public Node {
public:
    static inline MoveList* instance = nullptr;
    // A row of the list, in layout units; a place lower than two rows shows one row as a strip.
    static constexpr float RowHeight = 48;
    static constexpr float EntryHeight = 64;

    ScrollView* Scroll = nullptr;
    // Shown while there is no move.
    Label* Empty = nullptr;
    // The typed move, shown while the local player's game runs.
    InputField* MoveEntry = nullptr;
    // Turns the board round, shown instead of the field to a viewer who may (a spectator, a
    // replay).
    Button* FlipButton = nullptr;

    static const SceneRefs<MoveList>& Refs();
    MoveList() = default;
    MoveList(const MoveList&) = delete;

    // Builds the list as the child "List" of `place`, filling it.
    static MoveList* Create(Node* place);

    // A move of the replay was touched: the position after move `index` (0 the first) is wanted.
    std::function<void(int32_t index)> OnPickMove;
    // Plays a typed move of the local player (from and to squares); false when it may not be
    // played now (the board's answer). Unset: typed moves are refused.
    std::function<bool(int32_t move)> PlayMove;
    // The flip button's action.
    std::function<void()> OnFlip;
    // The bot's judgement of move `index` of the replay once the whole match is judged, else
    // nullptr (the replay's bar holds it). Unset: no marks.
    std::function<const JudgedMove*(int32_t index)> JudgedAt;

    // " ??" for a blunder, " ?" for a mistake, coloured; "" otherwise (and for nullptr).
    static std::string MarkText(const JudgedMove* judged);
    // The notation the setting names (WXF when it names none).
    static Notation ChosenNotation();

    // What the list shows: every move's text, and which one is on the board (-1: none).
    const std::vector<std::string>& MoveTexts() const { return mTexts; }
    int32_t Current() const { return mCurrent; }
    // The row and column of a move's cell ("Row3/Moves/Blue" for index 7), under Scroll/Content.
    static std::string CellPath(size_t index);

    // The position before `moves` were played, from the position after them and what each took
    // (the room model's board, moves and captures). In the covered variant every piece but the
    // generals lies face down there, as the game started; each keeps the identity it has now.
    static Position StartOf(const Position& now, const std::vector<int32_t>& moves,
                            const std::vector<int32_t>& captures);
    // The texts of `moves` played from `start`.
    static std::vector<std::string> Texts(const Position& start, const std::vector<int32_t>& moves,
                                          Notation notation);

    // The field's Enter: plays the text as the local player's move, or says why not.
    void OnTypedMove(const std::string& text);

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
    void OnBecameActive() override;
    void OnFrame(float dt) override;

private:
    // The room model changed (moves, record, cursor, notation): the texts and rows again.
    void Sync();
    void ShowRows();
    // Strip or column, by the place's size.
    void Arrange();
    void KeepCurrentInView();
    Button* Cell(size_t index);
    void PlacePair(Node* pair);
    void OnCell(Button& cell);

    std::vector<int32_t> mMoves;
    std::vector<std::string> mTexts;
    int32_t mCurrent = -1;
    bool mReview = false;
    bool mJudged = false;  // the replay's marks shown
    int32_t mSerial = -1;
    Notation mNotation = Notation::Wxf;
    Vec2 mArrangedFor{-1, -1};
    bool mEntryShown = false;
    bool mFlipShown = false;
    std::vector<Node*> mRows;
};
