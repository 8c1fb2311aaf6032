/*
 * Draws the position held in RoomData and turns the player's picks into turns for the server.
 * Choosing a piece lays out markers; choosing a marker, or typing a move, sends a turn through
 * GameSender without moving anything in the model. The view changes when RoomData's callbacks
 * arrive: OnMove starts a glide and OnMoveCompleted settles the piece, its capture and the result.
 * BoardData is indexed by model squares, while positions on screen use display rows, with
 * GetCorrectBlueY converting between them. Init has to run once Pieces is filled, because it finds
 * the generals there and installs the callbacks.
 */
#include "game/board.h"

#include <algorithm>

#include "platform/engine/engine.h"

#include "core/setting_data.h"
#include "game/board_skin.h"
#include "game/board_skin_art.h"
#include "i18n/language_utils.h"
#include "protocol/game_sender.h"
#include "rules/move_gen.h"
#include "rules/room_data.h"
#include "ui/audio_manager.h"
#include "ui/msg_text.h"

namespace {

// MaySelect demands both ready flags, so clearing them locks the pieces once a game is over.
void SetNotReady() {
    if (RoomData::User1) RoomData::User1->IsReady = false;
    if (RoomData::User2) RoomData::User2->IsReady = false;
}

// Marker names carry the model square they stand on, so that a script can tap a target by it.
std::string SquareName(const char* prefix, int32_t x, int32_t y) {
    // SquareName("CantMove", 4, 7) gives "CantMove4-7".
    return std::string(prefix) + std::to_string(x) + "-" + std::to_string(y);
}

}  // namespace

void Board::OnCreated() { instance = this; }

void Board::OnDestroyed() {
    // A newer board may already have taken the pointer; clearing it regardless would lose that
    // one.
    if (instance == this) instance = nullptr;
}

void Board::OnBecameActive() {
    OnBoardSkinChanged(SettingData::BoardSkin);
    OnBoardCoordinatesChanged(SettingData::BoardCoordinates);
}

void Board::Init() {
    RoomData::BoardLoadCallback = [this] { OnBoardLoaded(); };
    RoomData::BoardMoveCallback = [this](int32_t fx, int32_t fy, int32_t tx, int32_t ty, int32_t data, int32_t mate) {
        OnMove(fx, fy, tx, ty, data, mate);
    };
    RoomData::BoardRevealCallback = [this](int32_t x, int32_t y, int32_t ox, int32_t oy) { OnReveal(x, y, ox, oy); };
    for (Piece* p : Pieces) {
        // The conditional picks which of the two pointers is assigned, so each general lands in
        // the field of its own colour. Views stay inactive until OnBoardLoaded places them.
        if (p->PieceType == PieceType::General) (p->PieceColor == PieceColor::Red ? RedGeneral : BlueGeneral) = p;
        p->SetActive(false);
    }
}

Vec2 Board::GetPositionInBoard(int32_t x, int32_t y) const {
    // With the default origin, (4, 0) lies at (0, -3.78) and (8, 9) at (3.36, 3.78), so the grid
    // is centred on the node.
    return {originPos.x + x * SPACE, originPos.y + y * SPACE};
}

// Just the row depends on the viewer; columns keep their place when the board is turned.
Vec2 Board::PointOf(int32_t x, int32_t y) const { return GetPositionInBoard(x, RoomData::GetCorrectBlueY(y)); }

EatenDock* Board::DockOf(PieceColor capturer) const {
    // Docks belong to a side of the screen, not to a colour. After a turn of the board the same
    // capturer uses the other dock, which is why OnBoardLoaded empties and refills both.
    return capturer == RoomData::BottomColor() ? MyEatenDock : OpponentEatenDock;
}

Piece* Board::GetPiece(PieceColor pieceColor, PieceType pieceType) const {
    // The first match wins, so colour and type together must identify a single view.
    for (Piece* p : Pieces)
        if (p->PieceColor == pieceColor && p->PieceType == pieceType) return p;
    return nullptr;
}

// Rebuilds the whole view from the model. Flip and OnReveal also use it when patching single views
// is not enough.
void Board::OnBoardLoaded() {
    IsMoving = false;
    _isCheckmate = false;
    HideAllPoints();
    HideAllSignal();
    if (MyEatenDock) MyEatenDock->ResetState();
    if (OpponentEatenDock) OpponentEatenDock->ResetState();
    for (Piece* p : Pieces) p->SetActive(false);

    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            BoardData[y][x] = nullptr;
            const int32_t w = RoomData::BoardData.At(x, y);
            if (w == 0) continue;
            Piece* p = GetPiece(GetPieceColor(w), GetPieceType(w));
            if (!p) continue;
            p->Pos = PointOf(x, y);
            p->SetLocalPosition(p->Pos);
            p->SetPieceOrder(NormalOrder);
            p->SetHidden(GetPieceHidden(w) != 0);
            // The packed value includes the square as well as the identity; selection, landing and
            // sending read the origin or target back from it.
            p->Data = w;
            p->SetActive(true);
            BoardData[y][x] = p;
        }

    for (int32_t c : RoomData::EatState) {
        if (c == 0) continue;
        Piece* p = GetPiece(GetPieceColor(c), GetPieceType(c));
        if (!p) continue;
        p->SetHidden(GetPieceHidden(c) != 0);
        p->Data = c;
        // A taken piece goes to the side that took it: a red one belongs in Blue's dock.
        if (EatenDock* dock = DockOf(Opposite(GetPieceColor(c)))) dock->Add(p);
    }

    if (!RoomData::MoveState.empty()) {
        const int32_t m = RoomData::MoveState.back();
        // The mover now stands on the target square of the last move, so the marker colour is read
        // from there.
        const int32_t on = RoomData::BoardData.At(MoveToX(m), MoveToY(m));
        SetLastSignal(GetPieceColor(on), MoveFromX(m), MoveFromY(m), MoveToX(m), MoveToY(m));
    }
    if (RedGeneral) RedGeneral->StopCheckEffect();
    if (BlueGeneral) BlueGeneral->StopCheckEffect();
    // The side at the bottom may have changed (another seat, the board turned round).
    OnBoardCoordinatesChanged(SettingData::BoardCoordinates);
    // Comes last so that the screen sees a finished board.
    if (GameScreen) GameScreen->OnBoardLoaded();
}

// The shared gate for touched and typed moves. The piece must have the colour of both the side to
// move and the local player, and both seats must be filled and ready.
bool Board::MaySelect(const Piece* piece) const {
    if (!piece || _isCheckmate || RoomData::IsRequesting) return false;
    if (piece->PieceColor != RoomData::UserTurn || RoomData::GetMyColor() != piece->PieceColor) return false;
    return RoomData::User1 && RoomData::User2 && RoomData::User1->IsReady && RoomData::User2->IsReady;
}

void Board::OnSelectPiece(Piece* piece) {
    if (!MaySelect(piece)) return;

    AudioManager::Play(AudioListing::Select);
    SelectingPiece = piece;
    if (SelectionFlash) {
        // Switched off first so that picking a second piece activates the flash afresh at its new
        // place.
        SelectionFlash->SetActive(false);
        SelectionFlash->SetLocalPosition(piece->LocalPosition());
        SelectionFlash->SetActive(true);
    }
    const bool red = piece->PieceColor == PieceColor::Red;
    // Also resets the pool counters, so the loop below reuses the previous selection's markers
    // from the start.
    HideAllPoints();

    TargetList targets;
    ::GetMovablePoints(RoomData::BoardData, piece->Data, targets);
    for (int32_t t : targets) {
        const int32_t tx = TargetX(t), ty = TargetY(t);
        // An unsafe target is shown but cannot be chosen: it gets a plain Node, which
        // OnSelectMovablePoint does not accept.
        if (IsTargetUnsafe(t)) {
            Node* m = red ? NextMarker(CantMovePointRed, CantMoveRedModel, mUsedCantRed)
                          : NextMarker(CantMovePointBlue, CantMoveBlueModel, mUsedCantBlue);
            if (!m) continue;
            m->SetName(SquareName("CantMove", tx, ty));
            m->SetLocalPosition(PointOf(tx, ty));
            m->SetActive(true);
        } else {
            MovablePoint* m = red ? NextMarker(MovablePointsRed, MovablePointRedModel, mUsedRed)
                                  : NextMarker(MovablePointsBlue, MovablePointBlueModel, mUsedBlue);
            if (!m) continue;
            m->SetName(SquareName("MovablePoint", tx, ty));
            m->x = tx;
            // Stored as a display row, unlike the name, which carries the model row.
            // OnSelectMovablePoint applies the same conversion again before sending, so
            // GetCorrectBlueY must undo itself.
            m->y = RoomData::GetCorrectBlueY(ty);
            m->SetActive(true);
        }
    }
}

// Hands out the next unused marker and clones the model only when the pool runs out: with 5 in the
// pool and 7 targets, two are added and kept for later. Returns null, leaving the counter alone,
// when no copy can be made. A new copy starts inactive so that the caller can set it up before it
// shows.
template <class Marker>
Marker* Board::NextMarker(std::vector<Marker*>& pool, Marker* model, size_t& used) {
    if (used == pool.size()) {
        if (!model || !model->Parent()) return nullptr;
        auto* copy = dynamic_cast<Marker*>(model->Instantiate(model->Parent()));
        if (!copy) return nullptr;
        copy->SetActive(false);
        pool.push_back(copy);
    }
    return pool[used++];
}

void Board::OnSelectMovablePoint(MovablePoint* movablePoint) {
    if (!SelectingPiece || !movablePoint) return;
    // Put down on its target: it stays there until the move comes back from the server.
    if (mCarried == SelectingPiece) mCarriedMoved = true;
    const int32_t fromX = GetPiecePosX(SelectingPiece->Data), fromY = GetPiecePosY(SelectingPiece->Data);
    // Markers are merely hidden and renamed here, so movablePoint's coordinates are still valid
    // for the send below. SelectingPiece stays set until the piece lands.
    HideAllPoints();
    if (SelectionFlash) SelectionFlash->SetActive(false);
    GameSender::SendTurn(static_cast<uint8_t>(fromX), static_cast<uint8_t>(fromY),
                         static_cast<uint8_t>(movablePoint->x),
                         static_cast<uint8_t>(RoomData::GetCorrectBlueY(movablePoint->y)));
}

void Board::LandPieceHeadingTo(int32_t x, int32_t y) {
    for (Piece* p : Pieces)
        if (p->WillMoving && GetPiecePosX(p->Data) == x && GetPiecePosY(p->Data) == y) {
            // A gliding piece already carries its destination in Data, which is how it is found.
            // The flag must drop before OnMoveCompleted, which would otherwise still count this
            // piece as moving.
            p->WillMoving = false;
            p->SetLocalPosition(p->Pos);
            OnMoveCompleted(p);
        }
}

bool Board::AnyPieceMoving() const {
    for (Piece* p : Pieces)
        if (p->WillMoving) return true;
    return false;
}

void Board::OnMove(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t newData, int32_t isCheckmate) {
    if (OnBoard(fromX, fromY) && OnBoard(toX, toY)) {
        // Moves come in order: a piece still on its way to either square of this move must stand
        // there first, or this move would find the square empty (or take the wrong piece).
        LandPieceHeadingTo(fromX, fromY);
        LandPieceHeadingTo(toX, toY);
        if (Piece* p = BoardData[fromY][fromX]) {
            IsMoving = true;
            p->Data = newData;
            p->SetPieceOrder(MovingOrder);
            p->Pos = PointOf(toX, toY);
            p->WillMoving = true;
            // The origin empties at once, but the target is filled only on landing, so a piece
            // about to be taken stays in place during the glide.
            BoardData[fromY][fromX] = nullptr;
            SetLastSignal(p->PieceColor, fromX, fromY, toX, toY);
            AudioManager::Play(AudioListing::Move);
        }
    }
    // Set after the earlier pieces have landed: their OnMoveCompleted calls read this flag and
    // would otherwise announce this move's checkmate too early.
    _isCheckmate = isCheckmate == 1;
}

void Board::OnReveal(int32_t x, int32_t y, int32_t otherX, int32_t otherY) {
    // The view named by the true identity stands on (x, y) from now on; when it stood on another
    // covered square as that square's placeholder, the two face-down views trade places.
    const int32_t w = RoomData::BoardData.At(x, y);
    Piece* here = BoardData[y][x];
    Piece* named = GetPiece(GetPieceColor(w), GetPieceType(w));
    if (!here || !named) return OnBoardLoaded();
    if (named != here && OnBoard(otherX, otherY) && BoardData[otherY][otherX] == named) {
        // Both points are saved before either view is changed. If here stands on (4, 3) and named
        // on (2, 6), named ends on (4, 3) and here on (2, 6), with Data read again from the model
        // for each.
        const Vec2 herePos = here->Pos, namedPos = named->Pos;
        named->Pos = herePos;
        named->SetLocalPosition(herePos);
        here->Pos = namedPos;
        here->SetLocalPosition(namedPos);
        here->Data = RoomData::BoardData.At(otherX, otherY);
        BoardData[otherY][otherX] = here;
        BoardData[y][x] = named;
        // A selection follows its square, not the view that stood there.
        if (SelectingPiece == here) SelectingPiece = named;
        else if (SelectingPiece == named) SelectingPiece = here;
    }
    // Views out of step with the model (never by the model's own hook) are redrawn from it.
    if (BoardData[y][x] != named) return OnBoardLoaded();
    named->Data = w;
    // Still face down at this stage; OnMoveCompleted turns it up when its move lands.
    named->SetHidden(true);
}

void Board::OnMoveCompleted(Piece* piece) {
    // Only the selected piece's own move ends the selection. The opponent's move lands while the
    // player may already be choosing a target; its markers keep working.
    if (piece == SelectingPiece) SelectingPiece = nullptr;
    const int32_t x = GetPiecePosX(piece->Data), y = GetPiecePosY(piece->Data);
    if (!OnBoard(x, y)) return;
    // Has to be read before the square is overwritten below, or the taken view would be lost.
    if (Piece* taken = BoardData[y][x]; taken && taken != piece) {
        if (taken == SelectingPiece) {
            // The piece being moved was taken meanwhile: its targets are gone with it.
            SelectingPiece = nullptr;
            HideAllPoints();
            if (SelectionFlash) SelectionFlash->SetActive(false);
        }
        AudioManager::Play(AudioListing::Hit);
        if (EatenDock* dock = DockOf(piece->PieceColor)) dock->Add(taken);
        taken->SetActive(false);
    }
    BoardData[y][x] = piece;
    piece->SetPieceOrder(NormalOrder);
    piece->SetHidden(false);

    const PieceColor other = Opposite(piece->PieceColor);
    Piece* general = other == PieceColor::Red ? RedGeneral : BlueGeneral;
    // The side that did not move is tested, against the model rather than the views.
    if (RoomData::IsDanger(other)) {
        if (general) general->StartCheckEffect();
        MsgText::ShowFlashMessage(LanguageUtils::L("Check"), 0.5f);
        AudioManager::Play(AudioListing::Check);
    } else {
        // Both are stopped, since the mover may just have ended a check on its own general.
        if (RedGeneral) RedGeneral->StopCheckEffect();
        if (BlueGeneral) BlueGeneral->StopCheckEffect();
    }

    if (RoomData::IsReview) {
        // 0 is a draw and -1 reports nothing; other values are taken as the winner's user id. If
        // User1 has id 7, a 7 gives User1's colour and a 9 gives User2's, or None without a User2.
        const int32_t s = RoomData::ReviewGetGameStatus();
        if (s == 0) {
            if (GameScreen) GameScreen->OnDraw();
        } else if (s != -1 && GameScreen) {
            const auto& u1 = RoomData::User1;
            const auto& u2 = RoomData::User2;
            const PieceColor winner = u1 && u1->Id == s ? u1->Color : u2 ? u2->Color : PieceColor::None;
            GameScreen->OnReviewCompleted(winner);
        }
    } else if (_isCheckmate) {
        // The flag arrived with OnMove, but the result is announced only now that the mating piece
        // has landed.
        SetNotReady();
        if (GameScreen) GameScreen->OnCheckmate();
    } else if (GameScreen) {
        GameScreen->OnMoveCompleted();
    }
    // Recomputed rather than cleared, because another piece may still be gliding.
    IsMoving = AnyPieceMoving();
}

// The small marker goes on the origin and the big one on the target; hiding first removes the
// other colour's pair.
void Board::SetLastSignal(PieceColor color, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    HideAllSignal();
    const bool red = color == PieceColor::Red;
    Node* small = red ? MoveSignalSmallRed : MoveSignalSmallBlue;
    Node* big = red ? MoveSignalBigRed : MoveSignalBigBlue;
    if (small) {
        small->SetLocalPosition(PointOf(fromX, fromY));
        small->SetActive(true);
    }
    if (big) {
        big->SetLocalPosition(PointOf(toX, toY));
        big->SetActive(true);
    }
}

void Board::HideAllSignal() {
    // The cast gives the list a single element type, which the loop needs to deduce it.
    for (Node* n : {static_cast<Node*>(SelectionFlash), MoveSignalSmallRed, MoveSignalSmallBlue, MoveSignalBigRed,
                    MoveSignalBigBlue})
        if (n) n->SetActive(false);
}

void Board::HideAllPoints() {
    for (auto* pool : {&MovablePointsRed, &MovablePointsBlue})
        for (MovablePoint* m : *pool) {
            m->SetActive(false);
            // Dropping the square from the name keeps a script from finding a hidden marker by its
            // old target.
            m->SetName("MovablePoint");
        }
    for (auto* pool : {&CantMovePointRed, &CantMovePointBlue})
        for (Node* m : *pool) {
            m->SetActive(false);
            m->SetName("CantMove");
        }
    mUsedRed = mUsedBlue = mUsedCantRed = mUsedCantBlue = 0;
}

void Board::OnGameOver(bool isDraw, int32_t userRequesting) {
    SelectingPiece = nullptr;
    // Serves here as a general end-of-game flag, set for draws and resignations too; it blocks
    // selection until OnBoardLoaded clears it.
    _isCheckmate = true;
    SetNotReady();
    if (!GameScreen) return;
    if (isDraw) GameScreen->OnDraw();
    else GameScreen->OnResign(userRequesting);
}

void Board::OnForceDraw() {
    SetNotReady();
    if (GameScreen) GameScreen->OnDraw();
}

void Board::OnPieceStyleChanged(int32_t index) {
    for (Piece* p : Pieces) p->OnPieceStyleChanged(index);
}

void Board::OnBoardSkinChanged(int32_t index) {
    if (BoardSkinSprites.empty()) return;
    // With three skins, -1 and 5 both fall back to 0. An empty list returned earlier, leaving
    // mSkin as it was.
    if (index < 0 || index >= static_cast<int32_t>(BoardSkinSprites.size())) index = 0;
    mSkin = index;
    if (BoardSprite) BoardSprite->ApplySkin(BoardSkinSprites[index]);
    // The entry is itself an index into the skin table, so it is looked up rather than passing
    // index directly.
    if (Coordinates) Coordinates->SetInk(BoardArt::SkinAt(BoardSkinSprites[index]).riverText);
}

void Board::OnBoardCoordinatesChanged(int32_t index) {
    if (Coordinates) Coordinates->Show(index, RoomData::BottomColor());
}

// --- the keyboard and the mouse ---

bool Board::PlayMove(int32_t move) {
    const int32_t fx = MoveFromX(move), fy = MoveFromY(move), tx = MoveToX(move), ty = MoveToY(move);
    // Must precede the BoardData access, which does no bounds checking of its own.
    if (!OnBoard(fx, fy) || !OnBoard(tx, ty)) return false;
    Piece* piece = BoardData[fy][fx];
    if (!MaySelect(piece)) return false;
    TargetList targets;
    ::GetMovablePoints(RoomData::BoardData, piece->Data, targets);
    // Unsafe targets are refused, matching the touch path, where their markers cannot be chosen.
    const bool target = std::any_of(targets.begin(), targets.end(), [&](int32_t t) {
        return !IsTargetUnsafe(t) && TargetX(t) == tx && TargetY(t) == ty;
    });
    if (!target) return false;
    CancelSelection();
    // The unpacked move is already in model coordinates, so no row conversion is applied.
    GameSender::SendTurn(static_cast<uint8_t>(fx), static_cast<uint8_t>(fy), static_cast<uint8_t>(tx),
                         static_cast<uint8_t>(ty));
    return true;
}

// Clears view state only: a turn already sent is not withdrawn, and OnMove does not depend on the
// selection.
bool Board::CancelSelection() {
    if (!SelectingPiece) return false;
    SelectingPiece = nullptr;
    HideAllPoints();
    if (SelectionFlash) SelectionFlash->SetActive(false);
    return true;
}

void Board::Flip() {
    if (!RoomData::MayFlip()) return;
    RoomData::ViewFlipped = !RoomData::ViewFlipped;
    // Positions, docks and edge labels are worked out for the viewing side, so changing it needs a
    // full redraw.
    OnBoardLoaded();
}

void Board::OnFrame(float) {
    Engine* engine = GetEngine();
    if (!engine) return;
    if (engine->KeyDown(Key::SecondaryClick)) CancelSelection();
    if (engine->KeyDown(Key::F) && RoomData::MayFlip()) Flip();
    // Runs after the cancel above, so a piece whose selection was just dropped returns to its
    // point in the same frame. It also relies on the engine check made here.
    FollowDrag();
}

void Board::FollowDrag() {
    const std::optional<Engine::WorldDrag> drag = GetEngine()->CurrentDrag();
    // A drag counts only while it holds the selected piece; otherwise the code below treats a
    // previously carried piece as put down.
    Piece* carried = drag && drag->node == SelectingPiece ? SelectingPiece : nullptr;
    if (carried) {
        // A fresh carry must not inherit the mark left by an earlier one.
        if (carried != mCarried) mCarriedMoved = false;
        mCarried = carried;
        carried->SetPieceOrder(MovingOrder);
        carried->SetWorldPosition(GetEngine()->MainCamera().ScreenToWorld(drag->screenPoint));
        return;
    }
    if (!mCarried) return;
    // Put down: back on its point unless it was put down on a target (its move is on its way)
    // or is moving already.
    if (!mCarriedMoved && !mCarried->WillMoving) {
        mCarried->SetLocalPosition(mCarried->Pos);
        mCarried->SetPieceOrder(NormalOrder);
    }
    mCarried = nullptr;
    mCarriedMoved = false;
}
