#pragma once
// What the server's tests say to a running server and wait for over a TestClient, the raw
// protocol as a client speaks it: a guest's sign-in, the next table, a move seen, a query's JSON.
// Shared by the tests of one server on loopback and of several nodes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/server/proto.h"
#include "tests/server/test_client.h"

namespace testkit {

// A helpmate found with the rules engine: Red's cannon takes a soldier and then the elephant
// behind Blue's advisor, which has just blocked its own general.
inline const std::vector<int32_t> kMateLine = {0x02020201, 0x07020701, 0x06020202, 0x08040905, 0x09020602};

// Signs in as a guest of this device; the reply (empty, and the test failed, when none comes).
inline proto::SignInReply Guest(TestClient& c, const std::string& device, const std::string& name = "Player12345",
                                int32_t resume = 0, int32_t version = 1) {
    c.Send(proto::SignInGuest(device, name, resume, version));
    auto f = c.Expect(C::CategoryAuth, C::FlagAuthSignIn);
    EXPECT_TRUE(f.has_value());
    return f ? proto::ReadSignIn(*f) : proto::SignInReply{};
}

// The next table the client is sent (empty, and the test failed, when none comes).
inline proto::MatchStart NextMatch(TestClient& c) {
    auto f = c.Expect(C::CategoryGame, C::FlagGameMatch);
    EXPECT_TRUE(f.has_value());
    return f ? proto::ReadMatchStart(*f) : proto::MatchStart{};
}

// The turn message of `move`: the moves before it may still be queued ahead of it.
inline std::optional<proto::TurnMsg> NextTurn(TestClient& c, int32_t move) {
    for (int i = 0; i < 3; ++i) {
        auto f = c.Expect(C::CategoryGame, C::FlagGameTurn);
        if (!f) return std::nullopt;
        if (proto::ReadTurn(*f).Move == move) return proto::ReadTurn(*f);
    }
    return std::nullopt;
}

// Plays the move and returns the turn message the mover gets back.
inline std::optional<proto::TurnMsg> Play(TestClient& mover, int32_t move) {
    mover.Send(proto::Turn(move));
    return NextTurn(mover, move);
}

// A query's answer as JSON (null when none comes, a discarded value when it does not parse).
inline nlohmann::json QueryJson(TestClient& c, const std::string& q) {
    return nlohmann::json::parse(c.Query(q).value_or("null"), nullptr, false);
}

}  // namespace testkit
