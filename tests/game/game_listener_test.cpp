// The table's messages, decoded, and the state each leaves in the room, the player's record and
// the game screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "protocol/c.h"
#include "tests/game/game_table_fixture.h"

namespace {

using gametest::GameTableTest;
using gametest::Seat;

// A red soldier's first step on file 4, from rank 3 to rank 4. These are the same four numbers the
// cases pass to OnTurn, so a recorded turn can be compared with this packed value.
const int32_t kRedPawn = MakeMove(4, 3, 4, 4);
const int32_t kBluePawn = MakeMove(4, 6, 4, 5);

// One scenario of the table test. act feeds the messages and check reads what they left, with a
// short run of the scene between them. Neither lambda captures anything, so whatever check needs
// has to travel through the fixture or the static room and player state.
struct Case {
    std::string name;
    std::function<void(GameTableTest&)> act;
    std::function<void(GameTableTest&)> check;
};

// The lambdas in Cases() are not members of the fixture, so they cannot use its protected members.
// This class hands those out through public forwarders, and each lambda casts its GameTableTest&
// down to this type. The cast holds because the test that runs the cases is itself a
// GameListenerTable and passes *this.
class GameListenerTable : public GameTableTest {
public:
    // The fixture's members for the cases.
    GameListener& L() { return listener; }
    GameUI* Ui() { return ui; }
    gametest::FakeController& Ctl() { return controller; }
    kit::FakeServer& Server() { return server; }
    std::string Msg() const { return Message(); }
    // Leaves a running game with the stake already paid. me is the id signed in on this device: 1
    // is Ann with Red, 2 is Bob with Blue, so one and the same message can be tested as a win or
    // as a loss.
    void DoPlaying(int32_t me = 1) { Playing(me); }
    // The default of five hearts is what the heart checks count from: 4 while a game is staked, 5
    // again once the heart comes back.
    void DoSignIn(int32_t id, int32_t hearts = 5) { SignIn(id, hearts); }
    // Sends the table as the server would on entering. A seat given as nullopt is empty. The
    // covered variant's flag cannot be passed here; cases that need it call Enter itself, which
    // the using declaration below makes public.
    void DoEnter(std::optional<UserData> a, std::optional<UserData> b, std::vector<int32_t> moves = {},
                 PieceColor toMove = PieceColor::Red) {
        Enter(std::move(a), std::move(b), std::move(moves), toMove);
    }
    // Lets a moving piece arrive. Cases that check the outcome of a turn call it after OnTurn,
    // because part of a turn's effect waits for the end of the glide.
    void DoSettle() { Settle(); }
    using GameTableTest::Enter;
};

// The table is built on the first call and kept, so nothing in it runs during static
// initialisation. The order of the cases should not matter, as the loop in the test resets the
// scene before each one.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases{
        {"match start with three moves and blue to move ends with blue to move",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoSignIn(1);
             // Shown by hand first, so that the later check for a hidden panel proves the message
             // closed it. Without this line that check would pass even if the listener never
             // touched the panel.
             LoadingPanel::Show();
             // Three plies are already played, red, blue, red, and Blue is sent as the side to
             // move now, not as the side that began.
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue),
                       {kRedPawn, kBluePawn, MakeMove(0, 3, 0, 4)}, PieceColor::Blue);
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             // The side sent must survive the replay of the record. If the three moves each
             // flipped the turn starting from Blue, the result would be Red.
             EXPECT_EQ(RoomData::UserTurn, PieceColor::Blue);
             EXPECT_EQ(RoomData::MoveState.size(), 3u);
             EXPECT_EQ(f.Ctl().toGame, 1);
             EXPECT_TRUE(f.Ui()->ActiveSelf());
             EXPECT_FALSE(LoadingPanel::IsShowing());
             EXPECT_EQ(f.Ui()->Me->Name->Text(), "Ann");
             EXPECT_EQ(f.Ui()->Opp->Name->Text(), "Bob");
             EXPECT_EQ(f.Ui()->GameMode->Text(), "Chinese Chess");
             // Not ready yet: the ready and switch controls, no game controls.
             EXPECT_TRUE(f.Ui()->ReadyButton->ActiveSelf());
             EXPECT_TRUE(f.Ui()->SwitchButton->ActiveSelf());
             EXPECT_FALSE(f.Ui()->LoseButton->Interactable());
         }},
        {"a full table says so and seats nobody",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             LoadingPanel::Show();
             MatchMessage m;
             // Just the result is set; a full table has no seats to describe, and the checks below
             // want both the seat and the screen left untouched.
             m.Result = MatchResult::TableFull;
             f.L().OnMatch(m);
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(f.Msg(), "This room has full slot!");
             EXPECT_EQ(RoomData::User1, nullptr);
             EXPECT_EQ(f.Ctl().toGame, 0);
             EXPECT_FALSE(LoadingPanel::IsShowing());
         }},
        {"the second ready starts the game and takes the staked heart",
         [](GameTableTest& t) { static_cast<GameListenerTable&>(t).DoPlaying(); },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_TRUE(RoomData::IsPlaying());
             // Five hearts at sign-in less the one staked when the second ready arrives.
             EXPECT_EQ(UserData::Me->Heart, 4);
             // A lower bound, as the number of refreshes is not part of the rule; the list of
             // reported hearts on the next line is exact, so a stake reported twice would fail
             // there.
             EXPECT_GE(f.Ctl().basicInfo, 1);
             EXPECT_EQ(f.Ctl().hearts, std::vector<int32_t>{4});  // for the cached own profile
             EXPECT_TRUE(f.Ui()->LoseButton->Interactable());
             EXPECT_TRUE(f.Ui()->DrawButton->Interactable());
             EXPECT_FALSE(f.Ui()->UndoButton->Interactable());  // fewer than two moves
             EXPECT_FALSE(f.Ui()->ReadyButton->ActiveSelf());
             EXPECT_TRUE(f.Ui()->Me->Ready->ActiveSelf());
             EXPECT_TRUE(f.Ui()->ClockRunning());
             // Red moves first: the bottom ring runs.
             EXPECT_TRUE(f.Ui()->Me->TimeOut->ActiveSelf());
             EXPECT_FALSE(f.Ui()->Opp->TimeOut->ActiveSelf());
             EXPECT_EQ(MsgText::instance->text->Text(), "Red's turn");
         }},
        {"a ready refused for want of hearts leaves the room",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoSignIn(1, 0);
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue));
             // The second field is the id of the player whose ready was refused. Here it is the
             // signed-in player, which is what makes the client leave; the next case sends the
             // other id.
             f.L().OnReady({ReadyResult::NotEnoughHearts, 1});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(f.Msg(), "You don't have enough heart!\nYou can buy more or receive gift.");
             // The panel stays up because the leave request has gone out and no answer to it is
             // fed in this case.
             EXPECT_TRUE(LoadingPanel::IsShowing());
             EXPECT_TRUE(f.Server().LastSent(C::CategoryLobby, C::FlagLobbyLeaveRoom));
         }},
        {"another player's refused ready changes nothing",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoSignIn(1);
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue));
             // Same refusal, but for Bob while Ann is signed in: no dialog may open and no leave
             // request may be sent on her behalf.
             f.L().OnReady({ReadyResult::NotEnoughHearts, 2});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(f.Msg(), "");
             EXPECT_FALSE(f.Server().LastSent(C::CategoryLobby, C::FlagLobbyLeaveRoom));
         }},
        {"a mate won gives the heart back and the new rating",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // Fields in order: from file and rank, to file and rank, whether the move mates, then
             // Red's and Blue's new ratings. Ann holds Red, so 1216 is hers.
             f.L().OnTurn({4, 3, 4, 4, true, 1216, 1184});
             f.DoSettle();
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(UserData::Me->Heart, 5);
             EXPECT_EQ(UserData::Me->Elo, 1216);
             // The change is measured against the rating before the game: 1216 - 1200 = 16, the
             // number the banner shows with its sign.
             EXPECT_EQ(UserData::Me->DeltaElo, 16);
             // Two reports in order: 4 when the stake was taken at the start, 5 when the win gave
             // it back.
             EXPECT_EQ(f.Ctl().hearts, (std::vector<int32_t>{4, 5}));
             // The flag is false in an ordinary game. A single entry also shows that a mate
             // reports the new rating once.
             EXPECT_EQ(f.Ctl().ratings, (std::vector<std::pair<bool, int32_t>>{{false, 1216}}));
             EXPECT_TRUE(f.Ui()->WinText->ActiveSelf());
             EXPECT_TRUE(f.Ui()->EloWin->ActiveSelf());
             EXPECT_EQ(f.Ui()->EloWin->Text(), "Elo +16");
             EXPECT_TRUE(f.Ui()->Me->Glory->ActiveSelf());
             EXPECT_FALSE(RoomData::IsPlaying());
             EXPECT_FALSE(f.Ui()->ClockRunning());
         }},
        {"a mate lost keeps the heart and shows the loss of rating",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             // The same mating turn seen from the other chair: Bob is signed in, so Blue's 1184
             // applies and 1184 - 1200 gives the -16 on the banner.
             f.DoPlaying(2);
             f.L().OnTurn({4, 3, 4, 4, true, 1216, 1184});
             f.DoSettle();
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(UserData::Me->Heart, 4);
             EXPECT_EQ(UserData::Me->Elo, 1184);
             EXPECT_TRUE(f.Ui()->LoseText->ActiveSelf());
             EXPECT_EQ(f.Ui()->EloLose->Text(), "Elo -16");
             // Me and Opp are places on the screen, not seat numbers. With Bob signed in he takes
             // Me, so Ann's glory appears on Opp.
             EXPECT_TRUE(f.Ui()->Opp->Glory->ActiveSelf());
         }},
        {"a mate seen by a spectator changes no record and names the winner",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             // Id 9 matches neither seat, which is what makes this client a spectator.
             f.DoSignIn(9);
             // Both seats arrive ready, so the game is already running on entry and no ready
             // messages are needed.
             f.DoEnter(Seat(1, "Ann", PieceColor::Red, true), Seat(2, "Bob", PieceColor::Blue, true));
             f.L().OnTurn({4, 3, 4, 4, true, 1216, 1184});
             f.DoSettle();
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             // A spectator staked nothing, so nothing is taken and nothing is returned. A listener
             // that gave the heart back on any mate would show 6 here.
             EXPECT_EQ(UserData::Me->Heart, 5);
             EXPECT_EQ(UserData::Me->Elo, 1200);
             EXPECT_EQ(RoomData::MoveState.size(), 1u);
             EXPECT_FALSE(f.Ui()->WinText->ActiveSelf());
             EXPECT_EQ(MsgText::instance->text->Text(), "Red Wins");
             EXPECT_TRUE(f.Ui()->Me->Glory->ActiveSelf());  // Ann played red
         }},
        {"an undo request asks with the name and answers yes",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             f.L().OnUndo({2});
             // The dialog has to be answered inside act, since the reply goes out on the tap. A
             // failed ASSERT here only leaves this lambda; check still runs, and the loop stops
             // after it.
             ASSERT_TRUE(f.Tap("Canvas/MsgDialog/Panel/Yes"));
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             const auto sent = f.Server().LastSent(C::CategoryGame, C::FlagGameUndoResponse);
             ASSERT_TRUE(sent);
             // A single byte of 1 carries the yes.
             EXPECT_EQ(sent->Payload, std::vector<uint8_t>{1});
         }},
        {"a draw offer from nobody at the table is ignored",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // Nobody at the table has id 77, so there is no name to put into the question and no
             // dialog may open.
             f.L().OnDraw({77});
         },
         [](GameTableTest& t) { EXPECT_EQ(static_cast<GameListenerTable&>(t).Msg(), ""); }},
        {"an accepted undo of two takes both back and keeps the side to move",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             f.L().OnTurn({4, 3, 4, 4, false, 0, 0});
             f.L().OnTurn({4, 6, 4, 5, false, 0, 0});
             f.DoSettle();
             // Set by hand because the case does not go through the undo button. It lets the check
             // prove that the answer clears the flag.
             RoomData::IsRequesting = true;
             // The answer, the id of the player who asked, and the number of moves to take back.
             // Two plies are one for each side, so Red is to move again, as before them.
             f.L().OnUndoResponse({RequestAnswer::Accepted, 1, 2});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_TRUE(RoomData::MoveState.empty());
             EXPECT_EQ(RoomData::UserTurn, PieceColor::Red);
             EXPECT_FALSE(RoomData::IsRequesting);
             EXPECT_NE(RoomData::BoardData.At(4, 3), 0);
             // The room's position and the piece on the screen are separate, so both are checked.
             // The view has to bring the soldier back to rank 3 as well, not just the data.
             EXPECT_EQ(f.Find("World/Board/RedSoldier3")->LocalPosition().y, f.board->PointOf(4, 3).y);
         }},
        {"a refused undo tells the player who asked",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             RoomData::IsRequesting = true;
             // The id is that of the player who asked, not of the one who refused. Ann asked, so
             // she is the one told; the count is 0 because nothing is taken back.
             f.L().OnUndoResponse({RequestAnswer::Refused, 1, 0});
         },
         [](GameTableTest& t) {
             EXPECT_EQ(static_cast<GameListenerTable&>(t).Msg(), "Your request has been rejected!");
             EXPECT_FALSE(RoomData::IsRequesting);
         }},
        {"an accepted draw ends the game with the draw banner",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             f.L().OnDrawResponse({RequestAnswer::Accepted, 2});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_TRUE(f.Ui()->DrawText->ActiveSelf());
             EXPECT_FALSE(RoomData::IsPlaying());
             EXPECT_FALSE(f.Ui()->LoseButton->Interactable());
         }},
        {"the opponent's loss returns the heart and shows the win",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // The id names the loser. Bob lost, so Ann gets her staked heart back: 4 + 1 = 5. The
             // ratings are left at their defaults.
             f.L().OnLose({2});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(UserData::Me->Heart, 5);
             EXPECT_TRUE(f.Ui()->WinText->ActiveSelf());
             EXPECT_FALSE(RoomData::IsPlaying());
         }},
        {"an emoji from the opponent shows in the top bubble",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // Sender, kind, emoji index and text. For an emoji the index is used and the text
             // stays empty; index 7 reappears in the sprite tag below.
             f.L().OnChat({2, ChatType::Emoji, 7, ""});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             InstantMessage* m = f.Ui()->Opp->InstantMessage;
             EXPECT_TRUE(m->ActiveSelf());
             EXPECT_EQ(m->Msg->Text(), "<sprite=\"EmojiOne\" index=7>");
             EXPECT_TRUE(m->data.SlideFromRight);
             // An emoji is drawn bare and large, without the box behind it.
             EXPECT_FALSE(m->Box->ActiveSelf());
             EXPECT_EQ(m->Msg->FontSize(), 60);
         }},
        {"a text from a spectator shows in the spectators' bubble",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // Id 50 sits at neither seat, so the text goes to the shared spectators' bubble and
             // the sender is labelled "Viewer".
             f.L().OnChat({50, ChatType::Text, 0, "gg"});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             InstantMessage* m = f.Ui()->ViewerMessage;
             EXPECT_TRUE(m->ActiveSelf());
             EXPECT_EQ(m->Msg->Text(), "gg");
             EXPECT_EQ(m->data.From, "Viewer");
             EXPECT_FALSE(f.Ui()->Me->InstantMessage->ActiveSelf());
         }},
        {"a refused sit-down says so untranslated",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             LoadingPanel::Show();
             f.L().OnSitDown({SitDownResult::Refused});
         },
         [](GameTableTest& t) {
             EXPECT_EQ(static_cast<GameListenerTable&>(t).Msg(), "Can not sit down!");
             EXPECT_FALSE(LoadingPanel::IsShowing());
         }},
        {"a forced draw unreadies both seats and shows the draw",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             f.L().OnForceDraw({});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             // Reading through the pointers also relies on both players still being seated: a
             // forced draw ends the game but empties no seat.
             EXPECT_FALSE(RoomData::User1->IsReady);
             EXPECT_FALSE(RoomData::User2->IsReady);
             EXPECT_TRUE(f.Ui()->DrawText->ActiveSelf());
         }},
        {"my own leave empties my seat and returns to the menu",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoSignIn(1);
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue));
             LoadingPanel::Show();
             f.L().OnLeaveRoom({1});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(RoomData::User1, nullptr);
             EXPECT_EQ(f.Ctl().toMenu, 1);
             EXPECT_FALSE(f.Ui()->ActiveSelf());
             EXPECT_FALSE(LoadingPanel::IsShowing());
             // No game had started, so no heart was staked and none may be returned.
             EXPECT_EQ(UserData::Me->Heart, 5);
         }},
        {"the opponent leaving a running game returns my heart",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // The game is running when Bob goes, so it counts as his loss: Ann's stake returns
             // and she stays at the table with a free seat opposite.
             f.L().OnLeaveRoom({2});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(UserData::Me->Heart, 5);
             EXPECT_EQ(f.Ctl().hearts, (std::vector<int32_t>{4, 5}));
             EXPECT_EQ(RoomData::User2, nullptr);
             EXPECT_EQ(f.Ctl().toMenu, 0);
             EXPECT_EQ(f.Ui()->Opp->Name->Text(), "Finding Opponent");
             EXPECT_TRUE(f.Ui()->InviteButton->ActiveSelf());
         }},
        {"a resignation's new ratings show what it cost on the rating banner",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // The loser's id, then Red's and Blue's new ratings, in the same order as in a turn.
             // Ann is Red and resigned: 1188 - 1200 = -12.
             f.L().OnLose({1, 1188, 1212});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(UserData::Me->Elo, 1188);
             EXPECT_EQ(UserData::Me->DeltaElo, -12);
             EXPECT_EQ(f.Ctl().ratings, (std::vector<std::pair<bool, int32_t>>{{false, 1188}}));
             EXPECT_TRUE(f.Ui()->LoseText->ActiveSelf());
             EXPECT_TRUE(f.Ui()->EloLose->ActiveSelf());
             EXPECT_EQ(f.Ui()->EloLose->Text(), "Elo -12");
         }},
        {"an accepted draw of the covered variant moves that variant's rating",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoSignIn(2);
             // Enter is called directly for its last argument, which selects the covered variant.
             // DoPlaying would not do, as it starts an ordinary game.
             f.Enter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue), {}, PieceColor::Red, true);
             f.L().OnReady({ReadyResult::Accepted, 1});
             f.L().OnReady({ReadyResult::Accepted, 2});
             // Bob holds Blue, so the second rating, 1303, is his. It belongs in EloDark and must
             // leave the ordinary Elo at 1200.
             f.L().OnDrawResponse({RequestAnswer::Accepted, 1, 1195, 1303});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_TRUE(f.Ui()->DrawText->ActiveSelf());
             EXPECT_EQ(UserData::Me->Elo, 1200);
             EXPECT_EQ(UserData::Me->EloDark, 1303);
             // The gain implies 1300 as the covered rating before the game. The sign of the change
             // picks the label, so a draw that gains points uses the win banner.
             EXPECT_EQ(f.Ui()->EloWin->Text(), "Elo +3");
             EXPECT_TRUE(f.Ui()->EloWin->ActiveSelf());
         }},
        {"a forced draw that moves no rating, or a loss without ratings, shows no rating banner",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             // Ratings are present but equal to the old ones, so the change is 0 and no banner has
             // anything to show.
             f.L().OnForceDraw({1200, 1200});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_TRUE(f.Ui()->DrawText->ActiveSelf());
             for (Label* banner : {f.Ui()->EloWin, f.Ui()->EloLose, f.Ui()->EloDraw}) EXPECT_FALSE(banner->ActiveSelf());
             f.L().OnLose({2});  // an older server's loss: no ratings
             // Ratings left out of a message mean no change. They must not be stored as if they
             // were a new rating of 0.
             EXPECT_EQ(UserData::Me->Elo, 1200);
             for (Label* banner : {f.Ui()->EloWin, f.Ui()->EloLose, f.Ui()->EloDraw}) EXPECT_FALSE(banner->ActiveSelf());
         }},
        {"the table sent anew after a game keeps its last position until the next game starts",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             f.L().OnTurn({4, 3, 4, 4, false, 0, 0});
             f.DoSettle();
             f.L().OnLose({2});
             // Bob leaves: the server sends the table with his seat empty and the next start.
             f.L().OnLeaveRoom({2});
             // The server's own follow-up to the leave: Ann's seat, an empty one, no moves and Red
             // to move. Taken literally it would wipe the position the player is still looking at.
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), std::nullopt);
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             // The finished game's one move is still on record although the table just sent has
             // none.
             EXPECT_EQ(RoomData::MoveState, std::vector<int32_t>{kRedPawn});
             EXPECT_NE(RoomData::BoardData.At(4, 4), 0);
             EXPECT_EQ(f.Find("World/Board/RedSoldier3")->LocalPosition().y, f.board->PointOf(4, 4).y);
             EXPECT_EQ(f.Ui()->Opp->Name->Text(), "Finding Opponent");
             // Somebody sits down, still no game: the position stays; the game starts: the start.
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), Seat(3, "Cai", PieceColor::Blue));
             EXPECT_EQ(RoomData::MoveState.size(), 1u);
             EXPECT_EQ(f.Ui()->Opp->Name->Text(), "Cai");
             // Both seats ready means a new game, and that ends the hold on the old position: the
             // record empties and the soldier is back on rank 3.
             f.DoEnter(Seat(1, "Ann", PieceColor::Red, true), Seat(3, "Cai", PieceColor::Blue, true));
             EXPECT_TRUE(RoomData::MoveState.empty());
             EXPECT_EQ(RoomData::BoardData.At(4, 4), 0);
             EXPECT_NE(RoomData::BoardData.At(4, 3), 0);
         }},
        {"another table after leaving shows its own position",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoPlaying(1);
             f.L().OnTurn({4, 3, 4, 4, false, 0, 0});
             f.L().OnLose({2});
             // Ann herself leaves, which must also drop the hold on the finished position; the
             // next table is a different one and its own start has to show.
             f.L().OnLeaveRoom({1});
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), std::nullopt);
         },
         [](GameTableTest&) {
             EXPECT_TRUE(RoomData::MoveState.empty());
             EXPECT_NE(RoomData::BoardData.At(4, 3), 0);
         }},
        {"the opponent leaving before the game raises nothing",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoSignIn(1);
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue));
             f.L().OnLeaveRoom({2});
         },
         [](GameTableTest&) {
             // The heart comes back only for a running game. Returning it here would make 6 out of
             // 5.
             EXPECT_EQ(UserData::Me->Heart, 5);
             EXPECT_EQ(RoomData::User2, nullptr);
         }},
        {"a spectator leaving lowers the count and changes no seat",
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             f.DoSignIn(1);
             f.DoEnter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue));
             f.L().OnViewerUpdate({3});
             // Id 50 is in neither seat, so the leave is counted against the spectators: 3 - 1 =
             // 2.
             f.L().OnLeaveRoom({50});
         },
         [](GameTableTest& t) {
             auto& f = static_cast<GameListenerTable&>(t);
             EXPECT_EQ(RoomData::ViewerCount, 2);
             EXPECT_NE(RoomData::User1, nullptr);
             EXPECT_NE(RoomData::User2, nullptr);
             EXPECT_TRUE(f.Ui()->ViewerCount->Parent()->ActiveSelf());
             EXPECT_EQ(f.Ui()->ViewerCount->Text(), "2");
         }},
    };
    return cases;
}

// Runs the cases one after another in a single scene. The static room state, the signed-in user
// and the fixture's objects outlive a case, so each one a case can change is put back before the
// next.
TEST_F(GameListenerTable, EachMessageLeavesItsState) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh scene.
        RoomData::Reset();
        board->Init();
        // Signing out drops hearts and ratings won or lost in the case before, so each case starts
        // from its own sign-in.
        UserData::Me.reset();
        controller = gametest::FakeController{};
        // The fresh controller replaced above has lost its link to the screen, so the link has to
        // be set again before any message is fed.
        controller.ui = ui;
        // A new listener forgets whatever the previous one remembered about its table.
        listener = GameListener{};
        // Screen, dialog and loading panel start hidden, so a check that one of them is shown
        // proves this case opened it.
        ui->SetActive(false);
        MsgDialog::instance->SetActive(false);
        LoadingPanel::Hide();
        // Without this, a leave request sent by an earlier case would still be found by LastSent
        // and break the checks that none was sent.
        server.ClearSent();
        c.act(*this);
        // Gives the screen a moment to update before check reads its labels and buttons. Cases
        // that need a glide to finish call DoSettle themselves.
        RunSeconds(0.05);
        c.check(*this);
        // A failed ASSERT returns from the lambda it stands in, not from this loop, so the loop
        // asks for itself. Failed EXPECTs let the remaining cases run.
        if (HasFatalFailure()) return;
    }
}

// Timing of the turn-up in the covered variant: the turn message alone must not show the face, the
// end of the glide does.
TEST_F(GameTableTest, ACoveredPieceShowsItsFaceOnlyWhenItArrives) {
    SignIn(1);
    Enter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue), {}, PieceColor::Red, true);
    listener.OnReady({ReadyResult::Accepted, 1});
    listener.OnReady({ReadyResult::Accepted, 2});
    // The board's array is indexed rank first, then file, the reverse of the file and rank order
    // in moves and in RoomData's At. This is the piece on file 0, rank 3.
    Piece* p = board->BoardData[3][0];
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsHidden());
    listener.OnTurn({0, 3, 0, 4, false, 0, 0});
    EXPECT_TRUE(p->IsHidden());  // still gliding
    Settle();
    EXPECT_FALSE(p->IsHidden());
    EXPECT_EQ(board->BoardData[4][0], p);
}

// A reveal comes just before the turn that turns the piece up: the piece arrives face up as what
// it is. A reveal that does not fit the table is dropped and said in the log.
TEST_F(GameTableTest, RevealsComeBeforeTheirTurnAndOnesThatDoNotFitAreLogged) {
    std::vector<std::string> logged;
    EngineLog::SetSink([&](LogLevel, const std::string& line) { logged.push_back(line); });
    // Declared after logged, so it is destroyed first and also on an early return from a failed
    // ASSERT. Otherwise the sink would keep a reference to a vector that no longer exists.
    struct Restore {
        ~Restore() { EngineLog::SetSink(nullptr); }
    } restore;
    SignIn(1);
    Enter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue), {}, PieceColor::Red, true);
    listener.OnReady({ReadyResult::Accepted, 1});
    listener.OnReady({ReadyResult::Accepted, 2});
    const auto R = PieceColor::Red;
    // The covered piece on file 0, rank 3 stood there as Soldier1; the server now says it is
    // really Chariot2.
    listener.OnReveal({{MakePieceData(R, PieceType::Chariot2, 0, 3, true)}});
    listener.OnTurn({0, 3, 0, 4, false, 0, 0});
    Settle();
    Piece* p = board->BoardData[4][0];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, board->GetPiece(R, PieceType::Chariot2));
    EXPECT_FALSE(p->IsHidden());
    // Chariot2's own place was file 8, rank 0. Once it is found on file 0, the soldier object
    // takes over that square, so every piece object still stands for exactly one piece.
    EXPECT_EQ(board->BoardData[0][8], board->GetPiece(R, PieceType::Soldier1)) << "the placeholders traded";
    EXPECT_TRUE(logged.empty());

    const Position before = RoomData::BoardData;
    // Two reveals in one message are judged separately, and each of these is refused with its own
    // line in the log.
    listener.OnReveal({{MakePieceData(R, PieceType::Horse1, 0, 3, true),     // nothing there any more
                        MakePieceData(R, PieceType::Horse1, 0, 4, true)}});  // face up already
    // This one fits: the piece on file 1, rank 2 is still covered. It must add nothing to the log.
    listener.OnReveal({{MakePieceData(R, PieceType::Cannon2, 1, 2, true)}});
    // The same square again, now with another type. The first answer stands, as the last check
    // shows with Cannon2.
    listener.OnReveal({{MakePieceData(R, PieceType::Cannon1, 1, 2, true)}});  // the same piece again
    // Two from the first message, none from the second, one from the third.
    EXPECT_EQ(logged.size(), 3u);
    for (const std::string& line : logged) EXPECT_NE(line.find("ignored"), std::string::npos) << line;
    EXPECT_EQ(RoomData::BoardData.At(0, 4), before.At(0, 4));
    EXPECT_EQ(GetPieceType(RoomData::BoardData.At(1, 2)), PieceType::Cannon2);
}

}  // namespace
