#pragma once
// A game scene for in-process tests: the board, the game screen, the shared dialogs, a fake
// server and the table's listener, with a controller that shows and hides the game screen.
#include <memory>
#include <optional>
#include <string>

#include "game/board.h"
#include "game/game_listener.h"
#include "game/game_ui.h"
#include "rules/room_data.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/app_controller.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/msg_text.h"

namespace gametest {

class FakeController : public AppController {
public:
    GameUI* ui = nullptr;
    int toGame = 0, toMenu = 0, basicInfo = 0;
    std::vector<int32_t> hearts;                   // every OnUpdateHeart, in order
    std::vector<std::pair<bool, int32_t>> ratings;  // every OnUpdateElo
    void StartSignIn() override {}
    void StartGuestSignIn() override {}
    void StartFBLogin() override {}
    void StartAppleLogin() override {}
    void SwitchToMenu() override {
        ++toMenu;
        ui->SetActive(false);
    }
    void SwitchToGame(Node*) override {
        ++toGame;
        ui->SetActive(true);
    }
    void WaitToDo(float, std::function<void()>) override {}
    void GoToStore() override {}
    void Quit() override {}
    void UpdateBasicInfo() override { ++basicInfo; }
    void OnUpdateHeart(int32_t newHeart) override { hearts.push_back(newHeart); }
    void OnUpdateElo(bool isDark, int32_t newElo) override { ratings.emplace_back(isDark, newElo); }
};

inline UserData Seat(int32_t id, const std::string& name, PieceColor color, bool ready = false) {
    UserData u;
    u.Id = id;
    u.Name = name;
    u.Color = color;
    u.IsReady = ready;
    u.Seconds = 900;
    return u;
}

class GameTableTest : public kit::SceneTest {
public:
    void SetUp() override {
        Node* canvas = engine().Canvas();
        board = Board::Create(engine().World());
        board->Init();
        ui = GameUI::Create(canvas, board);
        MsgText::Create(canvas);
        MsgDialog::Create(canvas);
        LoadingPanel::Create(canvas);
        controller.ui = ui;
        AppController::instance = &controller;
    }
    // Signs in as player `id` with some hearts and ratings.
    void SignIn(int32_t id, int32_t hearts = 5) {
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Id = id;
        UserData::Me->Name = "Me" + std::to_string(id);
        UserData::Me->Heart = hearts;
        UserData::Me->Elo = 1200;
        UserData::Me->EloDark = 1300;
    }
    // The client is put at a table.
    void Enter(std::optional<UserData> a, std::optional<UserData> b, std::vector<int32_t> moves = {},
               PieceColor toMove = PieceColor::Red, bool covered = false, uint8_t viewers = 0) {
        MatchMessage m;
        m.User1 = std::move(a);
        m.User2 = std::move(b);
        m.IsTovik = covered;
        if (covered) m.StartPos = CoveredStart();
        m.Moves = std::move(moves);
        m.ColorToMove = toMove;
        m.ViewerCount = viewers;
        listener.OnMatch(m);
    }
    // Both seats of a two-player table, 1 red and 2 blue, ready: a game runs.
    void Playing(int32_t me = 1) {
        SignIn(me);
        Enter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue));
        listener.OnReady({ReadyResult::Accepted, 1});
        listener.OnReady({ReadyResult::Accepted, 2});
    }
    static std::vector<int32_t> CoveredStart() {
        std::vector<int32_t> words;
        const Position p = StartPosition(true, true);
        for (int32_t w : p.Cells)
            if (w != 0) words.push_back(w);
        return words;
    }
    std::string Message() const { return MsgDialog::instance->ActiveSelf() ? MsgDialog::instance->content->Text() : ""; }
    // Finishes every glide.
    void Settle() { RunSeconds(1.5); }

    kit::FakeServer server;
    GameListener listener;
    FakeController controller;
    Board* board = nullptr;
    GameUI* ui = nullptr;
};

}  // namespace gametest
