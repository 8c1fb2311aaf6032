// The client against the real local server: it connects, shows the server going away, and
// connects again by itself once the server is back on the same port.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"

namespace {

TEST(Connection, ConnectsNoticesTheServerGoneAndReconnects) {
    e2e::Server server;
    ASSERT_TRUE(server.Running());
    e2e::Client client(server.Url());
    const std::string status = "Canvas/ConnectionStatus";

    ASSERT_TRUE(client.UntilText("Connected")) << client.GetProcess().ErrorText();
    EXPECT_EQ(client.SceneNode(status).value("text", ""), "Connected");

    server.Stop();
    EXPECT_TRUE(client.UntilText("Connecting..."));
    EXPECT_EQ(client.SceneNode(status).value("text", ""), "Connecting...");

    // Back on the same port: the retry five seconds later finds it.
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(client.UntilText("Connected", 15)) << client.GetProcess().ErrorText();
    EXPECT_EQ(client.Quit(), 0);
}

}  // namespace
