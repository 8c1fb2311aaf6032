/*
 * Builds the scene the profile tests run on and replaces everything the dialogs reach outside it.
 * A query goes through one scripted transport: it is recorded in queries, then answered at once
 * from replies or kept in pending until the test answers it. Calls from the dialogs to the rest of
 * the game end in LinksProbe, which logs them as text. SetUp must install the platform fakes and
 * the transport before the dialogs are created, and TearDown takes the scene down before the state
 * it used.
 */
#pragma once
// The profile and avatar dialogs on a scene with the message dialog, the loading overlay, a fake
// game server for the auth messages, scripted query replies and a private cache folder.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/avatar_dialog.h"
#include "account/player_info_dialog.h"
#include "account/profile_links.h"
#include "api/api.h"
#include "core/setting_data.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "rules/user_data.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/common_utils.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

// Tests set the public fields to choose the answers and compare calls, as a whole or by its last
// entry, to see what was asked for and in which order.
struct LinksProbe : ProfileLinks {
    std::vector<int32_t> followed;
    size_t following = 0;
    std::vector<std::string> calls;
    bool provider = false;
    std::string providerId;
    bool IsFollowed(int32_t id) override {
        for (int32_t f : followed)
            if (f == id) return true;
        return false;
    }
    size_t FollowingCount() override { return following; }
    // Recording the id as well makes IsFollowed true from now on, so a profile reloaded after a
    // follow sees the new state as it would in the game.
    void OnFollowed(int32_t id, const std::string& name, const std::string& locale, const std::string& avatar) override {
        calls.push_back("followed " + std::to_string(id) + " " + name + " " + locale + " " + avatar);
        followed.push_back(id);
    }
    void ShowMatchHistory(int32_t id, const std::string& name) override {
        calls.push_back("history " + std::to_string(id) + " " + name);
    }
    void UpdateBasicInfo() override { calls.push_back("menu"); }
    void ShowRegister() override {
        calls.push_back("register");
        // As the account dialog does: it opens in front of what is on screen.
        if (registerDialog) {
            registerDialog->SetActive(true);
            registerDialog->SetAsLastSibling();
        }
    }
    // Optional and not owned; it is a scene node that a test adds when the stacking order matters.
    // While null, ShowRegister only logs.
    Node* registerDialog = nullptr;
    bool ProviderLoggedIn() override { return provider; }
    std::string ProviderUserId() override { return providerId; }
};

class ProfileTest : public kit::SceneTest {
protected:
    void SetUp() override {
        // The process id keeps parallel test runs apart and the counter keeps the tests within one
        // run apart, so no test finds another's cached profile.
        static std::atomic<int> counter{0};
        folder = std::filesystem::temp_directory_path() /
                 ("pavoro_profile_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dataFolder.path = folder.string();
        Platform::Install(&dataFolder);
        Platform::Install(&prefs);
        server = std::make_unique<kit::FakeServer>();
        // A reply found in the map is delivered before the query call returns. A test that needs a
        // late or reordered answer therefore leaves the query out of replies and calls the stored
        // callback itself.
        API::SetQueryTransport([this](const std::string& query, API::Callback answer) {
            queries.push_back(query);
            auto it = replies.find(query);
            if (it != replies.end()) answer(it->second);
            else pending.emplace_back(query, std::move(answer));
        });
        MsgDialog::Create(engine().Canvas());
        LoadingPanel::Create(engine().Canvas());
        // Twenty names, so that an avatar number can be read off the sprite: -5 in a reply gives
        // "avatars/5".
        for (int i = 0; i < 20; ++i) CommonUtils::Avatars.push_back("avatars/" + std::to_string(i));
        profile = PlayerInfoDialog::Create(engine().Canvas());
        avatars = AvatarDialog::Create(engine().Canvas(), profile);
        ProfileLinks::instance = &links;
        SettingData::SavedSignInMethod = SignInMethod::Account;
        auto me = std::make_shared<UserData>();
        me->Id = 7;
        me->Name = "Seven";
        // Differs from the -5 in Profile on purpose of comparison: the sprite tells whether the
        // picture came from the signed-in player or from the reply.
        me->Avatar = -2;
        UserData::Me = me;
    }
    // The links pointer is cleared first because it points into this fixture. The scene goes next,
    // while the server and the static state still exist, and the folder is removed last.
    void TearDown() override {
        ProfileLinks::instance = nullptr;
        DestroyScene();
        server.reset();
        kit::ResetStaticState();
        std::filesystem::remove_all(folder);
    }

    // A profile reply as the server writes it.
    static std::string Profile(int id, const std::string& extra = "", int win = 3, int lose = 2, int draw = 1) {
        // The avatar is a quoted number while the counts are plain ones. Extra is pasted in before
        // the closing brace, so it must be empty or start with a comma.
        return "{\"id\":" + std::to_string(id) + ",\"userName\":\"Player" + std::to_string(id) +
               "\",\"avatar\":\"-5\",\"locale\":\"vn\",\"heart\":1200,\"elo\":1500,\"eloDark\":1400,\"win\":" +
               std::to_string(win) + ",\"lose\":" + std::to_string(lose) + ",\"draw\":" + std::to_string(draw) +
               ",\"follower\":4,\"following\":5" + extra + "}";
    }
    static std::string Own(const std::string& details = ",\"email\":\"a@b.cd\",\"birthday\":\"01-02-2000\",\"gender\":1,\"hasChangedName\":0") {
        return Profile(7, details);
    }
    // A closed dialog reads as "", so an empty result means that no message is on screen, whatever
    // text was shown last.
    std::string MsgText() const { return MsgDialog::instance->ActiveSelf() ? MsgDialog::instance->content->Text() : ""; }
    void CloseMsg() {
        if (MsgDialog::instance->ActiveSelf()) MsgDialog::instance->OnYes();
    }
    int Sent(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 can match only at the start, which makes it a prefix test; the
        // resulting bool adds 0 or 1.
        for (const std::string& q : queries) n += q.rfind(prefix, 0) == 0;
        return n;
    }

    std::filesystem::path folder;
    FakeDataFolder dataFolder;
    FakePreferences prefs;
    std::unique_ptr<kit::FakeServer> server;
    std::vector<std::string> queries;
    std::map<std::string, std::string> replies;
    // Queries without a scripted reply, oldest first, each with the callback that will deliver its
    // answer.
    std::vector<std::pair<std::string, API::Callback>> pending;
    LinksProbe links;
    PlayerInfoDialog* profile = nullptr;
    AvatarDialog* avatars = nullptr;
};
