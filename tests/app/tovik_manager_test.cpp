// The application controller in process: its scene, the saved sign-in methods (with a fake identity
// provider behind the bridges), the connection's overlay and retry, the rating prompt and the back
// key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "account/apple_manager.h"
#include "account/fb_manager.h"
#include "account/link_account_dialog.h"
#include "account/login_method_field.h"
#include "api/api.h"
#include "app/tovik_manager.h"
#include "core/setting_data.h"
#include "lobby/menu_ui.h"
#include "platform/audio/fake_audio.h"
#include "platform/fakes.h"
#include "protocol/c.h"
#include "rules/user_data.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/audio_manager.h"
#include "ui/base_dialog.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/processing_dialog.h"

namespace {

// Both providers as a test scripts them; every answer waits until the test gives it.
class FakeProviders : public IAppleSignInProvider, public IFacebookProvider {
public:
    void SignIn(std::function<void(const AppleUserRecord&)> done) override {
        ++appleCalls;
        appleDone = std::move(done);
    }
    bool Ready() const override { return ready; }
    bool LoggedIn() const override { return !fbUser.empty(); }
    void LogIn(const std::vector<std::string>& permissions, std::function<void(const std::string&)> done) override {
        askedPermissions = permissions;
        fbDone = std::move(done);
    }
    void GetMe(std::function<void(const std::optional<std::map<std::string, std::string>>&)> done) override {
        meDone = std::move(done);
    }
    void LogOut() override { fbUser.clear(); }

    int appleCalls = 0;
    bool ready = true;
    std::string fbUser;
    std::vector<std::string> askedPermissions;
    std::function<void(const AppleUserRecord&)> appleDone;
    std::function<void(const std::string&)> fbDone;
    std::function<void(const std::optional<std::map<std::string, std::string>>&)> meDone;
};

class ControllerTest : public kit::SceneTest {
protected:
    void SetUp() override {
        Platform::Install(&prefs);
        Platform::Install(&random);
        Platform::Install(&urls);
        std::filesystem::create_directories(dataFolder.path);
        Platform::Install(&dataFolder);  // a cache of its own: each test asks for the country code
        API::SetQueryTransport([this](const std::string& query, API::Callback answer) {
            queries.push_back(query);
            answer("VN");
        });
        Node* canvas = engine().Canvas();
        MsgDialog::Create(canvas);
        ProcessingDialog::Create(canvas);
        LoadingPanel::Create(canvas);
        audio = canvas->AddChild<AudioManager>("AudioManager");
        audio->LoadSources(audioDevice, "sounds");
        TovikManager::Settings settings;
        settings.AndroidUrl = "https://store.test/pavoro";
        settings.SupportEmail = "help@pavoro.test";
        controller = TovikManager::Create(engine(), settings);
        engine().Frame(1.0 / 60);
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(dataFolder.path);
    }

    // The saved method's sign-in after a connection opens; the frames it sent.
    std::vector<kit::SentFrame> SignInWith(SignInMethod method) {
        SettingData::SavedSignInMethod = method;
        server->ClearSent();
        controller->OnConnection(true);
        engine().Frame(1.0 / 60);
        return server->Sent();
    }
    int Clicks() const { return audioDevice.effects.empty() ? 0 : audioDevice.effects[0]->playCount; }
    bool Showing(const Node* n) const { return n && n->ActiveInHierarchy(); }
    static std::vector<std::string> Strings(const kit::SentFrame& f, int skipBytes, int count) {
        Kesto::RawBytes r = f.Reader();
        for (int i = 0; i < skipBytes; ++i) r.GetByte();
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(r.GetString());
        return out;
    }

    FakePreferences prefs;
    FakeRandom random;
    FakeUrlOpener urls;
    FakeDataFolder dataFolder{(std::filesystem::temp_directory_path() /
                               ("pavoro-controller-" + std::to_string(::getpid()) + "-" + std::to_string(++sFolders)))
                                  .string()};
    static inline int sFolders = 0;
    FakeAudioDevice audioDevice;
    std::unique_ptr<kit::FakeServer> server = std::make_unique<kit::FakeServer>();
    std::vector<std::string> queries;
    AudioManager* audio = nullptr;
    TovikManager* controller = nullptr;
};

TEST_F(ControllerTest, EveryScreenItReferencesIsInTheSceneAndTheLaterOnesWaitHidden) {
    for (const char* name : {"GameUi", "FriendDialog", "MatchHistoryDialog", "GoodMatchDialog", "RankingDialog",
                             "PlayerInfoDialog", "AvatarDialog", "InviteDialog", "GiftDialog", "PurchaseHeartDialog",
                             "OptionDialog", "RuleDialog", "RateDialog", "TermDialog", "PoliciDialog", "AboutDialog",
                             "LoginDialog", "LinkAccountDialog"}) {
        Node* n = Find(std::string("Canvas/") + name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_FALSE(n->ActiveSelf()) << name;
    }
    EXPECT_NE(Find("World/GameBoard"), nullptr);
    EXPECT_TRUE(Showing(Find("Canvas/MenuUI")));
    // Before any connection: the menu under the connecting overlay.
    EXPECT_TRUE(Showing(controller->ConnectPanel));
    EXPECT_EQ(AppController::instance, controller);
    EXPECT_EQ(LinkAccountDialog::Refs().Unbound(*controller->LoginDialog), std::vector<std::string>{});
    EXPECT_EQ(LinkAccountDialog::Refs().Unbound(*controller->LinkAccountDialog), std::vector<std::string>{});
    EXPECT_EQ(MenuUI::Refs().Unbound(*controller->MenuUi), std::vector<std::string>{});
    EXPECT_EQ(controller->LoginDialog->Langs.size(), SettingData::Lang.size());
    EXPECT_TRUE(controller->LinkAccountDialog->InGame);
    EXPECT_FALSE(controller->LoginDialog->InGame);
}

TEST_F(ControllerTest, FirstStartShowsTheSignInDialogWithNoOverlayLeft) {
    const auto sent = SignInWith(SignInMethod::NotSet);
    EXPECT_FALSE(Showing(controller->ConnectPanel));
    EXPECT_TRUE(Showing(controller->LoginDialog));
    EXPECT_TRUE(Showing(controller->LoginDialog->SignInField));
    EXPECT_FALSE(Showing(controller->LoginDialog->RegisterField));
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_TRUE(sent.empty());
    // The country code was asked for once; the next connection finds it cached or asks again.
    EXPECT_EQ(queries, std::vector<std::string>{"getLocationCode"});
    EXPECT_TRUE(Tap("Canvas/LoginDialog/Panel/SignInField/Account"));
}

TEST_F(ControllerTest, SavedGuestSignsInAsPlayerAndFiveDigitsWithoutTheDialog) {
    random.script = {4242};  // clamped into 10000..99998
    auto sent = SignInWith(SignInMethod::Guest);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Category, C::CategoryAuth);
    EXPECT_EQ(sent[0].Flag, C::FlagAuthSignIn);
    EXPECT_TRUE(sent[0].Encrypted);
    EXPECT_EQ(sent[0].Payload[0], 0);  // guest
    EXPECT_EQ(Strings(sent[0], 10, 3), (std::vector<std::string>{"test-device-0001", "Player10000", "VN"}));
    EXPECT_FALSE(Showing(controller->LoginDialog));
    EXPECT_TRUE(LoadingPanel::IsShowing());

    random.script = {99999};
    sent = SignInWith(SignInMethod::Guest);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Strings(sent[0], 10, 2)[1], "Player99998");
}

TEST_F(ControllerTest, SavedAccountShowsTheDialogUnderTheOverlayAndSignsIn) {
    SettingData::SavedAccount = "alice";
    SettingData::SavedPassword = "s3cret";
    const auto sent = SignInWith(SignInMethod::Account);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Payload[0], 1);  // account
    EXPECT_EQ(Strings(sent[0], 10, 3), (std::vector<std::string>{"alice", "s3cret", "VN"}));
    EXPECT_TRUE(Showing(controller->LoginDialog));
    // The dialog stays behind the overlay, which takes the touches.
    EXPECT_TRUE(LoadingPanel::IsShowing());
    EXPECT_FALSE(Tap("Canvas/LoginDialog/Panel/SignInField/Account"));
}

TEST_F(ControllerTest, SavedFacebookWithoutAProviderEndsInFailedToSignIn) {
    const auto sent = SignInWith(SignInMethod::Facebook);
    RunSeconds(0.1);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Showing(controller->LoginDialog));
    EXPECT_FALSE(LoadingPanel::IsShowing());
    ASSERT_TRUE(Showing(MsgDialog::instance));
    EXPECT_EQ(MsgDialog::instance->content->Text(), "Failed to sign in!");
    EXPECT_FALSE(controller->Facebook->IsLoggedIn());
}

TEST_F(ControllerTest, FacebookProviderPathWaitsForTheSdkThenSendsIdAndName) {
    FakeProviders providers;
    providers.ready = false;
    controller->Facebook->Provider = &providers;
    SignInWith(SignInMethod::Facebook);
    RunSeconds(0.2);
    EXPECT_FALSE(providers.fbDone) << "asked before the SDK was ready";
    providers.ready = true;
    RunSeconds(0.05);
    ASSERT_TRUE(providers.fbDone);
    EXPECT_EQ(providers.askedPermissions, std::vector<std::string>{"public_profile"});
    providers.fbUser = "1029384756";
    providers.fbDone("1029384756");
    ASSERT_TRUE(providers.meDone);
    EXPECT_EQ(controller->Facebook->GetUserId(), "1029384756");
    providers.meDone(std::map<std::string, std::string>{{"name", "Ann Lee"}});
    const auto sent = server->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Payload[0], 2);  // Facebook
    EXPECT_EQ(Strings(sent[0], 10, 4), (std::vector<std::string>{"test-device-0001", "1029384756", "Ann Lee", "VN"}));
}

TEST_F(ControllerTest, FacebookCancelledOrWithoutProfileTakesTheOverlayAway) {
    FakeProviders providers;
    controller->Facebook->Provider = &providers;
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "no profile");
        MsgDialog::instance->SetActive(false);
        controller->StartFBLogin();
        EXPECT_TRUE(LoadingPanel::IsShowing());
        if (cancel) {
            providers.fbDone("");
        } else {
            providers.fbUser = "77";
            providers.fbDone("77");
            providers.meDone(std::nullopt);
        }
        EXPECT_FALSE(LoadingPanel::IsShowing());
        EXPECT_EQ(MsgDialog::instance->content->Text(), "Failed to sign in!");
        EXPECT_TRUE(server->Sent().empty());
    }
}

TEST_F(ControllerTest, AppleSignInStoresTheIdAndTheSecondOneSkipsTheProvider) {
    FakeProviders providers;
    controller->Apple->SignInWithApple = &providers;
    SignInWith(SignInMethod::Apple);
    ASSERT_EQ(providers.appleCalls, 1);
    EXPECT_TRUE(Showing(controller->LoginDialog));
    AppleUserRecord user;
    user.userId = "001234.abcd";  // no name, no e-mail
    providers.appleDone(user);
    EXPECT_EQ(SettingData::SavedAccount, "001234.abcd");
    auto sent = server->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Payload[0], 3);  // Apple
    EXPECT_EQ(Strings(sent[0], 10, 5), (std::vector<std::string>{"test-device-0001", "001234.abcd", "", "", "VN"}));

    sent = SignInWith(SignInMethod::Apple);
    EXPECT_EQ(providers.appleCalls, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Strings(sent[0], 10, 5)[1], "001234.abcd");

    SettingData::SavedAccount.clear();
    controller->StartAppleLogin();
    providers.appleDone(AppleUserRecord{});  // cancelled
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_EQ(MsgDialog::instance->content->Text(), "Failed to sign in!");
}

TEST_F(ControllerTest, DesktopHasNoAppleButtonAndAShorterPanel) {
    controller->LoginDialog->ShowLogin();
    engine().Frame(1.0 / 60);
    LoginMethodField* methods = controller->LoginDialog->LoginMethods;
    EXPECT_FALSE(methods->AppleLoginButton->ActiveSelf());
    EXPECT_TRUE(Showing(methods->Find("Field/FacebookButton")));
    EXPECT_FLOAT_EQ(methods->Field->SizeDelta().y, 2 * LoginMethodField::AppleRowHeight - 10 - 90);
    EXPECT_FLOAT_EQ(methods->Bg->SizeDelta().y, 1110 - 90);
    // Only once: reopening shortens nothing more.
    controller->LoginDialog->SetActive(false);
    controller->LoginDialog->ShowLogin();
    EXPECT_FLOAT_EQ(methods->Bg->SizeDelta().y, 1110 - 90);
}

TEST_F(ControllerTest, LosingTheConnectionShowsTheMenuUnderTheOverlayAndRetriesEveryFiveSeconds) {
    controller->OnConnection(true);
    const size_t before = server->Connections().Log->Urls.size();
    server->Disconnect();
    engine().Frame(1.0 / 60);
    EXPECT_FALSE(controller->IsConnected);
    EXPECT_TRUE(Showing(controller->ConnectPanel));
    EXPECT_TRUE(Showing(controller->MenuUi));
    RunSeconds(4.9);
    EXPECT_EQ(server->Connections().Log->Urls.size(), before);
    RunSeconds(0.2);
    EXPECT_EQ(server->Connections().Log->Urls.size(), before + 1);
    // The attempt fails: another close, another five seconds.
    server->Connections().Latest->Ev.OnClose("refused");
    server->EndPoint().Update();
    RunSeconds(5.1);
    EXPECT_EQ(server->Connections().Log->Urls.size(), before + 2);
}

struct RatingCase {
    int neverRating, countBefore;
    int countAfter;
    bool prompt;
};

class RatingPrompt : public ControllerTest, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(RatingPrompt, CountsThreeReturnsThenAsksOnEveryLaterOne) {
    const RatingCase c = GetParam();
    prefs.SetInt(TovikManager::NeverRatingKey, c.neverRating);
    if (c.countBefore >= 0) prefs.SetInt(TovikManager::RateCareTimeKey, c.countBefore);
    const int saves = prefs.saveCount;
    controller->SwitchToMenu();
    EXPECT_EQ(prefs.GetInt(TovikManager::RateCareTimeKey, -1), c.countAfter);
    EXPECT_EQ(Showing(controller->RateDialog), c.prompt);
    EXPECT_EQ(prefs.saveCount - saves, c.countAfter != c.countBefore ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RatingPrompt,
                         ::testing::Values(RatingCase{0, -1, 1, false}, RatingCase{0, 0, 1, false},
                                           RatingCase{0, 2, 3, false}, RatingCase{0, 3, 3, true},
                                           RatingCase{0, 9, 9, true}, RatingCase{1, 5, 5, false},
                                           RatingCase{1, -1, -1, false}));

TEST_F(ControllerTest, GameScreenAndBackReopenTheDialogItWasEnteredFrom) {
    controller->MatchHistoryDialog->SetActive(true);
    controller->RankingDialog->SetActive(true);
    controller->SwitchToGame(controller->MatchHistoryDialog);
    EXPECT_FALSE(Showing(controller->MenuUi));
    EXPECT_FALSE(Showing(controller->MatchHistoryDialog));
    EXPECT_FALSE(Showing(controller->RankingDialog));
    EXPECT_TRUE(Showing(controller->GameUi));
    EXPECT_TRUE(Showing(controller->GameBoard));
    controller->SwitchToMenu();
    EXPECT_TRUE(Showing(controller->MenuUi));
    EXPECT_TRUE(Showing(controller->MatchHistoryDialog));
    EXPECT_FALSE(Showing(controller->RankingDialog));
    EXPECT_FALSE(Showing(controller->GameUi));
    EXPECT_EQ(controller->LastShowObject(), nullptr);
}

TEST_F(ControllerTest, WaitToDoCallsOnceAfterItsTime) {
    int calls = 0;
    controller->WaitToDo(1.5f, [&] { ++calls; });
    RunSeconds(1.4);
    EXPECT_EQ(calls, 0);
    RunSeconds(0.2);
    EXPECT_EQ(calls, 1);
    RunSeconds(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(ControllerTest, GoToStoreOpensTheConfiguredPage) {
    controller->GoToStore();
    EXPECT_EQ(urls.opened, std::vector<std::string>{"https://store.test/pavoro"});
}

struct BackCase {
    std::vector<std::string> showing;
    std::string closes;  // "" when none does
    bool click;
};

class BackKey : public ControllerTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKey, ClosesTheFirstShowingDialogInItsOrder) {
    const BackCase c = GetParam();
    controller->OnConnection(true);  // the connecting overlay goes
    engine().Frame(1.0 / 60);
    LoadingPanel::Hide();
    controller->LoginDialog->SetActive(false);
    for (const std::string& name : c.showing) {
        Node* n = Find("Canvas/" + name);
        ASSERT_NE(n, nullptr) << name;
        if (auto* d = dynamic_cast<BaseDialog*>(n)) d->Show();
        else n->SetActive(true);
    }
    const int clicks = Clicks();
    const int saves = prefs.saveCount;
    engine().PressBackKey();
    engine().ReleaseBackKey();
    engine().Frame(1.0 / 60);
    for (const std::string& name : c.showing) {
        Node* n = Find("Canvas/" + name);
        const bool closing = n == controller->OptionDialog && controller->OptionDialog->IsClosing();
        EXPECT_EQ(n->ActiveSelf() && !closing, name != c.closes) << name;
    }
    EXPECT_EQ(Clicks() - clicks, c.click ? 1 : 0);
    EXPECT_EQ(prefs.saveCount, saves);  // the option dialog's own close (which saves) is not run
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackKey,
    ::testing::Values(BackCase{{}, "", true}, BackCase{{"FriendDialog"}, "FriendDialog", true},
                      BackCase{{"RuleDialog", "OptionDialog"}, "OptionDialog", true},
                      BackCase{{"TermDialog", "AboutDialog"}, "TermDialog", true},
                      BackCase{{"GiftDialog", "MsgDialog"}, "MsgDialog", true},
                      BackCase{{"PurchaseHeartDialog", "LinkAccountDialog"}, "LinkAccountDialog", true},
                      BackCase{{"RankingDialog", "PlayerInfoDialog", "AvatarDialog"}, "AvatarDialog", true},
                      BackCase{{"FriendDialog", "LoadingPanel"}, "", false},
                      BackCase{{"FriendDialog", "ProcessingDialog"}, "", false},
                      BackCase{{"FriendDialog", "RateDialog"}, "", false},
                      BackCase{{"FriendDialog", "ConnectPanel"}, "", false}));

}  // namespace
