#pragma once
// The view of the position RoomData holds: 32 piece views on a 9 x 10 grid of points, the
// selection of a piece and of one of its targets (sent to the server, never played locally),
// the animation of every move the model reports, the captured-piece docks, the last-move
// markers and the check blink. It reports loads, completed moves and game ends to the game
// screen.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board_coordinates.h"
#include "game/eaten_dock.h"
#include "game/movable_point.h"
#include "game/piece.h"
#include "game/board_skin_art.h"
#include "platform/engine/widgets.h"
#include "rules/piece_data.h"
#include "ui/scene_refs.h"

// What the board tells the game screen; the defaults do nothing (no screen yet, or a tool).
class BoardEvents {
public:
    virtual ~BoardEvents() = default;
    virtual void OnBoardLoaded() {}
    virtual void OnMoveCompleted() {}
    virtual void OnCheckmate() {}
    virtual void OnDraw() {}
    // The user with this id lost (resigned or ran out of time).
    virtual void OnResign(int32_t loserId) { (void)loserId; }
    // A replayed match reached its end, won by that colour.
    virtual void OnReviewCompleted(PieceColor winner) { (void)winner; }
};

class Board : public Node {
public:
    static inline Board* instance = nullptr;

    static constexpr float SPACE = 0.84f;
    static constexpr int NormalOrder = 10;
    static constexpr int MovingOrder = 11;

    // Builds the board with its art, 32 piece views, marker templates and docks under `parent`
    // (a world node). Init() is left to the application controller.
    static Board* Create(Node* parent);

    Vec2 originPos{-3.36f, -3.78f};
    // Board art per skin: indices into the skin table (board_skin.h).
    std::vector<int32_t> BoardSkinSprites;
    BoardSkinArt* BoardSprite = nullptr;
    // Face-down art per piece style (entry 0 serves styles 0 and 1).
    std::vector<std::string> RedHidden, BlueHidden;
    std::vector<Piece*> Pieces;
    Node* MoveSignalSmallRed = nullptr;
    Node* MoveSignalSmallBlue = nullptr;
    Node* MoveSignalBigRed = nullptr;
    Node* MoveSignalBigBlue = nullptr;
    ::SelectionFlash* SelectionFlash = nullptr;
    MovablePoint* MovablePointRedModel = nullptr;
    MovablePoint* MovablePointBlueModel = nullptr;
    Node* CantMoveRedModel = nullptr;
    Node* CantMoveBlueModel = nullptr;
    std::vector<MovablePoint*> MovablePointsRed, MovablePointsBlue;
    std::vector<Node*> CantMovePointRed, CantMovePointBlue;
    // Which view stands on which point, [y][x] in model coordinates.
    std::array<std::array<Piece*, 9>, 10> BoardData{};
    Piece* SelectingPiece = nullptr;
    bool IsMoving = false;
    Piece* RedGeneral = nullptr;
    Piece* BlueGeneral = nullptr;
    EatenDock* MyEatenDock = nullptr;
    EatenDock* OpponentEatenDock = nullptr;
    ::BoardCoordinates* Coordinates = nullptr;
    // The game screen; null until one registers (it lives as long as the board).
    BoardEvents* GameScreen = nullptr;

    bool IsCheckmate() const { return _isCheckmate; }

    // The single references; the 32 views are found by their names (Piece::ViewName).
    static const SceneRefs<Board>& Refs() {
        static const SceneRefs<Board> refs{
            {"BoardSprite", &Board::BoardSprite},
            {"MoveSignalSmallRed", &Board::MoveSignalSmallRed},
            {"MoveSignalSmallBlue", &Board::MoveSignalSmallBlue},
            {"MoveSignalBigRed", &Board::MoveSignalBigRed},
            {"MoveSignalBigBlue", &Board::MoveSignalBigBlue},
            {"SelectionFlash", &Board::SelectionFlash},
            {"MovablePointRedModel", &Board::MovablePointRedModel},
            {"MovablePointBlueModel", &Board::MovablePointBlueModel},
            {"CantMoveRedModel", &Board::CantMoveRedModel},
            {"CantMoveBlueModel", &Board::CantMoveBlueModel},
            {"MyEatenDock", &Board::MyEatenDock},
            {"OpponentEatenDock", &Board::OpponentEatenDock},
            {"Coordinates", &Board::Coordinates}};
        return refs;
    }

    void Init();
    void OnBoardLoaded();
    void OnMove(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t newData, int32_t isCheckmate);
    void OnMoveCompleted(Piece* piece);
    // RoomData's reveal hook: the view of the true identity takes the square (see RoomData::Reveal).
    void OnReveal(int32_t x, int32_t y, int32_t otherX, int32_t otherY);
    void OnSelectPiece(Piece* piece);
    void OnSelectMovablePoint(MovablePoint* movablePoint);
    Piece* GetPiece(PieceColor pieceColor, PieceType pieceType) const;
    void SetLastSignal(PieceColor color, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
    void HideAllSignal();
    void HideAllPoints();
    // A replay's better move (a move integer): a line from its origin to a ring on its target,
    // over the pieces; 0 takes it away. The board's current orientation.
    void ShowBetterMove(int32_t move);
    void OnGameOver(bool isDraw, int32_t userRequesting);
    void OnForceDraw();
    void OnPieceStyleChanged(int32_t index);
    void OnBoardSkinChanged(int32_t index);
    // The coordinates setting changed (the options dialog): the edges show the new style.
    void OnBoardCoordinatesChanged(int32_t index);

    // Board-local point of model square (x, y), with the display row of the viewer.
    Vec2 PointOf(int32_t x, int32_t y) const;
    // The same without the display-row step.
    Vec2 GetPositionInBoard(int32_t x, int32_t y) const;
    // The dock of pieces taken by `capturer`: the bottom one for the side drawn at the bottom
    // (the seated user's colour, Red for everybody else).
    EatenDock* DockOf(PieceColor capturer) const;
    // The board skin shown now.
    int32_t ShownSkin() const { return mSkin; }
    // Where the two docks stand: above and below the board, both beside it at the right (the
    // side a landscape screen keeps its column at), or one at each side (the opponent's by the
    // upper half at the left, the player's by the lower half at the right) so that the board
    // keeps the middle of its area.
    enum class Docks { Rows, Beside, Flanking };
    // The board's extent in its own units with its docks so placed.
    static Rect Bounds(Docks docks);
    // Puts the two docks and their trays.
    void PlaceDocks(Docks docks);

    // --- the keyboard and the mouse ---
    // A move the local player named without touching the pieces (a typed one): sent as the touch
    // of its piece and its target would send it. False, and nothing sent, when that piece could
    // not be selected now or the move is not one of its targets.
    bool PlayMove(int32_t move);
    // Drops the selected piece and its markers (the right button, Esc); false when none was.
    bool CancelSelection();
    // Turns the board round for a viewer who may (RoomData::MayFlip); the pieces, docks and
    // markers are drawn again from the other side.
    void Flip();

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnDestroyed() override;
    void OnFrame(float dt) override;

private:
    // Whether the local player may pick this piece now.
    bool MaySelect(const Piece* piece) const;
    // A selected piece carried by a drag follows the pointer, and goes back to its point when it
    // is put down without a move.
    void FollowDrag();
    Piece* mCarried = nullptr;
    bool mCarriedMoved = false;
    template <class Marker>
    Marker* NextMarker(std::vector<Marker*>& pool, Marker* model, size_t& used);
    // A piece still gliding toward (x, y) arrives at once (a later move needs its square).
    void LandPieceHeadingTo(int32_t x, int32_t y);
    bool AnyPieceMoving() const;

    bool _isCheckmate = false;
    int32_t mSkin = -1;
    size_t mUsedRed = 0, mUsedBlue = 0, mUsedCantRed = 0, mUsedCantBlue = 0;
};
