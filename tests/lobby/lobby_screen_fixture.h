#pragma once
// Lobby tests: a scene with the message dialog, a private data folder (the text cache), a clock set
// by hand, queries held until the test answers them, and the fake server's endpoint for the online
// question.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "lobby/lobby_data.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "protocol/c.h"
#include "protocol/handlers/lobby_listener.h"
#include "rules/user_data.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/app_controller.h"
#include "ui/msg_dialog.h"

// The controller, counting the menu's refreshes.
struct CountingApp : AppController {
    int basicInfo = 0;
    void StartSignIn() override {}
    void StartGuestSignIn() override {}
    void StartFBLogin() override {}
    void StartAppleLogin() override {}
    void SwitchToMenu() override {}
    void SwitchToGame(Node*) override {}
    void WaitToDo(float, std::function<void()>) override {}
    void GoToStore() override {}
    void Quit() override {}
    void UpdateBasicInfo() override { ++basicInfo; }
    void OnUpdateHeart(int32_t) override {}
    void OnUpdateElo(bool, int32_t) override {}
};

class LobbyScreenTest : public kit::SceneTest {
protected:
    struct Query {
        std::string text;
        API::Callback answer;
    };

    LobbyScreenTest() {
        static std::atomic<int> counter{0};
        folder = std::filesystem::temp_directory_path() /
                 ("pavoro_lobby_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dataFolder.path = folder.string();
        Platform::Install(&dataFolder);
        Platform::Install(&clock);
        API::SetQueryTransport([this](const std::string& q, API::Callback answer) {
            queries.push_back({q, std::move(answer)});
        });
        AppController::instance = &app;
        MsgDialog::Create(engine().Canvas());
        engine().Frame(1.0 / 60);
    }
    ~LobbyScreenTest() override {
        DestroyScene();
        kit::ResetStaticState();
        std::filesystem::remove_all(folder);
    }

    void SignIn(int32_t id, int32_t friendVersion = 0) {
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Id = id;
        UserData::Me->Name = "Me";
        UserData::Me->FriendVersion = friendVersion;
        UserData::Me->Heart = 10;
    }

    // The queries sent so far, in order.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const Query& q : queries) out.push_back(q.text);
        return out;
    }
    // Answers the oldest query not yet answered; false when none waits.
    bool Answer(const std::string& reply) {
        for (Query& q : queries)
            if (q.answer) {
                API::Callback answer = std::move(q.answer);
                q.answer = nullptr;
                answer(reply);
                return true;
            }
        return false;
    }
    size_t Waiting() const {
        size_t n = 0;
        for (const Query& q : queries) n += q.answer ? 1 : 0;
        return n;
    }

    // The id lists of the online questions sent so far.
    std::vector<std::vector<int32_t>> OnlineQuestions() const {
        std::vector<std::vector<int32_t>> out;
        for (const kit::SentFrame& f : server.Sent()) {
            if (f.Category != C::CategoryLobby || f.Flag != C::FlagLobbyCheckOnline) continue;
            Kesto::RawBytes r = f.Reader();
            std::vector<int32_t> ids(r.GetByte());
            for (int32_t& id : ids) id = r.GetInt();
            out.push_back(ids);
        }
        return out;
    }
    // The server's answer to the online question: these ids online, those offline.
    static CheckOnlineMessage Online(const std::vector<int32_t>& on, const std::vector<int32_t>& off = {}) {
        CheckOnlineMessage m;
        for (int32_t id : on) m.Entries.push_back({id, OnlineStatus::Online});
        for (int32_t id : off) m.Entries.push_back({id, OnlineStatus::Offline});
        return m;
    }

    // Colours as set, whatever a list's fade-in does to their opacity.
    static Color Opaque(Color c) { return c.WithAlpha(1); }

    bool MessageShown(const std::string& text) {
        return MsgDialog::instance && MsgDialog::instance->ActiveInHierarchy() &&
               MsgDialog::instance->content->Text() == text;
    }
    void CloseMessage() {
        if (MsgDialog::instance) MsgDialog::instance->OnYes();
    }

    std::filesystem::path folder;
    FakeDataFolder dataFolder;
    FakeClock clock;
    kit::FakeServer server;
    CountingApp app;
    std::vector<Query> queries;
};

// `n` players as a leaderboard answers them, best first, ids from 100.
inline std::string BoardOf(int n) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        a.push_back({{"id", 100 + i},
                     {"userName", "player" + std::to_string(i)},
                     {"avatar", "0"},
                     {"locale", "vn"},
                     {"elo", 2000 - i},
                     {"eloDark", 1500 - i},
                     {"win", 300 - i}});
    return a.dump();
}
