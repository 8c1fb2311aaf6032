#include "tests/e2e/table_player.h"

#include <array>
#include <cmath>
#include <sstream>

#include "rules/fen.h"
#include "rules/move_gen.h"

namespace e2e {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

namespace {

std::string Square(int32_t x, int32_t y) {
    std::ostringstream s;
    s << "(" << x << "," << y << ")";
    return s.str();
}

// Used in failure messages: `MakeMove(7, 2, 4, 2)` reads as "(7,2)->(4,2)".
std::string MoveText(int32_t m) {
    return Square(MoveFromX(m), MoveFromY(m)) + "->" + Square(MoveToX(m), MoveToY(m));
}

// The rect is read as left, top, width, height, so {100, 200, 40, 60} has its centre at (120,
// 230).
std::pair<double, double> RectCentre(const Json& node) {
    const Json& r = node["rect"];
    return {r[0].get<double>() + r[2].get<double>() / 2, r[1].get<double>() + r[3].get<double>() / 2};
}

// A word for the view named `name` standing on (x, y); 0 for a name that is no piece view.
int32_t WordOf(const std::string& name, int32_t x, int32_t y, bool covered) {
    // The name is matched by building the word of each colour and type and comparing its
    // `PieceName`, so names are spelled in one place only. The square and the covered flag play no
    // part in the match; they are just carried into the word returned.
    for (PieceColor c : {PieceColor::Red, PieceColor::Blue})
        for (int t = 1; t <= 16; ++t) {
            const int32_t w = MakePieceData(c, static_cast<PieceType>(t), x, y, covered);
            if (PieceName(w) == name) return w;
        }
    return 0;
}

}  // namespace

// Must equal the view's name in the scene, such as "RedChariot1". The type carries the number, so
// a name picks out one piece of a side and can follow it from square to square.
std::string PieceName(int32_t word) {
    return std::string(GetPieceColor(word) == PieceColor::Red ? "Red" : "Blue") + PieceTypeName(GetPieceType(word));
}

std::string FaceText(int32_t word) {
    static const std::array<const char*, 8> red{"", "帥", "仕", "相", "傌", "俥", "炮", "兵"};
    static const std::array<const char*, 8> blue{"", "將", "士", "象", "馬", "車", "砲", "卒"};
    // The kind is the index into both tables, so their order must follow the order of the kinds.
    // The two sides write the same kind with different characters, which makes the glyph tell the
    // colour too.
    const auto k = static_cast<size_t>(KindOf(GetPieceType(word)));
    return GetPieceColor(word) == PieceColor::Red ? red[k] : blue[k];
}

// The pointer leads into `nodes`, so it is good only while that scene is alive; do not keep one
// taken from a temporary.
const Json* NodeAt(const Json& nodes, const std::string& path) {
    for (const Json& n : nodes)
        if (n.value("path", "") == path) return &n;
    return nullptr;
}

// A missing node and a text that is not a string both give "", so callers cannot tell either from
// an empty label.
std::string TextAt(const Json& nodes, const std::string& path) {
    const Json* n = NodeAt(nodes, path);
    return n && (*n)["text"].is_string() ? (*n)["text"].get<std::string>() : "";
}

AssertionResult TablePlayer::SignInAsGuest() {
    if (!mClient.TapWhenFree(GamePaths::kPlayNow, 15)) return AssertionFailure() << "play-now never took a touch";
    if (!mClient.UntilText("Player", 15)) return AssertionFailure() << "the menu never named the guest";
    return AssertionSuccess();
}

AssertionResult TablePlayer::AskForMatch(bool covered) {
    const std::string& button = covered ? GamePaths::kCoveredMatch : GamePaths::kStandardMatch;
    if (!mClient.TapWhenFree(button)) return AssertionFailure() << button << " never took a touch";
    if (!mClient.Until(GamePaths::kGame + "Side/TopBar/GameMode")) return AssertionFailure() << "no game screen";
    const std::string mode = covered ? "Dark Chess" : "Chinese Chess";
    if (!mClient.UntilText(mode)) return AssertionFailure() << "the game screen never said " << mode;
    return AssertionSuccess();
}

AssertionResult TablePlayer::GetReady() {
    if (!mClient.TapWhenFree(GamePaths::kReady)) return AssertionFailure() << "the ready button never took a touch";
    return AssertionSuccess();
}

AssertionResult TablePlayer::PlayingTheBot() {
    if (AssertionResult r = SignInAsGuest(); !r) return r << " " << mClient.GetProcess().ErrorText();
    if (AssertionResult r = AskForMatch(false); !r) return r;
    if (!mClient.UntilText("Robot")) return AssertionFailure() << "the bot never sat down";
    if (AssertionResult r = GetReady(); !r) return r;
    return UntilPlaying();
}

AssertionResult TablePlayer::UntilPlaying() {
    auto runs = [](const Json& nodes) {
        const Json* lose = NodeAt(nodes, GamePaths::kLose);
        return lose && (*lose)["interactable"].get<bool>();
    };
    if (!mClient.UntilScene(runs)) return AssertionFailure() << "the game never ran (resign stayed disabled)";
    auto colorNow = [&] {
        const std::string disc = TextAt(mClient.Scene(), GamePaths::kGame + "Side/Me/Color/Text");
        return disc == "帥" ? PieceColor::Red : disc == "將" ? PieceColor::Blue : PieceColor::None;
    };
    for (int i = 0; i < 50; ++i) {
        const PieceColor first = colorNow();
        mClient.Send("wait 0.1");
        if (first != PieceColor::None && colorNow() == first) {
            mColor = first;
            return AssertionSuccess();
        }
    }
    return AssertionFailure() << "the colour played never settled";
}

AssertionResult TablePlayer::LearnBoard() {
    // The table's pieces may come a few frames after the game screen: until both generals show,
    // standing where they stood in the look before.
    std::map<std::string, PieceSight> pieces, before;
    auto settled = [&](const Json& nodes) {
        before = std::move(pieces);
        pieces = PiecesIn(nodes);
        for (const char* g : {"RedGeneral", "BlueGeneral"}) {
            const auto now = pieces.find(g), then = before.find(g);
            if (now == pieces.end() || then == before.end() || now->second.x != then->second.x ||
                now->second.y != then->second.y)
                return false;
        }
        return true;
    };
    if (!mClient.UntilScene(settled)) return AssertionFailure() << "the generals never stood still on the board";
    const auto red = pieces.find("RedGeneral"), blue = pieces.find("BlueGeneral");
    mX4 = red->second.x;
    mY0 = red->second.y;
    mRowStep = (blue->second.y - red->second.y) / 9;
    mColumnStep = std::abs(mRowStep);
    if (std::abs(blue->second.x - mX4) > 1 || mColumnStep < 10)
        return AssertionFailure() << "the generals do not stand on their home squares";
    // The side played is drawn at the bottom.
    const bool redBelow = mRowStep < 0;
    if (redBelow != (mColor != PieceColor::Blue)) return AssertionFailure() << "the board is the wrong way up";
    return AssertionSuccess();
}

std::pair<double, double> TablePlayer::Centre(int32_t x, int32_t y) const {
    return {mX4 + (x - 4) * mColumnStep, mY0 + y * mRowStep};
}

std::map<std::string, PieceSight> TablePlayer::PiecesIn(const Json& nodes) {
    std::map<std::string, PieceSight> pieces;
    for (const Json& n : nodes) {
        const std::string path = n.value("path", "");
        // Only direct children of the board named like a piece are kept. This drops the nodes
        // inside a piece, such as its glyph, and the move markers, which are children of the board
        // as well.
        if (path.rfind(GamePaths::kBoard, 0) != 0) continue;
        const std::string name = path.substr(GamePaths::kBoard.size());
        if (name.find('/') != std::string::npos || WordOf(name, 0, 0, false) == 0) continue;
        const auto [x, y] = RectCentre(n);
        pieces[name] = {x, y, TextAt(nodes, path + "/PieceSprite/Glyph")};
    }
    return pieces;
}

// An empty glyph is read as a covered piece. When false is returned, `out` holds just the pieces
// placed so far and should not be used.
bool TablePlayer::PositionIn(const Json& nodes, Position& out, bool atRest) const {
    out = Position{};
    for (const auto& [name, sight] : PiecesIn(nodes)) {
        // The inverse of `Centre`, rounded to the nearest square. With column 4 at x 500 and a
        // step of 60, a piece at x 380 is in column 2; with row 0 at y 860 and a row step of -60,
        // y 440 is row 7.
        const int32_t x = static_cast<int32_t>(std::lround(4 + (sight.x - mX4) / mColumnStep));
        const int32_t y = static_cast<int32_t>(std::lround((sight.y - mY0) / mRowStep));
        if (!OnBoard(x, y) || out.At(x, y) != 0) return false;
        const auto [px, py] = Centre(x, y);
        // Rounding alone would accept a piece still sliding towards its square, so a caller
        // wanting a settled board asks for it within 1.5 of the centre.
        if (atRest && (std::abs(sight.x - px) > 1.5 || std::abs(sight.y - py) > 1.5)) return false;
        out.Set(x, y, WordOf(name, x, y, sight.glyph.empty()));
    }
    return true;
}

AssertionResult TablePlayer::ReadPosition(Position& out) {
    if (!PositionIn(mClient.Scene(), out, false)) return AssertionFailure() << "two pieces on one square";
    return AssertionSuccess();
}

std::optional<HeldBoard> TablePlayer::ReadBoard() {
    const Json b = mClient.Send("board");
    if (!b.value("ok", false) || !b["fen"].is_string() || !b["pieces"].is_object()) return std::nullopt;
    const std::optional<FenPosition> fen = ParseFen(b["fen"].get<std::string>());
    if (!fen) return std::nullopt;
    auto colour = [](const Json& c) {
        return c == "red" ? PieceColor::Red : c == "blue" ? PieceColor::Blue : PieceColor::None;
    };
    HeldBoard held;
    held.Pos.IsTovik = fen->Pos.IsTovik;
    for (const auto& [name, square] : b["pieces"].items()) {
        const std::string sq = square.is_string() ? square.get<std::string>() : "";
        if (sq.size() != 2) return std::nullopt;
        const int32_t x = sq[0] - 'a', y = sq[1] - '0';
        const int32_t word = WordOf(name, x, y, OnBoard(x, y) && GetPieceHidden(fen->Pos.At(x, y)) != 0);
        if (!OnBoard(x, y) || word == 0 || held.Pos.At(x, y) != 0) return std::nullopt;
        held.Pos.Set(x, y, word);
    }
    held.Turn = colour(b["turn"]);
    held.Mine = colour(b["mine"]);
    held.Moves = b.value("moves", size_t{0});
    held.Moving = b.value("moving", true);
    return held;
}

// `pos` is the position before the move, since the piece to touch is looked up on the starting
// square. With `byPoint` the touches go to window coordinates, which also proves that nothing lies
// over the target; this needs `LearnBoard` first.
AssertionResult TablePlayer::Play(const Position& pos, int32_t move, bool byPoint) {
    const int32_t word = pos.At(MoveFromX(move), MoveFromY(move));
    const std::string piece = GamePaths::kBoard + PieceName(word);
    const std::string marker = GamePaths::kBoard + "MovablePoint" + std::to_string(MoveToX(move)) + "-" +
                               std::to_string(MoveToY(move));
    // Touches `path`, or the window point at the centre of `square`, which must land on `path`.
    auto touch = [&](const std::string& path, int32_t x, int32_t y) -> AssertionResult {
        if (!byPoint) {
            if (mClient.Tap(path)) return AssertionSuccess();
            return AssertionFailure() << "the tap on " << path << " was refused";
        }
        const auto [px, py] = Centre(x, y);
        std::ostringstream click;
        click << "click " << px << " " << py;
        const Json answer = mClient.Send(click.str());
        const std::string hit = answer["path"].is_string() ? answer["path"].get<std::string>() : "";
        // The click may land on a child of the target, such as a piece's sprite. The slash keeps a
        // sibling whose name merely begins the same from passing.
        if (!answer.value("ok", false) || (hit != path && hit.rfind(path + "/", 0) != 0))
            return AssertionFailure() << "a click on " << Square(x, y) << " reached " << answer.dump() << ", not "
                                      << path;
        return AssertionSuccess();
    };
    if (auto r = touch(piece, MoveFromX(move), MoveFromY(move)); !r) return r;
    // The markers appear in answer to the selection, so the second touch has to wait for its own.
    if (!mClient.Until(marker, 5)) return AssertionFailure() << "no target marker " << marker << " for " << piece;
    return touch(marker, MoveToX(move), MoveToY(move));
}

// Polls the scene until each piece of `pos` is on its square with the right face and no other is
// left. `wrong` keeps the latest mismatch, which becomes the message if time runs out. Give
// `before` to check as well that a covered piece keeps its face hidden while it travels.
AssertionResult TablePlayer::UntilShows(const Position& pos, const Position* before, double seconds) {
    std::string wrong;
    auto shows = [&](const Json& nodes) {
        const auto pieces = PiecesIn(nodes);
        size_t onBoard = 0;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                const int32_t w = pos.At(x, y);
                if (w == 0) continue;
                ++onBoard;
                const std::string name = PieceName(w);
                const auto it = pieces.find(name);
                if (it == pieces.end()) {
                    wrong = name + " is not shown";
                    return false;
                }
                const auto [px, py] = Centre(x, y);
                const bool there = std::abs(it->second.x - px) <= 1.5 && std::abs(it->second.y - py) <= 1.5;
                // The piece is looked up by name in the earlier position, as it stood on another
                // square there.
                const bool wasCovered = before && [&] {
                    for (int32_t b : before->Cells)
                        if (b != 0 && PieceName(b) == name) return GetPieceHidden(b) != 0;
                    return false;
                }();
                if (!there && wasCovered && !it->second.glyph.empty()) {
                    wrong = name + " shows its face \"" + it->second.glyph + "\" before it arrives";
                    // A face shown too early cannot be mended by waiting, so the failure is
                    // recorded here and true ends the polling. The method then returns success,
                    // though the test is already marked as failed.
                    ADD_FAILURE() << wrong;
                    return true;  // no use waiting
                }
                const std::string face = GetPieceHidden(w) ? "" : FaceText(w);
                if (!there || it->second.glyph != face) {
                    std::ostringstream s;
                    s << name << " is not on " << Square(x, y) << " at (" << px << ", " << py << ") showing \"" << face
                      << "\": it shows \"" << it->second.glyph << "\" at (" << it->second.x << ", " << it->second.y
                      << ")";
                    wrong = s.str();
                    return false;
                }
            }
        // Catches views that `pos` no longer has: a captured piece still on the screen keeps the
        // wait going until it is gone.
        if (pieces.size() != onBoard) {
            wrong = std::to_string(pieces.size()) + " pieces shown, " + std::to_string(onBoard) + " expected";
            return false;
        }
        return true;
    };
    if (!mClient.UntilScene(shows, seconds)) return AssertionFailure() << wrong;
    return AssertionSuccess();
}

AssertionResult SeatBoth(TablePlayer& a, TablePlayer& b, bool covered) {
    for (TablePlayer* p : {&a, &b})
        if (auto r = p->SignInAsGuest(); !r) return r;
    // One after the other, so that the second finds the first waiting alone.
    for (TablePlayer* p : {&a, &b})
        if (auto r = p->AskForMatch(covered); !r) return r;
    // Both press ready before either is waited for, and both colours are known before the boards
    // are measured.
    for (TablePlayer* p : {&a, &b})
        if (auto r = p->GetReady(); !r) return r;
    for (TablePlayer* p : {&a, &b})
        if (auto r = p->UntilPlaying(); !r) return r;
    if (a.Color() == b.Color()) return AssertionFailure() << "both play the same colour";
    for (TablePlayer* p : {&a, &b})
        if (auto r = p->LearnBoard(); !r) return r;
    return AssertionSuccess();
}

// `pos` moves on only once both touches have succeeded. If a screen then fails to show the result,
// `pos` already includes the move.
AssertionResult PlayMove(TablePlayer& mover, TablePlayer& other, Position& pos, int32_t move, bool byPoint) {
    const int32_t word = pos.At(MoveFromX(move), MoveFromY(move));
    if (GetPieceColor(word) != mover.Color() || !IsLegalMove(pos, MoveFromX(move), MoveFromY(move), MoveToX(move), MoveToY(move)))
        return AssertionFailure() << MoveText(move) << " is no legal move for the mover";
    if (auto r = mover.Play(pos, move, byPoint); !r) return r << " (move " << MoveText(move) << ")";
    // Kept so that `UntilShows` can tell which pieces were covered before this move.
    const Position before = pos;
    ApplyMove(pos, move);
    for (TablePlayer* p : {&mover, &other})
        if (auto r = p->UntilShows(pos, &before); !r)
            return r << " after " << MoveText(move) << " on the " << (p == &mover ? "mover's" : "other's") << " screen";
    return AssertionSuccess();
}

}  // namespace e2e
