/*
 * Checks how server addresses and client settings turn from text into records, and how request
 * records are reused. An address goes in through ServerInfo::Parse and comes back through
 * ConnString; settings go through ClientConfig::Parse, or through Load when they are read from an
 * asset store. A refused input shows as an empty or false result, and the settings calls can also
 * write a reason to an error string. The tests share no fixture, so each builds its own data.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "net/client_config.h"
#include "net/server_info.h"
#include "net/rest_api_data.h"
#include "platform/fakes.h"

using Kesto::ClientConfig;
using Kesto::ServerInfo;
using Kesto::WebsocketProtocol;

TEST(ServerInfo, BuildsAndParsesAddresses) {
    EXPECT_EQ((ServerInfo{WebsocketProtocol::WS, "example.org", 8080, ""}).ConnString(), "ws://example.org:8080");
    EXPECT_EQ((ServerInfo{WebsocketProtocol::WSS, "10.0.0.2", 443, "/game"}).ConnString(), "wss://10.0.0.2:443/game");

    // The path keeps its leading slash, so the four parsed fields are enough for ConnString to
    // rebuild the same text.
    auto a = ServerInfo::Parse("ws://127.0.0.1:9000/play");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Protocol, WebsocketProtocol::WS);
    EXPECT_EQ(a->Ip, "127.0.0.1");
    EXPECT_EQ(a->Port, 9000);
    EXPECT_EQ(a->Uri, "/play");
    EXPECT_EQ(a->ConnString(), "ws://127.0.0.1:9000/play");
    auto b = ServerInfo::Parse("wss://h:1");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Protocol, WebsocketProtocol::WSS);
    EXPECT_EQ(b->Uri, "");

    // In turn: wrong scheme, no port, empty host, ports just outside 1 to 65535, a letter after
    // the digits, a user part, a single slash, and no text.
    for (const char* bad : {"http://h:80/", "ws://h/", "ws://:80/", "ws://h:0/", "ws://h:65536/", "ws://h:8x/",
                            "ws://user@h:80/", "ws:/h:80", ""}) {
        EXPECT_FALSE(ServerInfo::Parse(bad)) << bad;
    }
}

TEST(ClientConfig, ReadsTheShippedSettingsFile) {
    std::ifstream in(std::string(PAVORO_ASSET_DIR) + "/" + ClientConfig::AssetPath);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    FakeAssets assets;
    assets.files[ClientConfig::AssetPath] = text.str();
    std::string error;
    auto c = ClientConfig::Load(assets, &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->EncriptKey, "Tk8$vQ3pWn+5rJ?x");
    // Version 2: the shipped client takes covered identities as they are revealed.
    EXPECT_EQ(c->ClientVersion, 2);
    EXPECT_FALSE(c->IsDebug);
    EXPECT_FALSE(c->LiveServer.Ip.empty());
    EXPECT_FALSE(c->DevServer.Ip.empty());
}

TEST(ClientConfig, RejectsIncompleteSettingsWithoutShowingTheKey) {
    // LiveServer names its protocol while DevServer gives it as a number, so both forms must
    // parse. The left-out Uri, IsDebug and ClientVersion must fall back to the values checked
    // below.
    const char* good = R"({"LiveServer":{"Protocol":"WSS","Ip":"a","Port":443,"Uri":"/x"},
                           "DevServer":{"Protocol":0,"Ip":"b","Port":8080},
                           "EncriptKey":"secret-key-text"})";
    auto c = ClientConfig::Parse(good);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->LiveServer.Protocol, WebsocketProtocol::WSS);
    EXPECT_EQ(c->DevServer.Uri, "");
    EXPECT_EQ(c->IsDebug, ClientConfig::DefaultIsDebug);
    EXPECT_EQ(c->ClientVersion, 1);

    for (const char* bad : {
             "not json",
             "[]",
             R"({"DevServer":{"Protocol":"WS","Ip":"b","Port":1},"EncriptKey":"k"})",
             R"({"LiveServer":{"Protocol":"FTP","Ip":"a","Port":1},"DevServer":{"Protocol":"WS","Ip":"b","Port":1},"EncriptKey":"k"})",
             R"({"LiveServer":{"Protocol":"WS","Ip":"a","Port":70000},"DevServer":{"Protocol":"WS","Ip":"b","Port":1},"EncriptKey":"k"})",
             R"({"LiveServer":{"Protocol":"WS","Ip":"a","Port":1},"DevServer":{"Protocol":"WS","Ip":"b","Port":1}})",
             R"({"LiveServer":{"Protocol":"WS","Ip":"a","Port":1},"DevServer":{"Protocol":"WS","Ip":"b","Port":1},"EncriptKey":"k","IsDebug":"yes"})",
         }) {
        std::string error;
        EXPECT_FALSE(ClientConfig::Parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("secret-key-text"), std::string::npos);
    }
    // The store holds no file, and Load is called without an error pointer, which is optional.
    FakeAssets none;
    EXPECT_FALSE(ClientConfig::Load(none));
}

TEST(ClientConfig, ServerOptionReplacesTheChosenRecord) {
    ClientConfig c;
    c.LiveServer = {WebsocketProtocol::WSS, "live", 443, "/"};
    c.DevServer = {WebsocketProtocol::WS, "dev", 80, "/"};
    // IsDebug decides which record an override writes to: LiveServer when false, DevServer when
    // true. The other one must keep its values.
    c.IsDebug = false;
    ASSERT_TRUE(c.OverrideServer("ws://127.0.0.1:40123/"));
    EXPECT_EQ(c.ChosenServer().ConnString(), "ws://127.0.0.1:40123/");
    EXPECT_EQ(c.DevServer.Ip, "dev");

    c.IsDebug = true;
    ASSERT_TRUE(c.OverrideServer("wss://dev2:444/p"));
    EXPECT_EQ(c.DevServer.ConnString(), "wss://dev2:444/p");

    for (const char* bad : {"", "127.0.0.1:80", "http://dev:80/", "ws://dev/"}) {
        EXPECT_FALSE(c.OverrideServer(bad)) << bad;
    }
    EXPECT_EQ(c.DevServer.ConnString(), "wss://dev2:444/p");  // unchanged by a bad address
}

TEST(RestApiData, PoolRecyclesRecords) {
    // The pool is shared through static calls, so growth is measured from this count.
    size_t before = Kesto::RestApiData::PoolSize();
    auto* a = Kesto::RestApiData::Create("a", nullptr);
    auto* b = Kesto::RestApiData::Create("b", nullptr);
    // Giving a back lets the third Create reuse it with a new Url, so three calls add only two
    // records.
    a->Despawn();
    auto* c = Kesto::RestApiData::Create("c", nullptr);
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->Url, "c");
    EXPECT_EQ(Kesto::RestApiData::PoolSize(), before + 2);
    // c and a are the same record, so it is given back once, through c.
    b->Despawn();
    c->Despawn();
}
