#pragma once
// A board in a headless engine over a fake connection: seats, positions and the turns it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/setting_data.h"
#include "game/board.h"
#include "net/websocket.h"
#include "platform/engine/engine.h"
#include "platform/fakes.h"
#include "protocol/c.h"
#include "rules/room_data.h"
#include "tests/net/fake_web_socket.h"
#include "ui/msg_text.h"

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::ResetToFakes();
        RoomData::Reset();
        SettingData::ResetToDefaults();
        UserData::Me.reset();
        endpoint.SetClientFactory(factory.Make());
        endpoint.IsDebug = false;
        endpoint.DevServer = {Kesto::WebsocketProtocol::WS, "127.0.0.1", 1, "/"};
        endpoint.ClientVersion = 1;
        endpoint.Start();
        factory.Latest->RaiseOpen();
        endpoint.Update();
        MsgText::Create(engine.Canvas());
        board = Board::Create(engine.World());
        board->Init();
    }
    void TearDown() override {
        RoomData::Reset();
        UserData::Me.reset();
    }

    // Seats: the local user (id 1) plays `mine` (None: a spectator; seats 2 and 3 then play).
    void Seat(PieceColor mine, bool ready1 = true, bool ready2 = true) {
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Id = 1;
        auto a = std::make_shared<UserData>(), b = std::make_shared<UserData>();
        a->Id = mine == PieceColor::None ? 2 : 1;
        a->Color = mine == PieceColor::Blue ? PieceColor::Blue : PieceColor::Red;
        b->Id = 3;
        b->Color = Opposite(a->Color);
        a->IsReady = ready1;
        b->IsReady = ready2;
        RoomData::User1 = a;
        RoomData::User2 = b;
    }
    // The standard start and the moves given (Red moved first).
    void Start(const std::vector<int32_t>& moves = {}) {
        RoomData::IsTovik = false;
        RoomData::UserTurn = PieceColor::Red;  // each replayed move switches it
        RoomData::InitWithData({}, moves);
    }
    // A position of the given words; `turn` to move.
    void Load(const std::vector<int32_t>& words, PieceColor turn, bool covered = false) {
        RoomData::IsTovik = covered;
        RoomData::UserTurn = turn;
        for (int32_t& c : RoomData::BoardData.Cells) c = 0;
        for (int32_t w : words) RoomData::BoardData.Set(GetPiecePosX(w), GetPiecePosY(w), w);
        RoomData::MoveState.clear();
        RoomData::EatState.clear();
        board->OnBoardLoaded();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0 / 60);
    }

    Piece* At(int x, int y) { return board->BoardData[y][x]; }
    // Names of the active markers under the board, sorted.
    std::vector<std::string> Markers() {
        std::vector<std::string> out;
        for (size_t i = 0; i < board->ChildCount(); ++i) {
            Node* n = board->Child(i);
            const std::string& name = n->Name();
            if (n->ActiveSelf() && (name.starts_with("MovablePoint") || name.starts_with("CantMove"))) out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The turns sent, as (fromX, fromY, toX, toY).
    std::vector<std::array<int, 4>> Turns() {
        std::vector<std::array<int, 4>> out;
        for (const auto& s : factory.Log->Sent)
            if (s.Binary && s.Bytes.size() >= 8 && s.Bytes[0] == C::CategoryGame && s.Bytes[1] == C::FlagGameTurn)
                out.push_back({s.Bytes[4], s.Bytes[5], s.Bytes[6], s.Bytes[7]});
        return out;
    }
    // Screen point of model square (x, y) as the viewer sees it.
    Vec2 ScreenOf(int x, int y) {
        return engine.MainCamera().WorldToScreen(board->WorldPosition() + board->PointOf(x, y));
    }

    Engine engine;
    FakeWebSocketFactory factory;
    Kesto::Websocket endpoint;
    Board* board = nullptr;
};
