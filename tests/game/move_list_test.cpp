// The move list beside the board and the keyboard and mouse of the game screen, in process: the
// moves as numbered pairs with the one on the board picked out, in a live game, in the covered
// variant and in a replay (touched moves and the keys step it); typed moves; turning the board
// round; putting a selection down.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "core/setting_data.h"
#include "game/board_coordinates.h"
#include "game/move_list.h"
#include "protocol/c.h"
#include "rules/fen.h"
#include "rules/move_gen.h"
#include "tests/game/game_table_fixture.h"
#include "ui/scene_probe.h"
#include "ui/ui_kit.h"

namespace {

using gametest::GameTableTest;
using gametest::Seat;

const std::string kList = "Canvas/GameUI/Side/MoveList/List/";
const std::string kRows = kList + "Scroll/Content/";

class MoveListTest : public GameTableTest {
protected:
    MoveList* List() { return ui->Moves; }
    std::string CellText(size_t index) {
        auto* cell = Find(kRows + MoveList::CellPath(index) + "/Text");
        auto* label = dynamic_cast<Label*>(cell);
        return label && label->ActiveInHierarchy() ? label->Text() : "";
    }
    bool Highlighted(size_t index) {
        auto* cell = dynamic_cast<Button*>(Find(kRows + MoveList::CellPath(index)));
        return cell && cell->GetColor().a > 0;
    }
    void Turn(int32_t move) {
        listener.OnTurn({MoveFromX(move), MoveFromY(move), MoveToX(move), MoveToY(move), false, 0, 0});
        Settle();
    }
    void PressKey(Key key) {
        engine().PressKey(key);
        engine().Frame(1.0 / 60);
        engine().Frame(1.0 / 60);
    }
    void Review(const std::vector<int32_t>& moves, int32_t id = 0) {
        MatchRecord r;
        r.Id = id;
        r.Seat1 = {7, "Ann", "VN", 0, PieceColor::Red};
        r.Seat2 = {8, "Bo", "JP", 0, PieceColor::Blue};
        r.Moves = moves;
        r.UserWinId = 7;
        controller.SwitchToGame(nullptr);
        RoomData::LoadReview(r);
        RunSeconds(0.1);
    }
};

const std::vector<int32_t> kOpening{MakeMove(7, 2, 4, 2), MakeMove(7, 9, 6, 7), MakeMove(7, 0, 6, 2),
                                    MakeMove(8, 9, 7, 9), MakeMove(4, 2, 4, 6)};

}  // namespace

TEST_F(MoveListTest, NothingIsMissingFromTheList) {
    EXPECT_EQ(MoveList::Refs().Bind(*List(), List()), std::vector<std::string>{});
}

TEST_F(MoveListTest, ALiveGameListsOneEntryPerPlyInPairsWithTheLastPickedOut) {
    Playing(1);
    RunSeconds(0.1);
    EXPECT_TRUE(List()->Empty->ActiveInHierarchy());
    EXPECT_EQ(List()->Current(), -1);
    const std::vector<std::string> wxf{"C2.5", "H8+7", "H2+3", "R9.8", "C5+4"};
    for (size_t i = 0; i < kOpening.size(); ++i) {
        Turn(kOpening[i]);
        EXPECT_EQ(List()->MoveTexts(), std::vector<std::string>(wxf.begin(), wxf.begin() + static_cast<long>(i) + 1));
        EXPECT_EQ(List()->Current(), static_cast<int32_t>(i));
        for (size_t k = 0; k <= i; ++k) {
            EXPECT_EQ(CellText(k), wxf[k]) << k;
            EXPECT_EQ(Highlighted(k), k == i) << k;
        }
    }
    EXPECT_FALSE(List()->Empty->ActiveInHierarchy());
    EXPECT_EQ(dynamic_cast<Label*>(Find(kRows + "Row2/Number"))->Text(), "3.");
    EXPECT_FALSE(Find(kRows + "Row2/Moves/Blue")->ActiveInHierarchy());  // Black has not answered yet

    // An undo of two takes both moves off the list.
    RoomData::Undo(2);
    RunSeconds(0.1);
    EXPECT_EQ(List()->MoveTexts(), (std::vector<std::string>{"C2.5", "H8+7", "H2+3"}));
    EXPECT_TRUE(Highlighted(2));
    EXPECT_FALSE(Find(kRows + "Row2")->ActiveInHierarchy() && Find(kRows + "Row2/Moves/Red")->ActiveInHierarchy() &&
                 Find(kRows + "Row2/Moves/Blue")->ActiveInHierarchy());

    // Another notation, chosen in the options, rewrites the list.
    SettingData::MoveNotation = 1;
    RunSeconds(0.1);
    EXPECT_EQ(List()->MoveTexts(), (std::vector<std::string>{"炮二平五", "马８进７", "马二进三"}));
    SettingData::MoveNotation = 2;
    RunSeconds(0.1);
    EXPECT_EQ(CellText(0), "h2e2");
}

TEST_F(MoveListTest, ACoveredPieceIsNamedByTheSquareItLeavesAndShowsItsFaceOnlyFromItsMove) {
    SignIn(1);
    Enter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue), {}, PieceColor::Red, true);
    listener.OnReady({ReadyResult::Accepted, 1});
    listener.OnReady({ReadyResult::Accepted, 2});
    RunSeconds(0.1);
    // Whatever the deal put on (0, 3), it moves as the soldier of that square.
    const int32_t dealt = RoomData::BoardData.At(0, 3);
    ASSERT_TRUE(GetPieceHidden(dealt));
    Turn(MakeMove(0, 3, 0, 4));
    const std::string face(1, "?KAEHRCP"[static_cast<int>(KindOf(GetPieceType(dealt)))]);
    EXPECT_EQ(List()->MoveTexts(), std::vector<std::string>{"P9+1=" + face});
    // The list is rebuilt from the start for every move: the start it rebuilds from has every
    // piece face down but the generals, as the game began.
    const Position start = MoveList::StartOf(RoomData::BoardData, RoomData::MoveState, RoomData::EatState);
    for (int32_t w : start.Cells) {
        if (w != 0) {
            EXPECT_EQ(GetPieceHidden(w) != 0, GetPieceType(w) != PieceType::General);
        }
    }
    Turn(MakeMove(0, 6, 0, 5));
    ASSERT_EQ(List()->MoveTexts().size(), 2u);
    EXPECT_EQ(List()->MoveTexts()[0], "P9+1=" + face);  // the earlier text stays as it was
    EXPECT_EQ(List()->MoveTexts()[1].rfind("P1+1=", 0), 0u);
}

TEST_F(MoveListTest, InAReplayATouchedMoveAndTheKeysGoToThatPosition) {
    SignIn(3);
    // A column of rows, as beside a landscape board.
    Ui::Place(Find("Canvas/GameUI/Side/MoveList"), Ui::At(0, 0, 500, 600));
    Review(kOpening);
    auto fenAfter = [&](int32_t index) {
        Position pos = StartPosition(false, false);
        for (int32_t i = 0; i <= index; ++i) ApplyMove(pos, kOpening[static_cast<size_t>(i)]);
        return ToFen(pos, PieceColor::Red);
    };
    auto shown = [&] { return ToFen(RoomData::BoardData, PieceColor::Red); };
    EXPECT_EQ(List()->MoveTexts().size(), 5u);  // the whole record, from the first position on
    EXPECT_EQ(List()->Current(), -1);

    ASSERT_TRUE(Tap(kRows + MoveList::CellPath(3)));
    EXPECT_EQ(RoomData::ReviewCursor(), 3);
    Settle();
    EXPECT_EQ(shown(), fenAfter(3));
    EXPECT_TRUE(Highlighted(3));
    ASSERT_TRUE(Tap(kRows + MoveList::CellPath(0)));
    Settle();
    EXPECT_EQ(shown(), fenAfter(0));

    PressKey(Key::Right);
    Settle();
    EXPECT_EQ(RoomData::ReviewCursor(), 1);
    PressKey(Key::Left);
    EXPECT_EQ(RoomData::ReviewCursor(), 0);
    PressKey(Key::End);
    EXPECT_EQ(RoomData::ReviewCursor(), 4);
    Settle();
    EXPECT_EQ(shown(), fenAfter(4));
    EXPECT_TRUE(Highlighted(4));
    PressKey(Key::Home);
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
    EXPECT_EQ(shown(), fenAfter(-1));
    EXPECT_FALSE(Highlighted(0));
    // A key while a move still glides waits, as the buttons do.
    PressKey(Key::Right);
    PressKey(Key::Right);
    EXPECT_EQ(RoomData::ReviewCursor(), 0);
    Settle();
    ASSERT_TRUE(Tap(kRows + MoveList::CellPath(1)));
    PressKey(Key::Right);
    EXPECT_EQ(RoomData::ReviewCursor(), 1);
    Settle();
    EXPECT_EQ(shown(), fenAfter(1));
}

TEST_F(MoveListTest, AJudgedReplayMarksEachMistakeAndBlunderInItsCell) {
    SignIn(3);
    // The server's judgement of the whole match at once: a mistake first, a blunder third.
    const int marks[] = {1, 0, 2, 0, 0};
    nlohmann::json judged = nlohmann::json::array();
    for (int mark : marks)
        judged.push_back({{"before", 0}, {"after", 0}, {"loss", 0}, {"best", 0}, {"mark", mark}});
    const std::string reply = nlohmann::json{{"id", 9}, {"done", true}, {"total", 5}, {"moves", judged}}.dump();
    API::SetQueryTransport([reply](const std::string&, API::Callback answer) { answer(reply); });
    Review(kOpening, 9);
    auto mark = [&](size_t index) {
        auto* label = dynamic_cast<Label*>(Find(kRows + MoveList::CellPath(index) + "/Mark"));
        return label ? label->Text() : "(none)";
    };
    ASSERT_TRUE(Until([&] { return !mark(0).empty(); }, 5)) << mark(0);
    EXPECT_NE(mark(0).find("?</b>"), std::string::npos) << mark(0);
    EXPECT_EQ(mark(0).find("??"), std::string::npos) << mark(0);
    EXPECT_NE(mark(2).find("??"), std::string::npos) << mark(2);
    for (size_t unmarked : {1u, 3u, 4u}) EXPECT_EQ(mark(unmarked), "") << unmarked;
}

TEST_F(MoveListTest, TheWheelScrollsALongListAndAStepKeepsTheMoveOnTheBoardInView) {
    SignIn(3);
    Ui::Place(Find("Canvas/GameUI/Side/MoveList"), Ui::At(0, 0, 500, 300));  // six rows show
    // Forty plies: the chariots shuttle.
    std::vector<int32_t> moves;
    for (int i = 0; i < 10; ++i)
        for (int32_t m : {MakeMove(0, 0, 0, 1), MakeMove(0, 9, 0, 8), MakeMove(0, 1, 0, 0), MakeMove(0, 8, 0, 9)})
            moves.push_back(m);
    Review(moves);
    Node* content = List()->Scroll->Content();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0);
    const Rect r = SceneProbe::WindowRect(engine(), List()->Scroll);
    const Vec2 over = SceneProbe::WindowToScreen(engine(), r.Center());
    EXPECT_TRUE(engine().Scroll(over, -3));  // three notches down the list
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 3 * Engine::WheelStep);
    EXPECT_TRUE(engine().Scroll(over, 10));  // back up, no further than the top
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0);
    // The last move: its row is brought into view at the list's bottom.
    PressKey(Key::End);
    RunSeconds(0.1);
    const float view = List()->Scroll->RectSize().y;
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 20 * MoveList::RowHeight - view);
}

TEST_F(MoveListTest, AMoveTouchedRightAfterItsRecordIsLoadedGoesToThatPosition) {
    // The same two moves shown from a live game a moment before.
    Playing(3);
    Turn(kOpening[0]);
    Turn(kOpening[1]);
    controller.SwitchToMenu();
    MatchRecord r;
    r.Seat1 = {7, "Ann", "VN", 0, PieceColor::Red};
    r.Seat2 = {8, "Bo", "JP", 0, PieceColor::Blue};
    r.Moves = {kOpening[0], kOpening[1]};
    r.UserWinId = 7;
    controller.SwitchToGame(nullptr);
    engine().Frame(1.0 / 60);
    RoomData::LoadReview(r);
    // No frame between the record and the touch.
    ASSERT_TRUE(Tap(kRows + MoveList::CellPath(1)));
    EXPECT_EQ(RoomData::ReviewCursor(), 1);
}

TEST_F(MoveListTest, ATypedMoveIsPlayedWhenLegalAndRefusedWithAMessageOtherwise) {
    Playing(1);
    RunSeconds(0.1);
    ASSERT_TRUE(List()->MoveEntry->ActiveInHierarchy());
    EXPECT_FALSE(List()->FlipButton->ActiveInHierarchy());  // a player keeps their side at the bottom
    // Enter with nothing in use puts the typing in the field.
    PressKey(Key::Enter);
    EXPECT_TRUE(List()->MoveEntry->IsFocused());
    // (No language table here: the message is its key with the text as its argument.)
    for (const char* text : {"h2h8", "C2.9", "zz", "h2e2 x"}) {
        server.ClearSent();
        List()->MoveEntry->SetText(text);
        List()->MoveEntry->Submit();
        EXPECT_FALSE(server.LastSent(C::CategoryGame, C::FlagGameTurn)) << text;
        EXPECT_EQ(MsgText::instance->text->Text(), std::string("{0} is not a legal move|") + text) << text;
        EXPECT_EQ(List()->MoveEntry->Text(), "") << text;
    }
    // The chosen notation, and ICCS whatever the choice.
    for (const char* text : {"C2.5", "h2e2"}) {
        server.ClearSent();
        List()->MoveEntry->SetText(text);
        List()->MoveEntry->Submit();
        const auto sent = server.LastSent(C::CategoryGame, C::FlagGameTurn);
        ASSERT_TRUE(sent) << text;
        EXPECT_EQ(sent->Payload, (std::vector<uint8_t>{7, 2, 4, 2})) << text;
        EXPECT_EQ(List()->MoveEntry->Text(), "");
    }
    Turn(MakeMove(7, 2, 4, 2));
    server.ClearSent();
    List()->MoveEntry->SetText("h0g2");
    List()->MoveEntry->Submit();
    EXPECT_FALSE(server.LastSent(C::CategoryGame, C::FlagGameTurn));
    EXPECT_EQ(MsgText::instance->text->Text(), "Wait for your turn");
}

TEST_F(MoveListTest, AViewerTurnsTheBoardRoundWithTheButtonOrFAndThePanelsFollow) {
    SignIn(3);  // watching
    Enter(Seat(1, "Ann", PieceColor::Red, true), Seat(2, "Bob", PieceColor::Blue, true));
    RunSeconds(0.1);
    ASSERT_TRUE(List()->FlipButton->ActiveInHierarchy());
    EXPECT_FALSE(List()->MoveEntry->ActiveInHierarchy());
    const float redGeneralY = board->RedGeneral->LocalPosition().y;
    EXPECT_LT(redGeneralY, 0);
    EXPECT_EQ(ui->Me->User()->Id, 1);
    ASSERT_TRUE(Tap(kList + "FlipButton"));
    EXPECT_EQ(RoomData::BottomColor(), PieceColor::Blue);
    EXPECT_FLOAT_EQ(board->RedGeneral->LocalPosition().y, -redGeneralY);
    EXPECT_EQ(ui->Me->User()->Id, 2);
    EXPECT_EQ(ui->Opp->User()->Id, 1);
    PressKey(Key::F);
    EXPECT_EQ(RoomData::BottomColor(), PieceColor::Red);
    EXPECT_FLOAT_EQ(board->RedGeneral->LocalPosition().y, redGeneralY);
    EXPECT_EQ(ui->Me->User()->Id, 1);

    // A new table starts from the viewer's side again; a player cannot turn it round.
    PressKey(Key::F);
    controller.SwitchToMenu();
    Playing(2);
    RunSeconds(0.1);
    EXPECT_EQ(RoomData::BottomColor(), PieceColor::Blue);
    PressKey(Key::F);
    EXPECT_EQ(RoomData::BottomColor(), PieceColor::Blue);
    EXPECT_GT(board->RedGeneral->LocalPosition().y, 0);
}

TEST_F(MoveListTest, TheRightButtonPutsASelectionDownAndADraggedPieceIsPlayedOnItsTarget) {
    Playing(1);
    RunSeconds(0.1);
    ASSERT_TRUE(Tap("World/Board/RedCannon2"));
    ASSERT_TRUE(board->SelectingPiece);
    PressKey(Key::SecondaryClick);
    EXPECT_FALSE(board->SelectingPiece);
    EXPECT_FALSE(Find("World/Board/MovablePoint4-2") && Find("World/Board/MovablePoint4-2")->ActiveInHierarchy());

    // Carried from its point to the centre file's: picked up, followed, played there.
    const Camera& cam = engine().MainCamera();
    Node* cannon = Find("World/Board/RedCannon2");
    const Vec2 from = cam.WorldToScreen(cannon->WorldPosition());
    engine().TouchDown(1, from);
    engine().TouchMove(1, from + Vec2{0, 30});
    engine().Frame(1.0 / 60);
    ASSERT_EQ(board->SelectingPiece, cannon);
    EXPECT_NEAR(cam.WorldToScreen(cannon->WorldPosition()).y, from.y + 30, 1);  // it follows the pointer
    Node* marker = Find("World/Board/MovablePoint4-2");
    ASSERT_TRUE(marker && marker->ActiveInHierarchy());
    const Vec2 to = cam.WorldToScreen(marker->WorldPosition());
    engine().TouchMove(1, to);
    engine().Frame(1.0 / 60);
    engine().TouchUp(1);
    const auto sent = server.LastSent(C::CategoryGame, C::FlagGameTurn);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Payload, (std::vector<uint8_t>{7, 2, 4, 2}));
}

TEST(BoardCoordinates, EachEdgeCountsAsItsSideDoesAndTurnsWithTheBoard) {
    using C = BoardCoordinates;
    const std::vector<std::string> redFiles{"9", "8", "7", "6", "5", "4", "3", "2", "1"};
    const std::vector<std::string> blueFiles{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const std::vector<std::string> letters{"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    const std::vector<std::string> up{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const std::vector<std::string> down{"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"};
    const std::vector<std::string> none;
    struct Case {
        int32_t style;
        PieceColor bottom;
        C::Edge edge;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        // Red's 1 from its right along the bottom, Black's along the top; turned round, swapped.
        {C::Wxf, PieceColor::Red, C::Edge::Bottom, redFiles},   {C::Wxf, PieceColor::Red, C::Edge::Top, blueFiles},
        {C::Wxf, PieceColor::Blue, C::Edge::Bottom, blueFiles}, {C::Wxf, PieceColor::Blue, C::Edge::Top, redFiles},
        {C::Wxf, PieceColor::Red, C::Edge::Left, none},
        // The files keep their letters; the ranks count from Red's edge.
        {C::Iccs, PieceColor::Red, C::Edge::Bottom, letters},   {C::Iccs, PieceColor::Blue, C::Edge::Top, letters},
        {C::Iccs, PieceColor::Red, C::Edge::Left, up},          {C::Iccs, PieceColor::Blue, C::Edge::Right, down},
        {C::None, PieceColor::Red, C::Edge::Bottom, none},      {C::None, PieceColor::Blue, C::Edge::Left, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C::EdgeTexts(c.style, c.bottom, c.edge), c.texts) << c.style << " " << static_cast<int>(c.edge);
}

TEST_F(MoveListTest, TheBoardsEdgesFollowTheSettingAndTheSideAtTheBottom) {
    auto texts = [&](const std::string& edge) {
        std::string out;
        Node* row = Find("World/Board/Coordinates/" + edge);
        if (!row || !row->ActiveInHierarchy()) return out;
        for (size_t i = 0; i < row->ChildCount(); ++i) out += dynamic_cast<Label*>(row->Child(i))->Text();
        return out;
    };
    SignIn(3);
    Enter(Seat(1, "Ann", PieceColor::Red, true), Seat(2, "Bob", PieceColor::Blue, true));
    RunSeconds(0.1);
    EXPECT_EQ(texts("Bottom"), "987654321");
    EXPECT_EQ(texts("Top"), "123456789");
    EXPECT_EQ(texts("Left"), "");
    board->Flip();
    EXPECT_EQ(texts("Bottom"), "123456789");
    EXPECT_EQ(texts("Top"), "987654321");
    board->OnBoardCoordinatesChanged(BoardCoordinates::Iccs);
    EXPECT_EQ(texts("Bottom"), "abcdefghi");
    EXPECT_EQ(texts("Left"), "9876543210");
    board->OnBoardCoordinatesChanged(BoardCoordinates::None);
    EXPECT_EQ(texts("Bottom") + texts("Top") + texts("Left") + texts("Right"), "");
    // The numbers stand under their files: file 1 of the side at the bottom at its right.
    board->OnBoardCoordinatesChanged(BoardCoordinates::Wxf);
    board->Flip();
    Node* bottom = Find("World/Board/Coordinates/Bottom");
    EXPECT_FLOAT_EQ(bottom->Child(8)->LocalPosition().x, board->PointOf(8, 0).x);
    EXPECT_EQ(dynamic_cast<Label*>(bottom->Child(8))->Text(), "1");
}
