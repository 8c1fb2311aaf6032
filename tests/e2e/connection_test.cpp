// The client against the real local server: it connects, shows the server going away, tries again
// every five seconds and, once the server is back on the same port and data, signs the same
// player in again by itself.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e/e2e_harness.h"

namespace {

TEST(Connection, TheServerGoneAndBackSignsTheSamePlayerInAgain) {
    e2e::Server server;
    ASSERT_TRUE(server.Running());
    e2e::Client client(server.Url());
    const std::string name = "Canvas/MenuUI/Summary/UserName";
    ASSERT_TRUE(client.Until("Canvas/LoginDialog/Panel/PlayNow")) << client.GetProcess().ErrorText();
    ASSERT_TRUE(client.Tap("Canvas/LoginDialog/Panel/PlayNow"));
    ASSERT_TRUE(client.UntilText("Player")) << client.GetProcess().ErrorText();
    const std::string player = client.SceneNode(name).value("text", "");
    ASSERT_FALSE(player.empty());

    server.Stop();
    ASSERT_TRUE(client.Until("Canvas/ConnectPanel"));
    EXPECT_TRUE(client.UntilText("Connecting..."));
    const auto down = std::chrono::steady_clock::now();
    // Back on the same port and data at once: the next attempt, five seconds after the close,
    // finds it.
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(client.Send("until Canvas/LoadingPanel 12")["ok"]) << client.GetProcess().ErrorText();
    // Not at once: the client waits out its pause before it tries again (a busy machine only makes
    // it later, within the 12 s above).
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - down).count();
    EXPECT_GE(seconds, 4.0);
    // Signed in again as the same player, with nothing left over the menu.
    ASSERT_TRUE(client.Send("frames 1")["ok"]);
    for (int i = 0; i < 100 && !client.SceneNode("Canvas/LoadingPanel").is_null(); ++i) client.Send("wait 0.05");
    EXPECT_EQ(client.SceneNode(name).value("text", ""), player);
    EXPECT_TRUE(client.SceneNode("Canvas/LoadingPanel").is_null());
    EXPECT_TRUE(client.SceneNode("Canvas/ConnectPanel").is_null());
    EXPECT_TRUE(client.SceneNode("Canvas/LoginDialog").is_null());
    EXPECT_EQ(client.Quit(), 0);
}

}  // namespace
