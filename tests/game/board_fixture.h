#pragma once
// A board in the scene kit's engine over a fake server: seats, positions and the turns it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/setting_data.h"
#include "game/board.h"
#include "protocol/c.h"
#include "rules/room_data.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/msg_text.h"

class BoardFixture : public kit::SceneTest {
protected:
    void SetUp() override {
        // The screen fitting's camera for a portrait screen of the reference shape.
        engine().MainCamera().SetOrthographicSize(6.7f);
        MsgText::Create(engine().Canvas());
        board = Board::Create(engine().World());
        board->Init();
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
        for (int i = 0; i < n; ++i) engine().Frame(1.0 / 60);
    }

    Piece* At(int x, int y) { return board->BoardData[y][x]; }
    static std::string PathOf(const Node* n) { return "World/Board/" + n->Name(); }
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
        for (const kit::SentFrame& f : server.Sent())
            if (f.Category == C::CategoryGame && f.Flag == C::FlagGameTurn && f.Payload.size() == 4)
                out.push_back({f.Payload[0], f.Payload[1], f.Payload[2], f.Payload[3]});
        return out;
    }
    // Screen point of model square (x, y) as the viewer sees it.
    Vec2 ScreenOf(int x, int y) {
        return engine().MainCamera().WorldToScreen(board->WorldPosition() + board->PointOf(x, y));
    }

    kit::FakeServer server{false};
    Board* board = nullptr;
};
