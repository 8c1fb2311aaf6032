/*
 * Gives a lobby test a scene in which queries are answered at once from `replies` and screen
 * switches are only counted. SetUp reaches the code under test through static pointers and hooks
 * that refer to the fixture's own members, so these must stay alive while the scene uses them. A
 * subclass calls LobbyTest::SetUp first, then creates the dialog or menu it tests on the same
 * canvas. TearDown takes the controller and the server away before the data folder is deleted.
 */
#pragma once
// A scene with the shared dialogs, a fake controller, queries answered from a table the test
// fills, and a fake game server that keeps what the client sent.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "lobby/game_type_art.h"
#include "lobby/invite_dialog.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/app_controller.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace lobbytest {

// Counts the two screen switches and ignores the other requests. WaitToDo drops its callback, so
// work put off through it does not run in these tests.
class FakeController : public AppController {
public:
    void StartSignIn() override {}
    void StartGuestSignIn() override {}
    void StartFBLogin() override {}
    void StartAppleLogin() override {}
    void SwitchToMenu() override { ++toMenu; }
    void SwitchToGame(Node* lastShowObject) override {
        ++toGame;
        lastShown = lastShowObject;
    }
    void WaitToDo(float, std::function<void()>) override {}
    void GoToStore() override {}
    void Quit() override {}
    void UpdateBasicInfo() override {}
    void OnUpdateHeart(int32_t) override {}
    void OnUpdateElo(bool, int32_t) override {}
    int toMenu = 0, toGame = 0;
    Node* lastShown = nullptr;
};

class LobbyTest : public kit::SceneTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dataFolder.path);
        Platform::Install(&dataFolder);  // a cache of its own
        // The answer comes inside the call that asks, so `replies` must be filled before the
        // action that triggers the query. The key is the whole query text, and a query without an
        // entry is answered with an empty string.
        API::SetQueryTransport([this](const std::string& query, API::Callback answer) {
            queries.push_back(query);
            auto it = replies.find(query);
            answer(it == replies.end() ? "" : it->second);
        });
        AppController::instance = &controller;
        Node* canvas = engine().Canvas();
        MsgDialog::Create(canvas);
        LoadingPanel::Create(canvas);
        InviteDialog::GameTypeSprites = GameTypeArt::RegisterSprites();
    }
    void TearDown() override {
        AppController::instance = nullptr;
        server.reset();
        std::filesystem::remove_all(dataFolder.path);
    }
    // `count` match rows of ids first, first + 1, ...
    static std::string Matches(int count, int first = 1, int gameType = 0) {
        // Ids and names move together: Matches(2, 5) gives ids 5 and 6, played by Red5 against
        // Black5 and Red6 against Black6. The view counts repeat 0, 1, 2, 3.
        nlohmann::json arr = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            arr.push_back({{"id", first + i},
                           {"gameType", gameType},
                           {"viewCount", i % 4},
                           {"username1", "Red" + std::to_string(first + i)},
                           {"username2", "Black" + std::to_string(first + i)},
                           {"locale1", "VN"},
                           {"locale2", "JP"},
                           {"avatar1", "-1"},
                           {"avatar2", "-2"}});
        return arr.dump();
    }
    // A null node counts as not showing, so a panel that was not created can be passed in.
    bool Showing(const Node* n) const { return n && n->ActiveInHierarchy(); }

    // The process id keeps test programs running side by side apart, and the counter does the same
    // for fixtures within one process: process 412 gets pavoro-lobby-412-1, then
    // pavoro-lobby-412-2.
    FakeDataFolder dataFolder{(std::filesystem::temp_directory_path() /
                               ("pavoro-lobby-" + std::to_string(::getpid()) + "-" + std::to_string(++sFolders)))
                                  .string()};
    static inline int sFolders = 0;
    std::map<std::string, std::string> replies;
    std::vector<std::string> queries;
    FakeController controller;
    std::unique_ptr<kit::FakeServer> server = std::make_unique<kit::FakeServer>();
};

}  // namespace lobbytest
