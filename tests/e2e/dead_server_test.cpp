// A server that hangs (its connections stay open, nothing is answered, not even a ping) seen by a
// real client through a relay that goes quiet on command: the client notices at the table, on the
// menu and while signing in, shows that it is reconnecting, and comes back to its table when the
// server answers again. A server that answers everything but the queries does not hold the
// client on its loading panel. Each prints how long the client took.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tests/e2e/mute_proxy.h"
#include "tests/e2e/table_player.h"

namespace {

namespace P = e2e::GamePaths;
using Clock = std::chrono::steady_clock;
using Mode = e2e::MuteProxy::Mode;

const std::string kConnect = "Canvas/ConnectPanel";
const std::string kLoading = "Canvas/LoadingPanel";

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

e2e::Client::Options Through(const e2e::MuteProxy& proxy) {
    e2e::Client::Options o;
    o.serverUrl = proxy.Url();
    o.extraArgs = {"--ads", "none"};
    return o;
}

// Until the reconnecting panel shows, at most `seconds` after the server went quiet at `since`.
::testing::AssertionResult NoticedWithin(e2e::Client& c, double seconds, Clock::time_point since, const char* where) {
    if (!c.Until(kConnect, seconds)) return ::testing::AssertionFailure() << "not noticed in " << seconds << " s";
    std::printf("[dead server] %s: noticed %.1f s after the server went quiet\n", where, Since(since));
    if (!c.UntilText("Connecting...")) return ::testing::AssertionFailure() << "no reconnecting state shown";
    return ::testing::AssertionSuccess();
}

TEST(DeadServer, AtTheTableItIsNoticedWithinFifteenSecondsAndTheGameGoesOnWhenItAnswersAgain) {
    e2e::Server::Options so;
    so.botWait = 0.2;
    e2e::Server server(so);
    e2e::MuteProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Listening());
    e2e::Client c(Through(proxy));
    e2e::TablePlayer me(c);
    ASSERT_TRUE(me.PlayingTheBot());
    const std::string name = e2e::TextAt(c.Scene(), P::kGame + "Side/Me/Name");
    ASSERT_FALSE(name.empty());

    proxy.SetMode(Mode::Silent);
    ASSERT_TRUE(NoticedWithin(c, 15, Clock::now(), "at the table")) << c.GetProcess().ErrorText();
    const auto back = Clock::now();
    proxy.SetMode(Mode::Pass);
    // The same guest signed in again by itself, back in its seat of the running game.
    ASSERT_TRUE(c.UntilScene([&](const e2e::Json& n) {
        const e2e::Json* lose = e2e::NodeAt(n, P::kLose);
        return !e2e::NodeAt(n, kConnect) && e2e::TextAt(n, P::kGame + "Side/Me/Name") == name && lose &&
               (*lose)["interactable"].get<bool>();
    }, 40)) << c.GetProcess().ErrorText();
    std::printf("[dead server] at the table: back in the game %.1f s after the server answered again\n", Since(back));
    const std::optional<e2e::HeldBoard> held = me.ReadBoard();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->Mine, me.Color());
    EXPECT_EQ(c.Quit(), 0);
}

TEST(DeadServer, WhileSigningInItIsNoticedWithinThirtySecondsAndTheSignInMadeAgainWhenItAnswers) {
    e2e::Server server;
    e2e::MuteProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Listening());
    e2e::Client c(Through(proxy));
    // The sign-in goes out and nothing ever comes back.
    ASSERT_TRUE(c.Until(P::kPlayNow, 15)) << c.GetProcess().ErrorText();
    proxy.SetMode(Mode::Silent);
    const auto quiet = Clock::now();
    ASSERT_TRUE(c.TapWhenFree(P::kPlayNow));
    ASSERT_TRUE(NoticedWithin(c, 30, quiet, "while signing in")) << c.GetProcess().ErrorText();
    // Back: the guest sign-in that was cut off is made again by itself, on to the menu.
    proxy.SetMode(Mode::Pass);
    ASSERT_TRUE(c.UntilScene([](const e2e::Json& n) {
        return !e2e::NodeAt(n, kConnect) && !e2e::NodeAt(n, kLoading) &&
               e2e::TextAt(n, P::kUserName).rfind("Player", 0) == 0;
    }, 40)) << c.GetProcess().ErrorText();
    EXPECT_EQ(c.Quit(), 0);
}

TEST(DeadServer, OnTheMenuItIsNoticedWithinThirtySeconds) {
    e2e::Server server;
    e2e::MuteProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Listening());
    e2e::Client c(Through(proxy));
    e2e::TablePlayer me(c);
    ASSERT_TRUE(me.SignInAsGuest()) << c.GetProcess().ErrorText();
    ASSERT_TRUE(c.UntilScene([](const e2e::Json& n) { return !e2e::NodeAt(n, kLoading); }, 15));
    proxy.SetMode(Mode::Silent);
    ASSERT_TRUE(NoticedWithin(c, 30, Clock::now(), "on the menu")) << c.GetProcess().ErrorText();
    EXPECT_EQ(c.Quit(), 0);
}

TEST(DeadServer, AQueryThatIsNeverAnsweredReleasesTheLoadingPanelWithinThirtySeconds) {
    e2e::Server server;
    e2e::MuteProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Listening());
    // Pings, binary frames, everything but the answers to the text queries: the first of them
    // (the country code) is asked on connecting, behind the loading panel.
    proxy.SetMode(Mode::DropText);
    const auto start = Clock::now();
    e2e::Client c(Through(proxy));
    ASSERT_TRUE(c.UntilScene([](const e2e::Json& n) {
        return !e2e::NodeAt(n, kLoading) && !e2e::NodeAt(n, kConnect) && e2e::NodeAt(n, P::kPlayNow);
    }, 30)) << c.GetProcess().ErrorText();
    std::printf("[dead server] a mute query: the sign-in dialog free %.1f s after the start\n", Since(start));
    // Still connected all along: it was the query that failed, not the link.
    EXPECT_EQ(proxy.Accepted(), 1);
    EXPECT_TRUE(c.Tap(P::kPlayNow));
    EXPECT_EQ(c.Quit(), 0);
}

}  // namespace
