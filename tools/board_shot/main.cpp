// pavoro-board-shot [--size WxH] [--skin N] [--style N] [--covered] [--blue] [--moves N]
//                   [--select X,Y] [--out FILE.png]
// Plays a fixed opening on the board (the seated player is Red, or Blue with --blue), lets every
// glide finish, optionally selects the piece on model square (X, Y) and writes the frame.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/setting_data.h"
#include "game/board.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_backend.h"
#include "rules/room_data.h"
#include "ui/camera_config.h"
#include "ui/msg_text.h"

namespace {

// Negative values mean that no choice was made: moves below 0 plays the whole opening, while 0
// plays none of it, and selectX below 0 selects nothing.
struct Options {
    int width = 450, height = 800;
    int skin = 0, style = 0;
    bool covered = false, blue = false;
    int moves = -1;
    int selectX = -1, selectY = -1;
    std::string out = "board.png";
};

// A capture each, then Red's central soldier crosses and steps aside, and a Blue cannon checks.
constexpr int kOpening[][4] = {{1, 2, 1, 9}, {0, 9, 1, 9}, {4, 3, 4, 4}, {7, 9, 6, 7}, {4, 4, 4, 5},
                               {0, 6, 0, 5}, {4, 5, 5, 5}, {1, 7, 4, 7}};

// Returns false for an unknown option, a missing value or a pair that yields fewer than two
// numbers; main then prints the usage and exits with 2. A window or file failure exits with 1.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i past the value it returns. At the end of the arguments it gives null, so the
        // option's own test fails and the chain runs down to return false.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--covered") o.covered = true;
        else if (a == "--blue") o.blue = true;
        else if (a == "--size" && (v = next())) { if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2) return false; }
        else if (a == "--skin" && (v = next())) o.skin = std::atoi(v);
        else if (a == "--style" && (v = next())) o.style = std::atoi(v);
        else if (a == "--moves" && (v = next())) o.moves = std::atoi(v);
        else if (a == "--select" && (v = next())) { if (std::sscanf(v, "%d,%d", &o.selectX, &o.selectY) != 2) return false; }
        else if (a == "--out" && (v = next())) o.out = v;
        else return false;
    }
    return o.width > 0 && o.height > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: pavoro-board-shot [--size WxH] [--skin N] [--style N] [--covered] [--blue] "
                             "[--moves N] [--select X,Y] [--out FILE.png]\n");
        return 2;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SettingData::BoardSkin = o.skin;
    SettingData::PieceStyle = o.style;

    Engine engine;
    SdlBackend window;
    SdlOptions so;
    so.width = o.width;
    so.height = o.height;
    so.capture = true;
    // SDL picks its video driver when it starts, so the setenv has to come before this. Its last
    // argument of 0 keeps a driver already named in the environment.
    if (!window.Open(engine, so)) return 1;
    CameraConfig::Create(engine);
    MsgText::instance = MsgText::Create(engine.Canvas());

    Board* board = Board::Create(engine.World());
    board->Init();

    auto me = std::make_shared<UserData>();
    me->Id = 1;
    me->Color = o.blue ? PieceColor::Blue : PieceColor::Red;
    me->IsReady = true;
    auto opp = std::make_shared<UserData>();
    opp->Id = 2;
    opp->Color = o.blue ? PieceColor::Red : PieceColor::Blue;
    opp->IsReady = true;
    // Me and User1 share one object, so a change made through either shows in both.
    UserData::Me = me;
    RoomData::User1 = me;
    RoomData::User2 = opp;
    RoomData::IsTovik = o.covered;
    // Red starts whichever side the player has; with --blue the opponent makes the first move.
    RoomData::UserTurn = PieceColor::Red;
    std::vector<int32_t> start;
    // Init deals the covered layout, and its nonzero cells become the start list for InitWithData.
    // An ordinary game passes an empty list instead.
    if (o.covered) {
        int seed = 7;
        RoomData::RandomSource = [&seed](int lo, int hi) { seed = seed * 1103515245 + 12345; return lo + ((seed >> 16) & 0x7FFF) % (hi - lo); };
        RoomData::Init();
        for (int32_t w : RoomData::BoardData.Cells)
            if (w) start.push_back(w);
    }
    RoomData::InitWithData(start, {});

    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    };
    const int count = static_cast<int>(sizeof kOpening / sizeof kOpening[0]);
    // With --moves 3 this stops after three moves; a number above 8 plays all eight.
    for (int i = 0; i < count && (o.moves < 0 || i < o.moves); ++i) {
        const auto& m = kOpening[i];
        RoomData::Move(m[0], m[1], m[2], m[3], 0, true);
        // 45 frames of 1/60 s give each move 0.75 s before the next one starts.
        run(45);
    }
    // The board is indexed row first, so --select 4,3 reads BoardData[3][4]. A null entry isn't
    // tapped.
    if (o.selectX >= 0)
        if (Piece* p = board->BoardData[o.selectY][o.selectX]) engine.Tap(p);
    run(40);
    // The window was declared after the engine and so is destroyed before it; the engine must not
    // be left holding a renderer by then.
    engine.SetRenderer(nullptr);
    if (!window.SaveScreenshot(o.out)) return 1;
    std::printf("%s\n", o.out.c_str());
    return 0;
}
