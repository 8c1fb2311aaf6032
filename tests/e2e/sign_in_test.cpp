// Signing in on the real local server, each client a process of its own under --control.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "protocol/c.h"
#include "tests/e2e/e2e_steps.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

namespace {

using e2e::Register;
using e2e::Text;

const std::string kDialog = "Canvas/LoginDialog";
const std::string kAccount = kDialog + "/Panel/SignInField/Account";
const std::string kPassword = kDialog + "/Panel/SignInField/Password";
const std::string kSignIn = kDialog + "/Panel/SignInField/Submit";
const std::string kError = kDialog + "/Panel/Error";
const std::string kName = "Canvas/MenuUI/Summary/UserName";
const std::string kHeart = "Canvas/MenuUI/Summary/Heart";


// Neither the loading overlay nor the connecting one is up.
::testing::AssertionResult NoOverlay(e2e::Client& c) {
    for (const char* p : {"Canvas/LoadingPanel", "Canvas/ConnectPanel"})
        if (!c.SceneNode(p).is_null()) return ::testing::AssertionFailure() << p << " is showing";
    return ::testing::AssertionSuccess();
}

std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SignIn, FirstStartShowsTheSignInDialogWithNoOverlayLeft) {
    e2e::Server server;
    ASSERT_TRUE(server.Running());
    e2e::Client client(server.Url());
    ASSERT_TRUE(client.Until(kAccount)) << client.GetProcess().ErrorText();
    EXPECT_TRUE(client.Until(kDialog + "/Panel/RegisterButton", 0.2) == false);  // the tabs are inside their strip
    EXPECT_TRUE(NoOverlay(client));
    // Nothing covers the form: a tap reaches the field.
    EXPECT_TRUE(client.Tap(kAccount));
    EXPECT_EQ(client.Quit(), 0);
}

TEST(SignIn, PlayNowSignsInAsAGuestAndShowsTheMenu) {
    e2e::Server server;
    e2e::Client client(server.Url());
    ASSERT_TRUE(client.Until(kDialog + "/Panel/PlayNow")) << client.GetProcess().ErrorText();
    ASSERT_TRUE(client.Tap(kDialog + "/Panel/PlayNow"));
    ASSERT_TRUE(client.UntilText("Player")) << client.GetProcess().ErrorText();
    EXPECT_TRUE(std::regex_match(Text(client, kName), std::regex("Player[0-9]{5}"))) << Text(client, kName);
    EXPECT_EQ(Text(client, kHeart), "10");  // the server's starting hearts
    EXPECT_TRUE(client.SceneNode(kDialog).is_null());
    EXPECT_TRUE(NoOverlay(client));
    EXPECT_EQ(client.Quit(), 0);
}

TEST(SignIn, ARegisteredAccountSignsInByItselfOnTheNextStart) {
    e2e::Server server;
    e2e::TempFolder data("pavoro-e2e-account");
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    o.dataFolder = data.Path();
    o.keyring = true;
    {
        e2e::Client first(o);
        ASSERT_TRUE(Register(first, "alice_e2e", "secret-one")) << first.GetProcess().ErrorText();
        EXPECT_EQ(first.Quit(), 0);
    }
    e2e::Client second(o);
    ASSERT_TRUE(second.Until(kName)) << second.GetProcess().ErrorText();
    ASSERT_TRUE(second.UntilText("alice_e2e")) << second.GetProcess().ErrorText();
    EXPECT_EQ(Text(second, kName), "alice_e2e");
    EXPECT_TRUE(second.SceneNode(kDialog).is_null());
    EXPECT_TRUE(NoOverlay(second));
    EXPECT_EQ(second.Quit(), 0);
    // The password lives in the keyring only: no other file the client wrote holds it in clear.
    // The keyring's own folder is not walked (its daemon may still be writing it as it goes).
    std::error_code ec;
    int files = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(data.Path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == "keyrings") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        ++files;
        EXPECT_EQ(FileText(it->path()).find("secret-one"), std::string::npos) << it->path();
    }
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_GT(files, 0) << "the client saved nothing in its data folder";
}

// Guesses at an account's password from other loopback addresses, each on a connection of its
// own, one every 100 ms until stopped (at most a minute's worth).
class Guesser {
public:
    Guesser(int port, std::string account) : mPort(port), mAccount(std::move(account)) {
        mThread = std::thread([this] { Run(); });
    }
    ~Guesser() {
        mStop = true;
        mThread.join();
    }
    int Guesses() const { return mGuesses; }

private:
    void Run() {
        for (int i = 0; i < 600 && !mStop; ++i) {
            TestClientOptions from;
            from.From = "127.0.0." + std::to_string(2 + i % 200);
            TestClient c(static_cast<uint16_t>(mPort), from);
            c.Send(proto::SignInAccount(mAccount, "guess-" + std::to_string(i)));
            c.Expect(C::CategoryAuth, C::FlagAuthSignIn, std::chrono::seconds(5));
            ++mGuesses;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const int mPort;
    const std::string mAccount;
    std::atomic<bool> mStop{false};
    std::atomic<int> mGuesses{0};
    std::thread mThread;
};

TEST(SignIn, TheOwnersDeviceSignsInByItselfWhileAnAttackerKeepsTheAccountLocked) {
    e2e::Server server;
    e2e::TempFolder data("pavoro-e2e-owner");
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    o.dataFolder = data.Path();
    o.keyring = true;
    {
        e2e::Client first(o);
        ASSERT_TRUE(Register(first, "owner_e2e", "secret-two")) << first.GetProcess().ErrorText();
        EXPECT_EQ(first.Quit(), 0);
    }
    // Guessing long enough that the account's shared lock stays closed: its waits double with
    // every guess that gets through.
    Guesser attacker(server.Port(), "owner_e2e");
    for (int i = 0; i < 200 && attacker.Guesses() < 40; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(attacker.Guesses(), 40);
    // The next start shows the code of the last sign-in, kept with the password: a device the
    // account knows, let in at once.
    e2e::Client second(o);
    ASSERT_TRUE(second.UntilText("owner_e2e", 15)) << second.GetProcess().ErrorText();
    EXPECT_TRUE(second.SceneNode(kDialog).is_null());
    EXPECT_TRUE(NoOverlay(second));
    EXPECT_EQ(second.Quit(), 0);
}

TEST(SignIn, SignOutReturnsToTheSignInDialogAndAWrongPasswordIsRefused) {
    e2e::Server server;
    e2e::Client client(server.Url());
    ASSERT_TRUE(Register(client, "bob_e2e", "right-pass")) << client.GetProcess().ErrorText();
    ASSERT_TRUE(client.Tap("Canvas/MenuUI/Summary/SignOut"));
    ASSERT_TRUE(client.UntilText("Do you want to sign out?"));
    ASSERT_TRUE(client.Tap("Canvas/MsgDialog/Panel/Yes"));
    ASSERT_TRUE(client.Until(kAccount)) << client.GetProcess().ErrorText();
    EXPECT_TRUE(NoOverlay(client));

    ASSERT_TRUE(client.Send("type " + kAccount + " bob_e2e")["ok"]);
    ASSERT_TRUE(client.Send("type " + kPassword + " wrong-pass")["ok"]);
    ASSERT_TRUE(client.Send("submit " + kPassword)["ok"]);  // Enter in the field
    ASSERT_TRUE(client.UntilText("Account or Password does not match!")) << client.GetProcess().ErrorText();
    EXPECT_EQ(Text(client, kAccount), "");
    EXPECT_TRUE(NoOverlay(client));
    EXPECT_EQ(client.Quit(), 0);
}

TEST(SignIn, AThreeCharacterNameIsRefusedWithoutAsking) {
    e2e::Server server;
    e2e::Client client(server.Url());
    ASSERT_TRUE(client.Until(kAccount)) << client.GetProcess().ErrorText();
    ASSERT_TRUE(client.Send("type " + kAccount + " abc")["ok"]);
    ASSERT_TRUE(client.Send("type " + kPassword + " secret")["ok"]);
    ASSERT_TRUE(client.Tap(kSignIn));
    EXPECT_EQ(Text(client, kError), "Account must has 4 to 30 characters!");
    // Had it gone out, the loading overlay would show and the server's refusal ("Account or
    // Password does not match!", as for any unknown name) would replace the message.
    EXPECT_TRUE(NoOverlay(client));
    EXPECT_FALSE(client.UntilText("does not match", 1.5));
    EXPECT_EQ(Text(client, kError), "Account must has 4 to 30 characters!");
    EXPECT_EQ(Text(client, kAccount), "abc");  // the inputs stay filled
    EXPECT_EQ(client.Quit(), 0);
}

}  // namespace
