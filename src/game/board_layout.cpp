// The board's scene: art, the 32 piece views, the last-move markers, the selection ring, the
// marker templates and the two docks.
#include "core/setting_data.h"
#include "game/board.h"
#include "game/board_skin.h"
#include "game/board_skin_art.h"

namespace {

constexpr float kPieceDiameter = 0.76f;
// With half a tray (0.38) added, the rows reach 5.32 from the middle, which is the half height
// Bounds gives for Docks::Rows.
constexpr float kDockY = 4.94f;      // docks' distance from the board's middle
constexpr float kIconDiameter = 0.6f;
// The frame's half extent (the grid, its margin to the surface's edge and the frame line).
constexpr float kFrameMargin = BoardSkinArt::SurfaceMargin + BoardSkinArt::FrameWidth;
// The middle of the nine files lies 4 spaces from either edge file, and the middle of the ten
// ranks 4.5 from either edge rank. The margin adds 0.66 + 0.05 = 0.71 on each side.
constexpr float kFrameHalfW = 4 * Board::SPACE + kFrameMargin, kFrameHalfH = 4.5f * Board::SPACE + kFrameMargin;
constexpr float kTray = 0.76f;  // a dock's tray across its row
// Beside the board: the docks' distance right of its middle, and each row's distance from the
// middle upwards (the opponent's) or downwards (the player's).
constexpr float kDockBesideX = kFrameHalfW + 0.18f + kTray / 2;
// The middle of the upper or lower half of the frame's height, so that two upright trays share one
// column without meeting.
constexpr float kDockBesideY = kFrameHalfH / 2;

// A disc: drawn at the screen's resolution, or from a sprite when it grows in (a mask per size
// would be made on every frame of the growth).
Image* Disc(Node* parent, const std::string& name, float diameter, Color color, int order, const char* sprite = "") {
    // `sprite` must not be null, since its first character decides the shape. With an empty name
    // the square image is rounded by half its side into a circle; a named sprite brings its own
    // outline and gets no corner radius.
    auto* d = parent->AddChild<Image>(name);
    d->SetSprite(sprite);
    d->SetSizeDelta({diameter, diameter});
    d->SetColor(color);
    d->SetSortingOrder(order);
    if (!*sprite) d->SetCornerRadius(diameter / 2);
    return d;
}

Image* Bar(Node* parent, const std::string& name, Vec2 centre, Vec2 size, Color color, int order, float turn = 0) {
    auto* b = parent->AddChild<Image>(name);
    b->SetLocalPosition(centre);
    b->SetSizeDelta(size);
    b->SetColor(color);
    b->SetSortingOrder(order);
    b->SetLocalRotation(turn);
    return b;
}

// The last move's origin: a small dot.
Node* SmallSignal(Node* board, const std::string& name, Color color) {
    auto* n = board->AddChild<Node>(name);
    Disc(n, "Dot", 0.17f, color, BoardArt::LastMoveOrder);
    n->SetActive(false);
    return n;
}

// The last move's target: four corners around the point.
Node* BigSignal(Node* board, const std::string& name, Color color) {
    auto* n = board->AddChild<Node>(name);
    // `reach` is the outer edge of the corners, so each bar is centred half its own extent further
    // in. On the right the horizontal bar has its centre at 0.41 - 0.08 = 0.33 and covers 0.25 to
    // 0.41, ending flush with the vertical bar's outer side.
    constexpr float reach = 0.41f, arm = 0.16f, thick = 0.045f;
    int i = 0;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const std::string corner = "Corner" + std::to_string(i++);
            Bar(n, corner + "h", {sx * (reach - arm / 2), sy * (reach - thick / 2)}, {arm, thick}, color,
                BoardArt::LastMoveOrder);
            Bar(n, corner + "v", {sx * (reach - thick / 2), sy * (reach - arm / 2)}, {thick, arm}, color,
                BoardArt::LastMoveOrder);
        }
    n->SetActive(false);
    return n;
}

// Builds one hidden marker template for a side. Its root covers a whole space, while the dot and
// the ring hang under "Sprite", whose parts are sized against the scale in _size; the first entry
// of _size is a divisor here and must not be zero.
MovablePoint* TargetModel(Board* board, const std::string& name, const BoardArt::MarkerLook& look) {
    auto* m = board->AddChild<MovablePoint>(name);
    m->SetActive(false);
    m->SetSizeDelta({Board::SPACE, Board::SPACE});
    m->SetSortingOrder(BoardArt::MovablePointOrder);
    auto* sprite = m->AddChild<Node>("Sprite");
    // Sizes at the full scale of _size.
    const float k = 1.0f / m->_size[0];
    Disc(sprite, "Dot", 0.26f * k, look.target, BoardArt::MarkerPartOrder, "shape/circle");
    // Wider than a piece's 0.76, so the ring shows around the piece that may be taken.
    Disc(sprite, "Ring", 0.9f * k, look.capture, BoardArt::MarkerPartOrder, "shape/ring");
    MovablePoint::Refs().Bind(*m, m);
    return m;
}

Node* CantMoveModel(Board* board, const std::string& name) {
    auto* m = board->AddChild<Node>(name);
    m->SetActive(false);
    m->SetSortingOrder(BoardArt::CantMoveOrder);
    // The disc itself is transparent and only its outline shows, which leaves the board or piece
    // under it visible. The bar below is 0.3 long against the ring's 0.34, so its ends stay within
    // the circle.
    Disc(m, "Ring", 0.34f, Color::Clear(), BoardArt::MarkerPartOrder)->SetOutline(0.04f, BoardArt::CantMoveColor);
    Bar(m, "Bar", {0, 0}, {0.3f, 0.04f}, BoardArt::CantMoveColor, BoardArt::MarkerPartOrder, 45);
    return m;
}

// Builds a dock with a single icon and its count badge. The position set here is the one for docks
// in rows; PlaceDocks moves the dock when the layout changes.
EatenDock* Dock(Board* board, const std::string& name, float y) {
    auto* dock = board->AddChild<EatenDock>(name);
    dock->SetLocalPosition({0, y});
    auto* icon = dock->AddChild<EatenPiece>("EatenPiece");
    PieceArt::Create(icon, "Icon", kIconDiameter)->SetOrder(BoardArt::DockOrder);
    auto* badge = icon->AddChild<Node>("Badge");
    badge->SetLocalPosition({0.22f, 0.21f});
    // The icon's parts draw from DockOrder * PartsPerOrder = 200 upwards, one order per layer.
    // Adding PartCount puts the badge's disc past them, and the number goes one order higher
    // still.
    const int badgeOrder = BoardArt::DockOrder * BoardArt::PartsPerOrder + PieceArt::PartCount;
    Disc(badge, "Back", 0.26f, Color::FromRgb(0xC0392B), badgeOrder);
    auto* text = badge->AddChild<Label>("Text");
    text->SetSizeDelta({0.4f, 0.26f});
    text->SetFontSize(19);
    text->SetBold(true);
    text->SetColor(Color::White());
    text->SetWordWrap(false);
    text->SetSortingOrder(badgeOrder + 1);
    text->SetText("1");
    EatenPiece::Refs().Bind(*icon, icon);
    EatenDock::Refs().Bind(*dock, dock);
    return dock;
}

}  // namespace

Rect Board::Bounds(Docks docks) {
    const float reach = kDockBesideX + kTray / 2;
    switch (docks) {
        case Docks::Beside: return {-kFrameHalfW, -kFrameHalfH, kFrameHalfW + reach, 2 * kFrameHalfH};
        case Docks::Flanking: return {-reach, -kFrameHalfH, 2 * reach, 2 * kFrameHalfH};
        case Docks::Rows: break;
    }
    // Gives a height of 2 * 5.32 = 10.64. The frame's width is enough here, because a tray of 8 *
    // SPACE + 0.5 is narrower than the frame's 8 * SPACE + 1.42.
    const float halfH = kDockY + kTray / 2;
    return {-kFrameHalfW, -halfH, 2 * kFrameHalfW, 2 * halfH};
}

// Moves both docks and their trays to one arrangement. The player's dock is always the lower one;
// the opponent's is the upper one, on the right with Beside and on the left with Flanking. `along`
// is the direction of a row: upwards beside the board, to the right above and below it.
void Board::PlaceDocks(Docks docks) {
    const bool beside = docks != Docks::Rows;
    const float theirX = docks == Docks::Flanking ? -kDockBesideX : kDockBesideX;
    const Vec2 along = beside ? Vec2{0, 1} : Vec2{1, 0};
    const Vec2 mine = beside ? Vec2{kDockBesideX, -kDockBesideY} : Vec2{0, -kDockY};
    const Vec2 theirs = beside ? Vec2{theirX, kDockBesideY} : Vec2{0, kDockY};
    if (MyEatenDock) MyEatenDock->SetPlace(mine, along);
    if (OpponentEatenDock) OpponentEatenDock->SetPlace(theirs, along);
    if (!BoardSprite) return;
    // The trays under the rows: as long as the board is wide, or half as long as it is tall.
    const Vec2 tray = beside ? Vec2{kTray, kFrameHalfH - 0.2f} : Vec2{8 * SPACE + 0.5f, kTray};
    // The trays are found by the names BoardSkinArt::Create gives them; a changed name would leave
    // a tray where it was, without an error. An upright tray is 0.2 shorter than half the frame,
    // which leaves 0.1 free at each end and 0.2 between two trays in one column.
    for (auto [name, at] : {std::pair{"TopTray", theirs}, std::pair{"BottomTray", mine}})
        if (Node* t = BoardSprite->Find(name)) {
            t->SetLocalPosition(at);
            t->SetSizeDelta(tray);
        }
}

// Any colour other than Red yields the "Blue" prefix, None included. Create names the piece nodes
// with this.
std::string Piece::ViewName(::PieceColor color, ::PieceType type) {
    return std::string(color == ::PieceColor::Red ? "Red" : "Blue") + PieceTypeName(type);
}

Board* Board::Create(Node* parent) {
    // The whole tree is built while detached and owned here; only the last line hands it to the
    // parent. The raw pointer serves for building and stays valid after the hand-over.
    std::unique_ptr<Board> owned = Node::CreateDetached<Board>("Board");
    Board* board = owned.get();
    BoardSkinArt::Create(board, SPACE, board->originPos, kDockY);
    for (int i = 0; i < static_cast<int>(BoardArt::BoardSkins.size()); ++i) board->BoardSkinSprites.push_back(i);
    // Both lists are filled in step, so one index means the same back style for either colour.
    for (int i = 0; i < static_cast<int>(BoardArt::BackStyles.size()); ++i) {
        board->RedHidden.push_back(BoardArt::BackArtName(i, PieceColor::Red));
        board->BlueHidden.push_back(BoardArt::BackArtName(i, PieceColor::Blue));
    }

    SmallSignal(board, "MoveSignalSmallRed", BoardArt::RedMarkers.lastMove);
    SmallSignal(board, "MoveSignalSmallBlue", BoardArt::BlueMarkers.lastMove);
    BigSignal(board, "MoveSignalBigRed", BoardArt::RedMarkers.lastMove);
    BigSignal(board, "MoveSignalBigBlue", BoardArt::BlueMarkers.lastMove);

    auto* flash = board->AddChild<::SelectionFlash>("SelectionFlash");
    flash->SetActive(false);
    // Undoes the scale of the first _size entry, so that at this scale the glow is 1.0 and the
    // ring 0.98 across.
    const float k = 1.0f / flash->_size[0];
    Disc(flash, "Glow", 1.0f * k, BoardArt::SelectionColor.WithAlpha(0.45f), BoardArt::SelectionOrder,
         "shape/circle");
    Disc(flash, "Ring", 0.98f * k, BoardArt::SelectionColor, BoardArt::SelectionOrder, "shape/ring");

    // Red's sixteen come first, then Blue's, so a view sits at type - 1, plus 16 for Blue: Blue's
    // type 5 is Pieces[20]. Code that relies on this order breaks if the loops are swapped.
    for (::PieceColor color : {::PieceColor::Red, ::PieceColor::Blue})
        for (int t = 1; t <= 16; ++t) {
            const auto type = static_cast<::PieceType>(t);
            auto* p = board->AddChild<Piece>(Piece::ViewName(color, type));
            p->PieceColor = color;
            p->PieceType = type;
            p->SetSizeDelta({SPACE, SPACE});
            // One face name for each sprite index, 0 to 3 with three styles. The names are made
            // from the kind and not the type, so pieces of one kind and colour share them.
            for (int i = 0; i < BoardArt::SpriteCount; ++i) p->Sprite.push_back(BoardArt::FaceArtName(i, color, KindOf(type)));
            PieceArt::Create(p, "PieceSprite", kPieceDiameter);
            Piece::Refs().Bind(*p, p);
            p->SetPieceOrder(NormalOrder);
            board->Pieces.push_back(p);
        }

    TargetModel(board, "MovablePointRedModel", BoardArt::RedMarkers);
    TargetModel(board, "MovablePointBlueModel", BoardArt::BlueMarkers);
    CantMoveModel(board, "CantMoveRedModel");
    CantMoveModel(board, "CantMoveBlueModel");
    Dock(board, "MyEatenDock", -kDockY);
    Dock(board, "OpponentEatenDock", kDockY);
    BoardCoordinates::Create(board);
    // Binding waits until the children have been added, since it looks them up in the finished
    // tree.
    Refs().Bind(*board, board);
    return parent->Attach(std::move(owned));
}
