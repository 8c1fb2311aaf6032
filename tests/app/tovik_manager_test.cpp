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
#include "account/player_info_dialog.h"
#include "account/login_method_field.h"
#include "api/api.h"
#include "api/cache_utils.h"
#include "app/tovik_manager.h"
#include "core/setting_data.h"
#include "api/json_utils.h"
#include "game/game_listener.h"
#include "ui/common_utils.h"
#include "lobby/lobby_listener.h"
#include "lobby/menu_ui.h"
#include "platform/audio/fake_audio.h"
#include "platform/fakes.h"
#include "protocol/c.h"
#include "rules/user_data.h"
#include "lobby/invite_dialog.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/layout_check.h"
#include "tests/kit/scene_kit.h"
#include "ui/audio_manager.h"
#include "ui/base_dialog.h"
#include "ui/base_effect_dialog.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/processing_dialog.h"
#include "ui/theme.h"

namespace {

// Both providers as a test scripts them; every answer waits until the test gives it.
class FakeProviders : public IAppleSignInProvider, public IFacebookProvider {
public:
    // The callback is kept and not run, so a test can look at the screen while the sign-in is
    // pending and then answer by calling appleDone itself.
    void SignIn(std::function<void(const AppleUserRecord&)> done) override {
        ++appleCalls;
        appleDone = std::move(done);
    }
    bool Ready() const override { return ready; }
    // The session is fbUser itself, with no flag beside it. A test therefore fills fbUser before
    // it calls fbDone, and LogOut ends the session by emptying the string.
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
    // Ready from the start, so only the test about the SDK's start-up has to set it to false.
    bool ready = true;
    std::string fbUser;
    std::vector<std::string> askedPermissions;
    std::function<void(const AppleUserRecord&)> appleDone;
    std::function<void(const std::string&)> fbDone;
    std::function<void(const std::optional<std::map<std::string, std::string>>&)> meDone;
};

class ControllerTest : public kit::SceneTest {
protected:
    // The fakes, the data folder and the query transport go in before the controller is made, so
    // that whatever it reads or asks while starting already meets them.
    void SetUp() override {
        Platform::Install(&prefs);
        Platform::Install(&random);
        Platform::Install(&urls);
        std::filesystem::create_directories(dataFolder.path);
        Platform::Install(&dataFolder);  // a cache of its own: each test asks for the country code
        // Answers inside the call and with VN whatever the query is, which is where the VN in the
        // sign-in payloads comes from. Tests that open the profile install a transport of their
        // own, which tells the country query from the profile query.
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
        // The one store address set here, so it is the address the store and out-of-date tests
        // expect to see opened.
        settings.AndroidUrl = "https://store.test/pavoro";
        settings.SupportEmail = "help@pavoro.test";
        controller = TovikManager::Create(engine(), settings);
        // One frame runs so that work the new nodes leave to their first update is done before a
        // test looks at them.
        engine().Frame(1.0 / 60);
    }
    void TearDown() override {
        // The server is dropped here by hand. As a plain member it would live until the fixture's
        // destructor, which runs after this whole body, with the data folder already removed.
        server.reset();
        std::filesystem::remove_all(dataFolder.path);
    }

    // The saved method's sign-in after a connection opens; the frames it sent.
    std::vector<kit::SentFrame> SignInWith(SignInMethod method) {
        SettingData::SavedSignInMethod = method;
        // Emptied before the connection opens, so that the frames returned belong to this sign-in
        // alone. Tests call this helper twice in a row and count one frame each time.
        server->ClearSent();
        controller->OnConnection(true);
        engine().Frame(1.0 / 60);
        return server->Sent();
    }
    // Reads the first effect source and gives 0 while there is none. The count runs on through a
    // test, so callers compare two readings instead of expecting a fixed number.
    int Clicks() const { return audioDevice.effects.empty() ? 0 : audioDevice.effects[0]->playCount; }
    // A null node counts as not showing, and so does an active node under a hidden parent, since
    // the whole chain of parents is looked at.
    bool Showing(const Node* n) const { return n && n->ActiveInHierarchy(); }
    // Reads count strings after skipBytes bytes of fixed fields. A sign-in frame has 10 of them:
    // the method byte, the OS byte, the version and the resume code, 1 + 1 + 4 + 4. A registration
    // has no method and no resume code, which leaves 1 + 4 = 5. A new fixed field in either frame
    // changes these numbers in the tests below.
    static std::vector<std::string> Strings(const kit::SentFrame& f, int skipBytes, int count) {
        Kesto::RawBytes r = f.Reader();
        for (int i = 0; i < skipBytes; ++i) r.GetByte();
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(r.GetString());
        return out;
    }

    // The platform is handed the addresses of these fakes, so they are members that live as long
    // as the fixture and not locals of SetUp.
    FakePreferences prefs;
    FakeRandom random;
    FakeUrlOpener urls;
    // The process id keeps test processes running side by side apart, and the counter does the
    // same for the fixtures within one process. The third fixture of process 4711 works in
    // pavoro-controller-4711-3.
    FakeDataFolder dataFolder{(std::filesystem::temp_directory_path() /
                               ("pavoro-controller-" + std::to_string(::getpid()) + "-" + std::to_string(++sFolders)))
                                  .string()};
    static inline int sFolders = 0;
    FakeAudioDevice audioDevice;
    // Made with the fixture's members, hence before SetUp runs, so the fake is already in place
    // when the controller is created.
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
        // ActiveSelf asks for the node's own flag. ActiveInHierarchy would also be false under a
        // hidden parent and could not tell a dialog left switched on.
        EXPECT_FALSE(n->ActiveSelf()) << name;
    }
    EXPECT_NE(Find("World/GameBoard"), nullptr);
    EXPECT_TRUE(Showing(Find("Canvas/MenuUI")));
    // Before any connection: the menu under the connecting overlay.
    EXPECT_TRUE(Showing(controller->ConnectPanel));
    EXPECT_EQ(AppController::instance, controller);
    // Unbound lists the references that were left without a node, so comparing with an empty list
    // makes a failure print the names of the missing ones.
    EXPECT_EQ(LinkAccountDialog::Refs().Unbound(*controller->LoginDialog), std::vector<std::string>{});
    EXPECT_EQ(LinkAccountDialog::Refs().Unbound(*controller->LinkAccountDialog), std::vector<std::string>{});
    EXPECT_EQ(MenuUI::Refs().Unbound(*controller->MenuUi), std::vector<std::string>{});
    EXPECT_EQ(controller->LoginDialog->Langs.size(), SettingData::Lang.size());
    // Both dialogs are of the same class, and this flag is what sets them apart. The reply tests
    // further down rely on it: the start-up dialog takes sign-in replies, the in-game one does
    // not.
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
    // With no method saved there is nothing to sign in with, so the connection leads to the dialog
    // and no auth frame goes out.
    EXPECT_TRUE(sent.empty());
    // The country code was asked for once; the next connection finds it cached or asks again.
    EXPECT_EQ(queries, std::vector<std::string>{"getLocationCode"});
    // Both account dialogs fade their backdrop in to 0.8, the menu faintly behind.
    RunSeconds(2);
    EXPECT_NEAR(controller->LoginDialog->EffectPanel->GetColor().a, 0.8f, 0.01f);
    controller->LinkAccountDialog->ShowRegister();
    RunSeconds(2);
    EXPECT_NEAR(controller->LinkAccountDialog->EffectPanel->GetColor().a, 0.8f, 0.01f);
    controller->LinkAccountDialog->SetActive(false);
    // A tap that lands shows that nothing invisible lies over the form and takes the touches,
    // which the visibility checks above can't tell.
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
    // The strings start after 10 bytes of fixed fields. A guest sends the device id, the made-up
    // name and the country code.
    EXPECT_EQ(Strings(sent[0], 10, 3), (std::vector<std::string>{"test-device-0001", "Player10000", "VN"}));
    EXPECT_FALSE(Showing(controller->LoginDialog));
    // No reply has been given, so the wait is still on.
    EXPECT_TRUE(LoadingPanel::IsShowing());

    // The other end of the range: 99999 comes down to 99998 as 4242 went up to 10000, so the
    // number in the name keeps five digits either way.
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
    // An account sign-in has no device id. The account name stands first and the password second,
    // where a guest sends the device id and the player name.
    EXPECT_EQ(Strings(sent[0], 10, 3), (std::vector<std::string>{"alice", "s3cret", "VN"}));
    EXPECT_TRUE(Showing(controller->LoginDialog));
    // The dialog stays behind the overlay, which takes the touches.
    EXPECT_TRUE(LoadingPanel::IsShowing());
    EXPECT_FALSE(Tap("Canvas/LoginDialog/Panel/SignInField/Account"));
}

TEST_F(ControllerTest, SavedFacebookWithoutAProviderEndsInFailedToSignIn) {
    const auto sent = SignInWith(SignInMethod::Facebook);
    // The failure may arrive some frames after the connection, so a little time passes before the
    // dialog and the message are looked at.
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
    // An empty std::function tests false, so this shows that LogIn has not been called yet.
    EXPECT_FALSE(providers.fbDone) << "asked before the SDK was ready";
    providers.ready = true;
    // Far shorter than the wait before it: the bridge has to notice the ready SDK within a few
    // frames, with no second call from the controller.
    RunSeconds(0.05);
    ASSERT_TRUE(providers.fbDone);
    EXPECT_EQ(providers.askedPermissions, std::vector<std::string>{"public_profile"});
    // The session is set before the callback runs, because GetUserId and IsLoggedIn look at the
    // provider and not at the callback's argument.
    providers.fbUser = "1029384756";
    providers.fbDone("1029384756");
    // The id alone sends nothing. The bridge goes on to ask for the profile, and the sign-in
    // leaves only once the name has come, as the single frame below shows.
    ASSERT_TRUE(providers.meDone);
    EXPECT_EQ(controller->Facebook->GetUserId(), "1029384756");
    providers.meDone(std::map<std::string, std::string>{{"name", "Ann Lee"}});
    const auto sent = server->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Payload[0], 2);  // Facebook
    // Four strings here: the Facebook id stands between the device id and the name, and the
    // country code stays last.
    EXPECT_EQ(Strings(sent[0], 10, 4), (std::vector<std::string>{"test-device-0001", "1029384756", "Ann Lee", "VN"}));
}

TEST_F(ControllerTest, FacebookCancelledOrWithoutProfileTakesTheOverlayAway) {
    FakeProviders providers;
    controller->Facebook->Provider = &providers;
    // Two ways to fail at different steps: an empty id at the login itself, or a good login whose
    // profile does not come. Both have to end the same way, with the overlay gone and the message
    // set.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "no profile");
        // The second round starts without the first one's message on the screen.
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
        // The sent frames are not emptied between the rounds, so this also shows that the first
        // round left nothing behind.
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
    // The answer is stored before it is sent on: the id goes into SavedAccount, and that is what
    // lets the next sign-in do without the provider.
    providers.appleDone(user);
    EXPECT_EQ(SettingData::SavedAccount, "001234.abcd");
    auto sent = server->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Payload[0], 3);  // Apple
    // The missing name and e-mail go out as empty strings and are not left out, so the country
    // code keeps its place as the fifth string.
    EXPECT_EQ(Strings(sent[0], 10, 5), (std::vector<std::string>{"test-device-0001", "001234.abcd", "", "", "VN"}));

    sent = SignInWith(SignInMethod::Apple);
    // Still one call: the frame was built from the stored id, without showing the provider's sheet
    // again.
    EXPECT_EQ(providers.appleCalls, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Strings(sent[0], 10, 5)[1], "001234.abcd");

    // With an id stored the provider would be skipped, so the id is emptied first to get a second
    // request that can be cancelled.
    SettingData::SavedAccount.clear();
    controller->StartAppleLogin();
    // A record with an empty user id is how a cancelled request arrives.
    providers.appleDone(AppleUserRecord{});  // cancelled
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_EQ(MsgDialog::instance->content->Text(), "Failed to sign in!");
}

TEST_F(ControllerTest, TheDesktopOffersNoProviderButtonThatWouldFailAndAShorterPanel) {
    controller->LoginDialog->ShowLogin();
    engine().Frame(1.0 / 60);
    LoginMethodField* methods = controller->LoginDialog->LoginMethods;
    EXPECT_FALSE(methods->AppleLoginButton->ActiveSelf());
    EXPECT_FALSE(methods->FacebookLoginButton->ActiveSelf());
    EXPECT_FALSE(methods->Field->ActiveSelf());
    // The panel is 1110 high with both buttons. Neither is offered here, so two rows come off.
    EXPECT_FLOAT_EQ(methods->Bg->SizeDelta().y, 1110 - 2 * LoginMethodField::AppleRowHeight);
    // Only once: reopening shortens nothing more.
    controller->LoginDialog->SetActive(false);
    controller->LoginDialog->ShowLogin();
    EXPECT_FLOAT_EQ(methods->Bg->SizeDelta().y, 1110 - 2 * LoginMethodField::AppleRowHeight);
}

// A platform's providers, each shown when offered, the buttons left from the column's top.
struct OfferedCase {
    bool apple, facebook;
};
// Based on the plain scene fixture and not on ControllerTest, as no controller, server or saved
// setting takes part.
class ProviderButtons : public kit::SceneTest, public ::testing::WithParamInterface<OfferedCase> {};

TEST_P(ProviderButtons, EachOfferedProviderHasAButtonAndNoOtherHas) {
    const OfferedCase c = GetParam();
    // Made directly so that both flags can be given. The controller's own dialog would offer
    // neither provider here.
    LinkAccountDialog* d = LinkAccountDialog::Create(engine().Canvas(), "LoginDialog", false, c.apple, c.facebook);
    d->ShowLogin();
    engine().Frame(1.0 / 60);
    LoginMethodField* methods = d->LoginMethods;
    EXPECT_EQ(methods->AppleLoginButton->ActiveInHierarchy(), c.apple);
    EXPECT_EQ(methods->FacebookLoginButton->ActiveInHierarchy(), c.facebook);
    const int shown = (c.apple ? 1 : 0) + (c.facebook ? 1 : 0);
    // One row comes off for each provider that is not offered: none with both, one row with a
    // single provider, two with neither.
    EXPECT_FLOAT_EQ(methods->Bg->SizeDelta().y, 1110 - (2 - shown) * LoginMethodField::AppleRowHeight);
    // The first button shown stands at the column's top.
    Node* first = c.facebook ? methods->FacebookLoginButton : c.apple ? methods->AppleLoginButton : nullptr;
    // With neither provider there is no first button to measure. With both, Facebook stands above
    // Apple, so it is the one at the top.
    if (first) {
        EXPECT_FLOAT_EQ(first->AnchoredPosition().y, 0);
    }
    EXPECT_TRUE(kit::InsideAndApart(engine(), kit::ActiveControls(methods), methods->Bg));
}

INSTANTIATE_TEST_SUITE_P(Platforms, ProviderButtons,
                         ::testing::Values(OfferedCase{false, false}, OfferedCase{true, false}, OfferedCase{false, true},
                                           OfferedCase{true, true}));

TEST_F(ControllerTest, EveryDialogsControlsLieInsideItsCardWithoutOverlappingAtEveryWindowShape) {
    // Some of these dialogs show the player's own data, so a player record has to exist although
    // nobody signed in.
    UserData::Me = std::make_shared<UserData>();
    UserData::Me->Id = 7;
    SettingData::SavedSignInMethod = SignInMethod::Account;
    controller->ConnectPanel->SetActive(false);
    // The profile opener waits for a record, so this transport answers the country query with a
    // code and other queries with a small profile. The fixture's VN would not parse as one.
    API::SetQueryTransport([](const std::string& query, API::Callback answer) {
        answer(query == "getLocationCode" ? "VN" : R"({"id":7,"userName":"Mei"})");
    });
    // Wraps a dialog in an opener that calls Show later. The static_cast is not checked, so a
    // dialog that isn't a BaseEffectDialog needs a lambda of its own in the table, as the option
    // and invite dialogs have.
    auto effect = [](Node* d) { return [d] { static_cast<BaseEffectDialog*>(d)->Show(); }; };
    // Each row pairs the card's path below the canvas with the call that opens it. The card must
    // be a direct child of its dialog, because the loop closes the dialog through the card's
    // parent. The sign-in dialog appears twice, once for each of its forms.
    const struct {
        const char* card;
        std::function<void()> open;
    } dialogs[] = {
        {"LoginDialog/Panel", [this] { controller->LoginDialog->ShowLogin(); }},
        {"LoginDialog/Panel", [this] { controller->LoginDialog->ShowRegister(); }},
        {"LinkAccountDialog/Panel", [this] { controller->LinkAccountDialog->ShowRegister(); }},
        {"OptionDialog/Dialog", [this] { controller->OptionDialog->Show(); }},
        {"RuleDialog/Panel", effect(controller->RuleDialog)},
        {"TermDialog/Panel", effect(controller->TermDialog)},
        {"AboutDialog/Panel", effect(controller->AboutDialog)},
        {"RateDialog/Panel", effect(controller->RateDialog)},
        {"PurchaseHeartDialog/Panel", effect(controller->PurchaseHeartDialog)},
        {"AvatarDialog/Panel", effect(controller->AvatarDialog)},
        {"GoodMatchDialog/Window", effect(controller->GoodMatchDialog)},
        {"InviteDialog/Panel", [this] { static_cast<InviteDialog*>(controller->InviteDialog)->Show(12, "Mei", 1500, 0); }},
        {"PlayerInfoDialog/bg", [] { PlayerInfoDialog::instance->ShowMyInfo(); }},
        {"MsgDialog/Panel", [] { MsgDialog::ShowMessage("Leave the table?", "", true); }},
    };
    // Two upright windows, then four wide ones. The scene is kept from shape to shape, so the
    // dialogs also have to follow a change of window size and not just fit the size they were
    // built at.
    for (auto [w, h] : {std::pair{450, 800}, {1080, 1920}, {1280, 720}, {1280, 800}, {1920, 1080}, {2560, 1440}}) {
        engine().SetScreenSize(w, h);
        for (const auto& d : dialogs) {
            SCOPED_TRACE(d.card);
            // An opener that asks the server can leave the loading panel up, and it must not lie
            // over the next dialog.
            LoadingPanel::Hide();
            d.open();
            // Long enough for the opening effects to end, so that the controls are measured where
            // they come to rest.
            RunSeconds(1);
            Node* card = Find(std::string("Canvas/") + d.card);
            ASSERT_TRUE(Showing(card));
            EXPECT_TRUE(kit::InsideAndApart(engine(), kit::ActiveControls(card), card));
            // Beside a window's width of room a card stands whole in the window, its frame too.
            if (engine().Landscape()) {
                EXPECT_TRUE(kit::InsideAndApart(engine(), {card}));
            }
            // Hides the dialog directly, without its own closing effect or saving, so that the
            // next one opens alone.
            card->Parent()->SetActive(false);
        }
    }
}

TEST_F(ControllerTest, LosingTheConnectionShowsTheMenuUnderTheOverlayAndRetriesEveryFiveSeconds) {
    controller->OnConnection(true);
    // Connecting has already logged addresses by now, so the retries are counted from this number
    // and not from zero.
    const size_t before = server->Connections().Log->Urls.size();
    server->Disconnect();
    engine().Frame(1.0 / 60);
    EXPECT_FALSE(controller->IsConnected);
    EXPECT_TRUE(Showing(controller->ConnectPanel));
    EXPECT_TRUE(Showing(controller->MenuUi));
    // 4.9 s and then 0.2 s lie on either side of the five seconds: no new attempt after 4.9,
    // exactly one after 5.1.
    RunSeconds(4.9);
    EXPECT_EQ(server->Connections().Log->Urls.size(), before);
    RunSeconds(0.2);
    EXPECT_EQ(server->Connections().Log->Urls.size(), before + 1);
    // The attempt fails: another close, another five seconds.
    server->Connections().Latest->Ev.OnClose("refused");
    // Hands the close on to the controller now, so that the next five seconds are counted from
    // here.
    server->EndPoint().Update();
    RunSeconds(5.1);
    EXPECT_EQ(server->Connections().Log->Urls.size(), before + 2);
}

// One return to the menu. A countBefore or countAfter of -1 stands for a key that is not in the
// preferences at all.
struct RatingCase {
    int neverRating, countBefore;
    int countAfter;
    bool prompt;
};

class RatingPrompt : public ControllerTest, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(RatingPrompt, CountsThreeReturnsThenAsksOnEveryLaterOne) {
    const RatingCase c = GetParam();
    prefs.SetInt(TovikManager::NeverRatingKey, c.neverRating);
    // A case with -1 leaves the key unset, which differs from a stored 0. The check below reads a
    // missing key as -1 too, so the row {1, -1, -1} also proves that no key was created.
    if (c.countBefore >= 0) prefs.SetInt(TovikManager::RateCareTimeKey, c.countBefore);
    const int saves = prefs.saveCount;
    controller->SwitchToMenu();
    EXPECT_EQ(prefs.GetInt(TovikManager::RateCareTimeKey, -1), c.countAfter);
    EXPECT_EQ(Showing(controller->RateDialog), c.prompt);
    // The preferences are written once when the count moves and not at all otherwise: 2 to 3 is
    // one save, 3 staying 3 is none.
    EXPECT_EQ(prefs.saveCount - saves, c.countAfter != c.countBefore ? 1 : 0);
}

// The count stops at 3. From 2 it becomes 3 without a prompt, from 3 on the prompt comes and the
// number stays, even a stored 9. With the first value at 1 nothing is counted and nothing is
// asked.
INSTANTIATE_TEST_SUITE_P(Table, RatingPrompt,
                         ::testing::Values(RatingCase{0, -1, 1, false}, RatingCase{0, 0, 1, false},
                                           RatingCase{0, 2, 3, false}, RatingCase{0, 3, 3, true},
                                           RatingCase{0, 9, 9, true}, RatingCase{1, 5, 5, false},
                                           RatingCase{1, -1, -1, false}));

TEST_F(ControllerTest, GameScreenAndBackReopenTheDialogItWasEnteredFrom) {
    controller->MatchHistoryDialog->SetActive(true);
    controller->RankingDialog->SetActive(true);
    // The argument is the dialog to come back to. Other open dialogs are closed as well but not
    // remembered, which is why the ranking is opened here too: it has to stay closed after the
    // return.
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
    // Forgotten once used, so a later return to the menu does not open the same dialog again.
    EXPECT_EQ(controller->LastShowObject(), nullptr);
}

TEST_F(ControllerTest, TheMenusDoorsOpenTheControllersDialogs) {
    UserData::Me = std::make_shared<UserData>();
    UserData::Me->Id = 7;
    UserData::Me->Heart = 2;
    // The connecting overlay lies over the menu until a connection opens and would take the taps.
    controller->ConnectPanel->SetActive(false);
    // The profile opens on the own record's reply.
    API::SetQueryTransport([](const std::string& query, API::Callback answer) {
        answer(query == "getLocationCode" ? "VN" : R"({"id":7,"userName":"Mei"})");
    });
    // Paths below the menu with the dialog each must open. The profile has two doors, the avatar
    // in the summary and the lobby's button, so its dialog is listed twice.
    const std::vector<std::pair<std::string, Node*>> doors{
        {"Summary/Avatar", controller->PlayerInfoDialog},      {"Lobby/Profile", controller->PlayerInfoDialog},
        {"Lobby/Options", controller->OptionDialog},           {"Lobby/Rules", controller->RuleDialog},
        {"Lobby/GoodMatch", controller->GoodMatchDialog},      {"Lobby/Ranking", controller->RankingDialog},
        {"Lobby/Friend", controller->FriendDialog},            {"Lobby/MatchHistory", controller->MatchHistoryDialog},
        {"Lobby/Gift", controller->GiftDialog},                {"Summary/HeartShop", controller->PurchaseHeartDialog}};
    for (const auto& [path, dialog] : doors) {
        SCOPED_TRACE(path);
        // The profile door asks for a record, and a loading panel left from it would take the next
        // door's tap.
        LoadingPanel::Hide();
        ASSERT_TRUE(Tap("Canvas/MenuUI/" + path));
        EXPECT_TRUE(Showing(dialog));
        // Closed again, since an open dialog would cover the doors still to be tapped.
        dialog->SetActive(false);
    }
}

TEST_F(ControllerTest, AChallengeReachesTheChallengeDialogUnlessThePlayerRefusesThem) {
    UserData::Me = std::make_shared<UserData>();
    UserData::Me->DontReceiveRequestChallenge = true;
    // A listener made here and not taken from the controller: it finds the controller's dialog by
    // itself, and it reads the player's setting at the time of the call.
    LobbyListener lobby;
    lobby.OnInviteJoinRoom({12, "Mei", 1500, GameType::Standard});
    EXPECT_FALSE(Showing(controller->InviteDialog));
    UserData::Me->DontReceiveRequestChallenge = false;
    // The same challenge again with only the setting changed, so the setting alone decides.
    lobby.OnInviteJoinRoom({12, "Mei", 1500, GameType::Standard});
    EXPECT_TRUE(Showing(controller->InviteDialog));
}

TEST_F(ControllerTest, WaitToDoCallsOnceAfterItsTime) {
    int calls = 0;
    controller->WaitToDo(1.5f, [&] { ++calls; });
    // 1.4 s and 1.6 s lie on either side of the 1.5 s asked for. The three further seconds show
    // that the call does not repeat.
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

// The back key over dialogs opened in the order given: the one on top closes, nothing while an
// overlay that waits on the server shows.
struct BackCase {
    std::vector<std::string> showing;
    std::string closes;  // "" when none does
    // Whether the press makes the click sound. It does with no dialog open as well, so a click
    // does not mean that something closed.
    bool click;
};

class BackKey : public ControllerTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKey, ClosesTheDialogOnTop) {
    const BackCase c = GetParam();
    controller->OnConnection(true);  // the connecting overlay goes
    engine().Frame(1.0 / 60);
    LoadingPanel::Hide();
    // With no method saved, the connection opened the sign-in dialog. It goes, so that only the
    // dialogs of the case are open.
    controller->LoginDialog->SetActive(false);
    for (const std::string& name : c.showing) {
        Node* n = Find("Canvas/" + name);
        ASSERT_NE(n, nullptr) << name;
        // Opened as the player opens them, each over the ones before.
        if (auto* d = dynamic_cast<BaseDialog*>(n)) d->Show();
        else if (auto* e = dynamic_cast<BaseEffectDialog*>(n)) e->Show();
        else n->SetActive(true);
    }
    // Read after the dialogs are open, so that clicks and saves made by opening them don't count.
    const int clicks = Clicks();
    const int saves = prefs.saveCount;
    engine().PressBackKey();
    engine().ReleaseBackKey();
    engine().Frame(1.0 / 60);
    for (const std::string& name : c.showing) {
        Node* n = Find("Canvas/" + name);
        // The option dialog closes with an effect and stays active while it runs, so here a dialog
        // that has begun to close counts as closed.
        const bool closing = n == controller->OptionDialog && controller->OptionDialog->IsClosing();
        // The dialogs of the case must stay open except the one named. With an empty name no
        // dialog matches, so all of them have to stay.
        EXPECT_EQ(n->ActiveSelf() && !closing, name != c.closes) << name;
    }
    EXPECT_EQ(Clicks() - clicks, c.click ? 1 : 0);
    EXPECT_EQ(prefs.saveCount, saves);  // the option dialog's own close (which saves) is not run
}

// The rule and option dialogs come in both orders and the later one closes each time, so the order
// of opening decides and not a fixed ranking. In the last four rows the topmost entry blocks the
// key: nothing closes, not even the friend list below, and there is no click.
INSTANTIATE_TEST_SUITE_P(
    Table, BackKey,
    ::testing::Values(BackCase{{}, "", true}, BackCase{{"FriendDialog"}, "FriendDialog", true},
                      BackCase{{"RuleDialog", "OptionDialog"}, "OptionDialog", true},
                      BackCase{{"OptionDialog", "RuleDialog"}, "RuleDialog", true},  // its link opened them
                      BackCase{{"OptionDialog", "AboutDialog", "TermDialog"}, "TermDialog", true},
                      BackCase{{"GiftDialog", "MsgDialog"}, "MsgDialog", true},
                      BackCase{{"PurchaseHeartDialog", "LinkAccountDialog"}, "LinkAccountDialog", true},
                      BackCase{{"RankingDialog", "PlayerInfoDialog", "AvatarDialog"}, "AvatarDialog", true},
                      BackCase{{"FriendDialog", "LoadingPanel"}, "", false},
                      BackCase{{"FriendDialog", "ProcessingDialog"}, "", false},
                      BackCase{{"FriendDialog", "RateDialog"}, "", false},
                      BackCase{{"FriendDialog", "ConnectPanel"}, "", false}));

// --- the auth replies, through the real endpoint and handlers --------------------------------

std::vector<uint8_t> SignInReply(uint8_t result, uint8_t type, int32_t resume = 77, const std::string& name = "Player12345",
                                 uint8_t gift = 0) {
    // Written in the order the client reads it: result, method, player id, resume code, name,
    // hearts, the two ratings, then among others the friend version 3, the avatar -2 and the gift
    // byte. A refusal is built with the same full body, so the result alone has to stop the client
    // from making a player of it.
    return kit::ServerFrame(C::CategoryAuth, C::FlagAuthSignIn)
        .Byte(result).Byte(type).Int(501).Int(resume).Str(name).Int(12345).Int(1234).Int(987).Int(3).Int(2)
        .Long(-2).Byte(gift).Bytes();
}

struct SignInCase {
    const char* what;
    uint8_t result, type;
    bool loginDialogOpen;  // the start-up dialog shows when the reply comes
    bool signedIn;         // a player record afterwards
    bool dialogShows;      // the start-up dialog afterwards
    const char* message;   // the message dialog's text afterwards ("" none)
    SignInMethod saved;    // the saved method afterwards (it starts as NotSet)
};

class SignInReplies : public ControllerTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignInReplies, LeaveThePlayerTheDialogAndTheOverlayAsTheyShould) {
    const SignInCase c = GetParam();
    controller->OnConnection(true);
    // The connection has already opened this dialog, as no method is saved, so the cases without
    // it have to close it first.
    if (c.loginDialogOpen) controller->LoginDialog->ShowLogin();
    else controller->LoginDialog->SetActive(false);
    // Stands for the overlay a sign-in under way would show. The reply has to take it away in each
    // case, refused or not.
    LoadingPanel::Show();
    server->Receive(SignInReply(c.result, c.type));
    EXPECT_EQ(UserData::Me != nullptr, c.signedIn);
    EXPECT_EQ(Showing(controller->LoginDialog), c.dialogShows);
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_EQ(Showing(MsgDialog::instance) ? MsgDialog::instance->content->Text() : "", c.message);
    EXPECT_EQ(SettingData::SavedSignInMethod, c.saved);
    if (c.signedIn) {
        EXPECT_EQ(UserData::Me->Id, 501);
        EXPECT_EQ(UserData::Me->ResumeCode, 77);
        EXPECT_EQ(UserData::Me->Avatar, -2);
        EXPECT_EQ(UserData::Me->FriendVersion, 3);
        // The menu's summary, numbers grouped.
        EXPECT_EQ(controller->MenuUi->UserName->Text(), "Player12345");
        EXPECT_EQ(controller->MenuUi->Heart->Text(), "12,345");
        EXPECT_EQ(controller->MenuUi->Elo->Text(), "1,234");
        EXPECT_EQ(controller->MenuUi->EloDark->Text(), "987");
        // The avatar number -2 comes out as the sprite avatars/2, without its sign.
        EXPECT_EQ(controller->MenuUi->Avatar->Sprite(), "avatars/2");
    }
}

// The second number is the method, from 0 for a guest to 3 for Apple. Result 2 depends on it: for
// an account it belongs to the open form and gives no message, for a guest it gives one and opens
// nothing. The results 3 and 5 open the sign-in dialog even when it was closed. A method is saved
// on success only.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInReplies,
    ::testing::Values(
        SignInCase{"guest ok", 0, 0, false, true, false, "", SignInMethod::Guest},
        SignInCase{"account ok", 0, 1, true, true, false, "", SignInMethod::Account},
        SignInCase{"facebook ok", 0, 2, true, true, false, "", SignInMethod::Facebook},
        SignInCase{"apple ok", 0, 3, true, true, false, "", SignInMethod::Apple},
        SignInCase{"wrong password", 2, 1, true, false, true, "", SignInMethod::NotSet},
        SignInCase{"banned", 1, 1, true, false, true, "Your account has been banned!", SignInMethod::NotSet},
        SignInCase{"elsewhere", 3, 0, false, false, true, "This account is already logged in!", SignInMethod::NotSet},
        SignInCase{"device barred", 5, 0, false, false, true, "Your device can not register accounts anymore!",
                   SignInMethod::NotSet},
        SignInCase{"guest refused", 2, 0, false, false, false, "Failed to sign in!", SignInMethod::NotSet}),
    [](const auto& info) {
        // GoogleTest takes letters, digits and underscores in a test name, so "guest ok" becomes
        // guest_ok. The names must also differ from one another.
        std::string n = info.param.what;
        for (char& ch : n) if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(ControllerTest, AWrongPasswordShowsItsLineAndEmptiesTheForm) {
    controller->OnConnection(true);
    controller->LoginDialog->ShowLogin();
    controller->LoginDialog->Account->SetText("bob_e2e");
    controller->LoginDialog->Password->SetText("nope");
    server->Receive(SignInReply(2, 1));
    // The refusal is shown in the form itself, which is why the table above expects no message
    // dialog for this reply.
    EXPECT_EQ(controller->LoginDialog->Error->Text(), "Account or Password does not match!");
    EXPECT_EQ(controller->LoginDialog->Error->GetColor(), Theme::Error);
    EXPECT_EQ(controller->LoginDialog->Account->Text(), "");
    EXPECT_EQ(controller->LoginDialog->Password->Text(), "");
}

TEST_F(ControllerTest, AnAccountReplyGoesToTheInGameDialogWhenTheStartUpOneIsClosed) {
    controller->LoginDialog->SetActive(false);
    controller->LinkAccountDialog->ShowRegister();
    // Something is typed so that the dialog would have a name to save if it did take the reply.
    controller->LinkAccountDialog->Account->SetText("carol");
    server->Receive(SignInReply(0, 1));
    // The in-game dialog takes no sign-in reply: it saves nothing and stays.
    EXPECT_EQ(SettingData::SavedSignInMethod, SignInMethod::NotSet);
    EXPECT_TRUE(Showing(controller->LinkAccountDialog));
    EXPECT_FALSE(Showing(controller->LoginDialog));
}

TEST_F(ControllerTest, AGiftWaitingOpensTheGiftDialog) {
    // 77 and the name repeat the defaults; they are given only to reach the gift byte behind them.
    server->Receive(SignInReply(0, 0, 77, "Player12345", 1));
    EXPECT_TRUE(Showing(controller->GiftDialog));
}

TEST_F(ControllerTest, TheNextSignInCarriesTheResumeCodeOfTheLastAndARegistrationNone) {
    // The reply makes a player record with the code 77, and the next sign-in has to bring that
    // code back.
    server->Receive(SignInReply(0, 0, 77));
    SettingData::SavedSignInMethod = SignInMethod::Guest;
    server->ClearSent();
    controller->OnConnection(true);
    auto sent = server->Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The code is the fourth field, so the method, the OS and the version are read off first.
    Kesto::RawBytes r = sent[0].Reader();
    r.GetByte();
    r.GetByte();
    r.GetInt();
    EXPECT_EQ(r.GetInt(), 77);

    server->ClearSent();
    // The player record with its code still exists at this point, so a registration has to leave
    // the code out although one is at hand.
    controller->LoginDialog->ShowRegister();
    controller->LoginDialog->RegAccount->SetText("  dora  ");
    controller->LoginDialog->RegPass->SetText("pass1");
    // Spaces around the repeated password too: it is compared after trimming, otherwise " pass1 "
    // would not match and nothing would be sent.
    controller->LoginDialog->RegRePass->SetText(" pass1 ");
    controller->LoginDialog->OnRegisterButton();
    sent = server->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Flag, C::FlagAuthCreateAccount);
    // OS, version, then the strings: no method byte and no resume code; names trimmed.
    EXPECT_EQ(Strings(sent[0], 5, 4), (std::vector<std::string>{"test-device-0001", "dora", "pass1", "VN"}));
}

TEST_F(ControllerTest, AnAccountKeepsItsLastResumeCodeWithItsPasswordAcrossRuns) {
    // A cast to a reference throws std::bad_cast when another store is installed, so the test
    // stops here instead of checking the wrong one.
    auto& store = dynamic_cast<FakeCredentialStore&>(Platform::Credentials());
    // The last run's sign-in left its code with the password.
    SettingData::SavedSignInMethod = SignInMethod::Account;
    SettingData::SavedAccount = "alice";
    SettingData::SavedPassword = "s3cret";
    SettingData::SavedResumeCode = 4242;
    // Save, reset and Init together play a restart: the values in memory are gone, so what comes
    // back was read from the stores.
    SettingData::Save();
    SettingData::ResetToDefaults();
    SettingData::Init();
    auto sent = SignInWith(SignInMethod::Account);
    ASSERT_EQ(sent.size(), 1u);
    Kesto::RawBytes r = sent[0].Reader();
    r.GetByte();
    r.GetByte();
    r.GetInt();
    EXPECT_EQ(r.GetInt(), 4242);  // shown before any player record exists in this run
    EXPECT_EQ(Strings(sent[0], 10, 2), (std::vector<std::string>{"alice", "s3cret"}));
    // The reply's new code replaces it, in the credential store beside the password and
    // nowhere in the preferences.
    server->Receive(SignInReply(0, 1, 5151, "alice"));
    EXPECT_EQ(SettingData::SavedResumeCode, 5151);
    // One entry holds both: the password, a line break, then the code in decimal. With a single
    // entry the password and its code are replaced together.
    EXPECT_EQ(store.secret.value_or(""), "s3cret\n5151");
    EXPECT_EQ(prefs.GetString(SettingData::PrefKey).find("5151"), std::string::npos);
    SettingData::ResetToDefaults();
    SettingData::Init();
    EXPECT_EQ(SettingData::SavedPassword, "s3cret");
    EXPECT_EQ(SettingData::SavedResumeCode, 5151);
    // An entry from before codes were kept is the password alone.
    store.secret = "older-pass";
    SettingData::Init();
    EXPECT_EQ(SettingData::SavedPassword, "older-pass");
    EXPECT_EQ(SettingData::SavedResumeCode, 0);
}

// error is the line inside the form and message the text of the message dialog; an empty string
// means that nothing is shown there.
struct RegisterCase {
    uint8_t code;
    bool signedIn, dialogShows, inputsCleared;
    const char* error;
    const char* message;
};

class RegisterReplies : public ControllerTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterReplies, LeaveThePlayerTheFormAndTheSettingsAsTheyShould) {
    const RegisterCase c = GetParam();
    controller->LoginDialog->ShowRegister();
    // The spaces show that the form's text and the saved account may differ: the settings must end
    // up with the bare name.
    controller->LoginDialog->RegAccount->SetText(" erin ");
    controller->LoginDialog->RegPass->SetText("pass1");
    controller->LoginDialog->RegRePass->SetText("pass1");
    LoadingPanel::Show();
    // This reply has no method byte: the code is followed at once by the player id 9 and the
    // resume code 55, then the name, 10 hearts, both ratings at 1200 and one more number.
    server->Receive(kit::ServerFrame(C::CategoryAuth, C::FlagAuthCreateAccount)
                        .Byte(c.code).Int(9).Int(55).Str("erin").Int(10).Int(1200).Int(1200).Int(0).Bytes());
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_EQ(UserData::Me != nullptr, c.signedIn);
    EXPECT_EQ(Showing(controller->LoginDialog), c.dialogShows);
    EXPECT_EQ(controller->LoginDialog->RegAccount->Text().empty(), c.inputsCleared);
    EXPECT_EQ(controller->LoginDialog->Error->Text(), c.error);
    EXPECT_EQ(Showing(MsgDialog::instance) ? MsgDialog::instance->content->Text() : "", c.message);
    if (c.signedIn) {
        EXPECT_EQ(SettingData::SavedSignInMethod, SignInMethod::Account);
        EXPECT_EQ(SettingData::SavedAccount, "erin");
        EXPECT_EQ(SettingData::SavedPassword, "pass1");
        EXPECT_EQ(UserData::Me->ResumeCode, 55);
        EXPECT_EQ(SettingData::SavedResumeCode, 55);  // kept for the next run, with the password
        EXPECT_EQ(controller->MenuUi->UserName->Text(), "erin");
        // Saved through the credential store, never in the preferences record.
        EXPECT_EQ(prefs.GetString(SettingData::PrefKey).find("pass1"), std::string::npos);
    }
}

// Code 0 signs in and closes the form. Code 1 is answered in the form, 5 in the message dialog,
// and both empty the inputs. For 2 and 9 the form stays as it was typed, without a word, but the
// loading overlay still has to go.
INSTANTIATE_TEST_SUITE_P(Table, RegisterReplies,
                         ::testing::Values(RegisterCase{0, true, false, true, "", ""},
                                           RegisterCase{1, false, true, true, "This account has been taken!", ""},
                                           RegisterCase{2, false, true, false, "", ""},
                                           RegisterCase{5, false, true, true, "",
                                                        "Your device can not register accounts anymore!"},
                                           RegisterCase{9, false, true, false, "", ""}));

// The heart staked at the ready and the one back when the opponent leaves reach the cached copy of
// the own profile, so that the profile opened in the game shows them.
TEST_F(ControllerTest, HeartsChangedAtTheTableReachTheCachedOwnProfile) {
    server->Receive(SignInReply(0, 1));  // player 501 with 12345 hearts
    ASSERT_TRUE(UserData::Me);
    // Puts a profile into the cache first, since the test is about changing an existing copy. Its
    // hearts match the reply's 12345, so both start level.
    API::UpdateMyFullInfo(R"({"id":501,"userName":"Player12345","heart":12345,"elo":1234,"eloDark":987})");
    // Gives -1 when nothing is cached or the text does not parse, so a lost copy can't be mistaken
    // for a number of hearts.
    auto cachedHeart = [] {
        const JsonUtils::Json p = JsonUtils::Parse(API::GetMyFullInfoFromCache().value_or(""));
        return JsonUtils::IsValid(p) ? JsonUtils::GetInt(p, "heart") : -1;
    };
    GameListener table;
    MatchMessage m;
    UserData me, opp;
    // 501 is the player signed in by the reply above. The table has to match this id to know whose
    // hearts to change.
    me.Id = 501;
    me.Name = "Player12345";
    me.Color = PieceColor::Red;
    opp.Id = 502;
    opp.Name = "Bob";
    opp.Color = PieceColor::Blue;
    m.User1 = me;
    m.User2 = opp;
    table.OnMatch(m);
    table.OnReady({ReadyResult::Accepted, 501});
    table.OnReady({ReadyResult::Accepted, 502});
    // One heart is staked, 12345 - 1 = 12344, although two ready messages came in: the opponent's
    // does not cost the player a second one.
    EXPECT_EQ(UserData::Me->Heart, 12344);
    EXPECT_EQ(cachedHeart(), 12344);
    // The opponent, 502, leaves, and the stake comes back to both the record and the cached copy.
    table.OnLeaveRoom({502});
    EXPECT_EQ(UserData::Me->Heart, 12345);
    EXPECT_EQ(cachedHeart(), 12345);
    EXPECT_EQ(controller->MenuUi->Heart->Text(), CommonUtils::ToNativeCurrency(12345));
}

TEST_F(ControllerTest, SignOutForgetsThePlayerAndReopensTheSignInDialog) {
    // Two entries with opposite fates: the country code belongs to the device and has to outlive
    // the sign-out, while the profile text belongs to the player and has to go.
    Kesto::CacheUtils::PutText(Kesto::CacheUtils::LocaleCacheKey, "VN", 10080);
    Kesto::CacheUtils::PutText("PlayerInfo?id=1", "{}", 30);
    server->Receive(SignInReply(0, 1));
    // Set by hand after the reply, so that there is a full set of saved values to forget whatever
    // the reply itself stored.
    SettingData::SavedSignInMethod = SignInMethod::Account;
    SettingData::SavedAccount = "alice";
    SettingData::SavedPassword = "s3cret";
    // Things a player may have open at that moment: the in-game account dialog, a lobby dialog and
    // the loading overlay. None of them may stay over the sign-in dialog.
    controller->LinkAccountDialog->ShowRegister();
    controller->RankingDialog->SetActive(true);
    LoadingPanel::Show();
    server->Receive(kit::ServerFrame(C::CategoryAuth, C::FlagAuthSignOut).Bytes());
    EXPECT_EQ(UserData::Me, nullptr);
    EXPECT_TRUE(Showing(controller->LoginDialog));
    EXPECT_FALSE(Showing(controller->LinkAccountDialog));
    EXPECT_FALSE(Showing(controller->RankingDialog));
    EXPECT_FALSE(LoadingPanel::IsShowing());
    // The saved method must go with the account, or the next connection would sign the same player
    // in again without asking.
    EXPECT_EQ(SettingData::SavedSignInMethod, SignInMethod::NotSet);
    EXPECT_EQ(SettingData::SavedAccount, "");
    EXPECT_EQ(SettingData::SavedPassword, "");
    EXPECT_EQ(Kesto::CacheUtils::GetText(Kesto::CacheUtils::LocaleCacheKey), "VN");
    EXPECT_EQ(Kesto::CacheUtils::GetText("PlayerInfo?id=1"), std::nullopt);
}

TEST_F(ControllerTest, AnOutOfDateVersionAsksThenQuitsOpeningTheStoreOnYes) {
    // The no comes first on purpose. Both answers ask to quit and the request stays set, so in the
    // second round QuitRequested is true before the tap.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        LoadingPanel::Show();
        // Byte 1 says that the version is out of date; the 0 sent at the end accepts it.
        server->Receive(kit::ServerFrame(C::CategoryCheckVersion, C::FlagAuthCheckVersion).Byte(1).Bytes());
        EXPECT_FALSE(LoadingPanel::IsShowing());
        ASSERT_TRUE(Showing(MsgDialog::instance));
        EXPECT_EQ(MsgDialog::instance->content->Text(), "Your game version is out of date!\nPlease update your game to play!");
        EXPECT_EQ(MsgDialog::instance->title->Text(), "Alert");
        EXPECT_EQ(controller->QuitRequested(), yes);  // the first answer (no) already asked to quit
        EXPECT_TRUE(Tap(yes ? "Canvas/MsgDialog/Panel/Yes" : "Canvas/MsgDialog/Panel/No"));
        EXPECT_TRUE(controller->QuitRequested());
        // No address after the no, one after the yes: the store is opened by the yes alone.
        EXPECT_EQ(urls.opened.size(), yes ? 1u : 0u);
    }
    // Accepted: the saved sign-in once more.
    SettingData::SavedSignInMethod = SignInMethod::Guest;
    server->ClearSent();
    server->Receive(kit::ServerFrame(C::CategoryCheckVersion, C::FlagAuthCheckVersion).Byte(0).Bytes());
    // The accepted version leads straight to the saved guest sign-in, with no new connection in
    // between.
    EXPECT_EQ(server->Sent().size(), 1u);
}

// --- the dialog's own checks ---------------------------------------------------------------

struct CheckCase {
    // The account and password as typed, and the form's expected line. An empty line marks input
    // that passes and is sent.
    const char* account;
    const char* password;
    const char* error;
};

class AccountChecks : public ControllerTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(AccountChecks, RefuseWithTheirMessageAndSendNothing) {
    const CheckCase c = GetParam();
    controller->LoginDialog->ShowLogin();
    server->ClearSent();
    ASSERT_TRUE(Tap("Canvas/LoginDialog/Panel/SignInField/Account"));
    // Typed into whatever field the tap gave the focus, as a player would, so a tap that focuses
    // the wrong field fails here as well.
    engine().FocusedField()->TypeText(c.account);
    controller->LoginDialog->Password->SetText(c.password);
    ASSERT_TRUE(Tap("Canvas/LoginDialog/Panel/SignInField/Submit"));
    EXPECT_EQ(controller->LoginDialog->Error->Text(), c.error);
    // Covers both outcomes: with an error line nothing is sent and no overlay shows, without one a
    // frame goes out and the overlay comes up.
    EXPECT_EQ(server->Sent().empty(), std::string(c.error) != "");
    EXPECT_EQ(LoadingPanel::IsShowing(), std::string(c.error) == "");
}

// Lengths count after trimming, so " abc  " has three characters and is too short. At the upper
// end, the alphabet and five digits make 31 and are refused, while four digits make 30 and pass.
// The account is checked first, then the password.
INSTANTIATE_TEST_SUITE_P(
    Table, AccountChecks,
    ::testing::Values(CheckCase{"", "secret", "Please enter your account!"},
                      CheckCase{"   ", "secret", "Please enter your account!"},
                      CheckCase{"abc", "secret", "Account must has 4 to 30 characters!"},
                      CheckCase{" abc  ", "secret", "Account must has 4 to 30 characters!"},
                      CheckCase{"abcd", "", "Please enter your password!"},
                      CheckCase{"abcd", "abc", "Password must has 4 to 30 characters!"},
                      CheckCase{"abcdefghijklmnopqrstuvwxyz12345", "secret", "Account must has 4 to 30 characters!"},
                      CheckCase{"abcd", "abcdefghijklmnopqrstuvwxyz12345", "Password must has 4 to 30 characters!"},
                      // Characters, not bytes: four CJK characters are twelve bytes.
                      CheckCase{"象棋暗棋", "secret", ""}, CheckCase{"abcd", "secret", ""},
                      CheckCase{"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwxyz1234", ""}));

TEST_F(ControllerTest, RegisterNeedsTheSamePasswordTwice) {
    controller->LoginDialog->ShowRegister();
    server->ClearSent();
    controller->LoginDialog->RegAccount->SetText("frank");
    controller->LoginDialog->RegPass->SetText("pass1");
    controller->LoginDialog->RegRePass->SetText("pass2");
    // Both passwords have a valid length, so the only thing left to refuse is that they differ.
    ASSERT_TRUE(Tap("Canvas/LoginDialog/Panel/RegisterField/Submit"));
    EXPECT_EQ(controller->LoginDialog->Error->Text(), "Confirm password does not match!");
    EXPECT_TRUE(server->Sent().empty());
}

TEST_F(ControllerTest, TabMovesThroughTheFormAndEnterSubmitsIt) {
    controller->LoginDialog->ShowLogin();
    server->ClearSent();
    ASSERT_TRUE(Tap("Canvas/LoginDialog/Panel/SignInField/Account"));
    engine().FocusedField()->TypeText("grace");
    engine().FocusNextField();
    EXPECT_EQ(engine().FocusedField(), controller->LoginDialog->Password);
    EXPECT_TRUE(controller->LoginDialog->Password->Password());  // masked
    engine().FocusedField()->TypeText("pass1");
    engine().FocusNextField();  // round the end, inside the same dialog
    EXPECT_EQ(engine().FocusedField(), controller->LoginDialog->Account);
    // true moves backwards. From the first field that goes round to the password again, and
    // submitting there sends the whole form.
    engine().FocusNextField(true);
    engine().FocusedField()->Submit();
    const auto sent = server->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Strings(sent[0], 10, 2), (std::vector<std::string>{"grace", "pass1"}));
}

TEST_F(ControllerTest, PlayNowEmptiesTheFormsSavesGuestAndSignsIn) {
    controller->LoginDialog->ShowLogin();
    controller->LoginDialog->Account->SetText("someone");
    server->ClearSent();
    ASSERT_TRUE(Tap("Canvas/LoginDialog/Panel/PlayNow"));
    EXPECT_EQ(controller->LoginDialog->Account->Text(), "");
    // Saved at the tap, before any reply, so a connection lost meanwhile would sign in as a guest
    // again.
    EXPECT_EQ(SettingData::SavedSignInMethod, SignInMethod::Guest);
    EXPECT_TRUE(LoadingPanel::IsShowing());
    // ASSERT and not EXPECT, because the next line reads the first frame and must not run without
    // one.
    ASSERT_EQ(server->Sent().size(), 1u);
    EXPECT_EQ(server->Sent()[0].Payload[0], 0);
}

TEST_F(ControllerTest, SupportMailOpensWithTheSubjectEncoded) {
    EXPECT_EQ(LinkAccountDialog::SupportUrl("help@pavoro.test", "[Pavoro] Need help"),
              "mailto:help@pavoro.test?subject=%5BPavoro%5D%20Need%20help");
    // A plus in the text must become %2B and a space %20, so that neither is taken for the other.
    // The é is encoded byte by byte in UTF-8, which gives %C3%A9.
    EXPECT_EQ(LinkAccountDialog::SupportUrl("a@b", "1+1 é"), "mailto:a@b?subject=1%2B1%20%C3%A9");
    controller->LoginDialog->ShowLogin();
    ASSERT_TRUE(Tap("Canvas/LoginDialog/Panel/Support"));
    // The address is the SupportEmail that SetUp put into the settings.
    EXPECT_EQ(urls.opened, std::vector<std::string>{"mailto:help@pavoro.test?subject=%5BPavoro%5D%20Need%20help"});
}

TEST_F(ControllerTest, ALanguageToggleSwitchesAndSavesTheLanguage) {
    controller->LoginDialog->ShowLogin();
    EXPECT_TRUE(controller->LoginDialog->Langs[0]->IsOn());
    ASSERT_TRUE(Tap("Canvas/LoginDialog/Panel/Langs/vi"));
    // The toggles stand in the order of the language indexes: vi is the second, so its index is 1.
    // The first has to go off by itself.
    EXPECT_EQ(SettingData::Language, 1);
    EXPECT_FALSE(controller->LoginDialog->Langs[0]->IsOn());
    // Written at the toggle, without waiting for the dialog to close or for a sign-in.
    EXPECT_GT(prefs.saveCount, 0);
    // Reopened, the dialog shows the saved choice.
    controller->LoginDialog->SetActive(false);
    controller->LoginDialog->ShowLogin();
    EXPECT_TRUE(controller->LoginDialog->Langs[1]->IsOn());
}

}  // namespace
