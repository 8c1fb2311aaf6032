// pavoro-game-shot [--size WxH] [--skin N] [--style N] [--covered] [--result win|lose|draw|ready]
//                  [--review] [--out FILE.png]
// Seats the signed-in player (Red) against an opponent, plays a few moves with a chat line and an
// emoji, optionally ends the game (or stops before the ready), and writes the frame. With --review
// it replays a finished match instead, with a sample of the bot's judgement, at its blunder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "app/pavoro_app.h"
#include "core/setting_data.h"
#include "game/bottom_reviewing.h"
#include "game/game_listener.h"
#include "game/game_ui.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_backend.h"
#include "rules/room_data.h"
#include "ui/msg_dialog.h"
#include "ui/msg_text.h"

namespace {

// Both seats get the same 900 seconds, so the clocks start level.
UserData Seat(int32_t id, const std::string& name, PieceColor color, const std::string& locale) {
    UserData u;
    u.Id = id;
    u.Name = name;
    u.Color = color;
    u.Seconds = 900;
    u.Locale = locale;
    return u;
}

// Packs a move into one integer, a byte for each coordinate with fx lowest: M(8, 0, 8, 1) is
// 0x01080008. Coordinates have to fit their byte, or they would spill into the next one.
int32_t M(int fx, int fy, int tx, int ty) { return fx | fy << 8 | tx << 16 | ty << 24; }

// A short match whose Red leaves its horse to a cannon, then hangs its chariot; the judgement is
// what the server's bot answered for it, written out, so that the picture needs no server.
template <class Run>
void ShowReview(Run run) {
    MatchRecord r;
    r.Id = 9;
    // Id 1 is also the id main gives to UserData::Me before calling this, so the signed-in player
    // sits on the Red side, and the winner's id of 2 is the opponent's.
    r.Seat1 = {1, "Lin Wei", "cn", 0, PieceColor::Red};
    r.Seat2 = {2, "Nguyen Thanh", "vn", 0, PieceColor::Blue};
    r.UserWinId = 2;
    r.Moves = {M(8, 0, 8, 1), M(0, 6, 0, 5), M(8, 1, 7, 1), M(7, 7, 7, 1)};
    // One score more than there are moves: entry i stands before move i and entry i + 1 after it.
    const int scores[] = {14, -347, 19, -879, -879};
    const int32_t best[] = {0x02020207, 0x00070707, 0x02060207, 0x01070707};
    nlohmann::json moves = nlohmann::json::array();
    for (size_t i = 0; i < r.Moves.size(); ++i) {
        const int red = i % 2 == 0 ? 1 : -1;
        // Scores count in Red's favour, so a fall costs Red and a rise costs Blue; a move that
        // gains is held at 0. Move 0 loses 14 + 347 = 361 and move 1 loses 19 + 347 = 366, both
        // mark 1. Move 2 loses 19 + 879 = 898, mark 2, and move 3 loses nothing.
        const int loss = std::max(0, red * (scores[i] - scores[i + 1]));
        moves.push_back({{"before", scores[i]}, {"after", scores[i + 1]}, {"loss", loss}, {"best", best[i]},
                         {"mark", loss >= 400 ? 2 : loss >= 150 ? 1 : 0}});
    }
    const std::string reply =
        nlohmann::json{{"id", r.Id}, {"done", true}, {"total", r.Moves.size()}, {"moves", moves}}.dump();
    // Answers any query at once with the same reply. It is installed before LoadReview so that a
    // query made while loading already finds it, and it holds its own copy of the text, which
    // outlasts this function.
    API::SetQueryTransport([reply](const std::string&, API::Callback answer) { answer(reply); });
    RoomData::LoadReview(r);
    GameUI::instance->SetActive(true);
    run(0.5);
    // Index 2 is the entry that lost 898, the only one with mark 2.
    if (BottomReviewing::instance) BottomReviewing::instance->GoTo(2);
    run(1.5);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 450, height = 800;
    std::string result, out = "game.png";
    bool covered = false, review = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Only looks ahead; an option that takes the value also steps i. With --size that happens
        // only when both numbers were read, so "--size 450" ends at the usage message.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--covered") covered = true;
        else if (a == "--review") review = true;
        else if (a == "--size" && v && std::sscanf(v, "%dx%d", &width, &height) == 2) ++i;
        else if (a == "--skin" && v) SettingData::BoardSkin = std::atoi(argv[++i]);
        else if (a == "--style" && v) SettingData::PieceStyle = std::atoi(argv[++i]);
        else if (a == "--result" && v) result = argv[++i];
        else if (a == "--out" && v) out = argv[++i];
        else {
            std::fprintf(stderr, "usage: pavoro-game-shot [--size WxH] [--skin N] [--style N] [--covered] "
                                 "[--result win|lose|draw|ready] [--review] [--out FILE.png]\n");
            return 2;
        }
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine engine;
    SdlBackend window;
    SdlOptions so;
    so.width = width;
    so.height = height;
    so.capture = true;
    if (!window.Open(engine, so)) return 1;
    PavoroApp::BuildScene(engine);
    MsgText::Create(engine.Canvas());
    // The menu's parts stay behind the game screen (the controller hides them in the client).
    for (const char* menu : {"Title", "Subtitle", "MatchButtons"})
        if (Node* n = engine.Canvas()->Find(menu)) n->SetActive(false);
    MsgDialog::Create(engine.Canvas());
    auto run = [&](double seconds) {
        // Turns seconds into fixed steps, so the picture doesn't depend on the speed of the
        // machine: 0.5 gives 30 frames.
        for (int i = 0; i < seconds * 60; ++i) engine.Frame(1.0 / 60);
    };

    UserData::Me = std::make_shared<UserData>();
    UserData::Me->Id = 1;
    UserData::Me->Name = "Lin Wei";
    UserData::Me->Elo = 1248;
    UserData::Me->EloDark = 1190;
    UserData::Me->Heart = 5;
    // The review needs Me but no live match, so it leaves before the listener is set up.
    if (review) {
        ShowReview(run);
        engine.SetRenderer(nullptr);
        if (!window.SaveScreenshot(out)) return 1;
        std::printf("%s\n", out.c_str());
        return 0;
    }
    // The match is driven by calling the listener's handlers directly, in the order a game goes
    // through: match, both ready, turns, then an ending.
    GameListener listener;
    MatchMessage m;
    m.User1 = Seat(1, "Lin Wei", PieceColor::Red, "cn");
    m.User2 = Seat(2, "Nguyen Thanh", PieceColor::Blue, "vn");
    m.IsTovik = covered;
    if (covered) {
        // Set before Init, so that the deal is made with the covered flag in place. The nonzero
        // cells then travel in the match message and go to InitWithData below.
        RoomData::IsTovik = true;
        RoomData::Init();
        for (int32_t w : RoomData::BoardData.Cells)
            if (w) m.StartPos.push_back(w);
    }
    m.ViewerCount = 3;
    listener.OnMatch(m);
    GameUI::instance->SetActive(true);
    RoomData::InitWithData(m.StartPos, {});
    if (result != "ready") {
        // Both seats have to accept, the player as 1 and the opponent as 2. "ready" skips this and
        // so shows the table still waiting.
        listener.OnReady({ReadyResult::Accepted, 1});
        listener.OnReady({ReadyResult::Accepted, 2});
        run(1.2);
        // Red and Blue take turns, and the order matters: the last move runs down column 1 from
        // (1, 7) to (1, 0), which the first and third moves have cleared.
        const int moves[][4] = {{1, 2, 4, 2}, {7, 9, 6, 7}, {1, 0, 2, 2}, {1, 7, 1, 0}};
        for (const auto& mv : moves) {
            listener.OnTurn({mv[0], mv[1], mv[2], mv[3], false, 0, 0});
            run(0.6);
        }
        listener.OnChat({2, ChatType::Text, 0, "Nice opening!"});
        listener.OnChat({1, ChatType::Emoji, 3, ""});
        run(1.0);
    } else {
        run(1.5);
    }
    // Four moves have been played, so Red is next. A win ends on Red's move; a loss needs one more
    // Red move before Blue can make the last one. Without a known result the game stays in
    // progress.
    if (result == "win" || result == "lose") {
        if (result == "win") {
            listener.OnTurn({4, 3, 4, 4, true, 1264, 1180});
        } else {
            listener.OnTurn({4, 3, 4, 4, false, 0, 0});
            run(0.6);
            // The player's new rating is 16 below the one set on Me: 1190 - 16 = 1174 for EloDark
            // in a covered game, 1248 - 16 = 1232 for Elo otherwise.
            listener.OnTurn({4, 6, 4, 5, true, covered ? 1174 : 1232, 1212});
        }
        run(1.2);
    } else if (result == "draw") {
        listener.OnDrawResponse({RequestAnswer::Accepted, 2});
        run(1.2);
    }
    // Detached while both still exist, because the window, declared later, is destroyed before the
    // engine.
    engine.SetRenderer(nullptr);
    if (!window.SaveScreenshot(out)) return 1;
    std::printf("%s\n", out.c_str());
    return 0;
}
