// The game screen, its seat panels, the ready countdown, the chat dialog and the bubbles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/c.h"
#include "tests/game/game_table_fixture.h"
#include "ui/common_utils.h"
#include "rules/match_record.h"
#include "tests/kit/layout_check.h"
#include "ui/camera_config.h"
#include "ui/scene_probe.h"

namespace {

using gametest::GameTableTest;
using gametest::Seat;

// Binds each part right after SetUp, before a match is entered, so every reference has to come
// from creation alone. Each Bind result must equal an empty list, and a failure prints the entries
// it returned.
TEST_F(GameTableTest, NothingIsMissingFromTheScreen) {
    EXPECT_EQ(GameUI::Refs().Bind(*ui, ui), std::vector<std::string>{});
    for (UserField* f : {ui->Me, ui->Opp}) {
        EXPECT_EQ(UserField::Refs().Bind(*f, f), std::vector<std::string>{});
        EXPECT_EQ(InstantMessage::Refs().Bind(*f->InstantMessage, f->InstantMessage), std::vector<std::string>{});
    }
    EXPECT_EQ(InstantMessage::Refs().Bind(*ui->ViewerMessage, ui->ViewerMessage), std::vector<std::string>{});
    EXPECT_EQ(ChatDialog::Refs().Bind(*ui->ChatDialog, ui->ChatDialog), std::vector<std::string>{});
}

TEST_F(GameTableTest, SeatPanelsKeepTheirPartsApartAndShowEachPlayersAvatar) {
    // The list is static and is filled before Enter, so the panels can look their pictures up
    // while the seats are being shown.
    CommonUtils::Avatars = {"avatars/0", "avatars/1", "avatars/2"};
    SignIn(1);
    UserData me = Seat(1, "Nguyen Thanh Long Nguyen Thanh Long", PieceColor::Red, true);
    UserData opp = Seat(2, "Bob", PieceColor::Blue, true);
    // A negative avatar number selects an entry of Avatars by its magnitude: -2 must end as
    // "avatars/2" and -1 as "avatars/1", checked after the loop.
    me.Avatar = -2;
    opp.Avatar = -1;
    // Only the opponent gets a locale, so one run covers both name positions: behind a flag on
    // this panel, and at the flag's place on the other.
    opp.Locale = "vn";
    Enter(me, opp);
    for (UserField* f : {ui->Me, ui->Opp}) {
        const std::string who = f == ui->Me ? "Me" : "Opp";
        auto rect = [&](const Node* n) { return SceneProbe::WindowRect(engine(), n); };
        const Rect name = rect(f->Name), disc = rect(f->Color), clock = rect(f->Time), ready = rect(f->Ready);
        const Rect avatar = rect(f->Avatar), ring = rect(f->TimeOut), elo = rect(f->Elo);
        // Left to right, nothing over anything: picture and its ring, name, disc, clock.
        EXPECT_LE(ring.XMax(), name.x) << who;
        EXPECT_LE(name.XMax(), disc.x) << who;
        EXPECT_LE(disc.XMax(), clock.x) << who;
        EXPECT_LE(ready.XMax(), disc.x) << who;
        EXPECT_LE(elo.XMax(), ready.x) << who;
        // The name's row may overlap the row of rating and ready mark by one pixel at most,
        // whichever of those two begins first.
        EXPECT_LE(name.YMax(), std::min(elo.y, ready.y) + 1) << who;
        EXPECT_NEAR(ring.Center().x, avatar.Center().x, 0.5f) << who;
        EXPECT_NEAR(ring.Center().y, avatar.Center().y, 0.5f) << who;
        // A long name ends in "…" rather than running under the disc.
        EXPECT_TRUE(f->Name->Ellipsis()) << who;
        // The picture in its own colours.
        EXPECT_EQ(f->Avatar->GetColor(), Color::White()) << who;
    }
    EXPECT_EQ(ui->Me->Avatar->Sprite(), "avatars/2");
    EXPECT_EQ(ui->Opp->Avatar->Sprite(), "avatars/1");
    // The name starts after the flag when there is one, in its place when there is none.
    EXPECT_GE(SceneProbe::WindowRect(engine(), ui->Opp->Name).x, SceneProbe::WindowRect(engine(), ui->Opp->Flag).XMax());
    // The rating marks the left edge of the text column, so a name without a flag has to line up
    // with it to within half a pixel.
    EXPECT_NEAR(SceneProbe::WindowRect(engine(), ui->Me->Name).x, SceneProbe::WindowRect(engine(), ui->Me->Elo).x, 0.5f);
}

TEST(GameUIClock, ConvertTime) {
    // Minutes are capped at 59 while the seconds stay the plain remainder: 5000 is 83 * 60 + 20,
    // which reads "59:20" and not "59:59". A negative time reads as zero.
    const std::vector<std::pair<int32_t, std::string>> cases{
        {65, "01:05"}, {0, "00:00"}, {3539, "58:59"}, {3540, "59:00"}, {5000, "59:20"}, {-3, "00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(GameUI::ConvertTime(seconds), text) << seconds;
}

TEST_F(GameTableTest, ResigningShowsTheLossAtOnceAndTellsTheServer) {
    Playing(1);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/BottomPlaying/LoseButton"));
    // Message() returns an empty string while the dialog is hidden, so this comparison also proves
    // that the dialog opened.
    EXPECT_EQ(Message(), "Do you want to resign? You will lose!");
    ASSERT_TRUE(Tap("Canvas/MsgDialog/Panel/Yes"));
    EXPECT_TRUE(server.LastSent(C::CategoryGame, C::FlagGameLose));
    // No OnLose message is delivered in this test: the banner and the ended game must follow from
    // the confirmation itself.
    EXPECT_TRUE(ui->LoseText->ActiveSelf());
    EXPECT_FALSE(RoomData::IsPlaying());
    // The banner fades, then the next game's controls come back.
    EXPECT_TRUE(Until("Canvas/GameUI/BoardArea/ReadyButton", 8));
    EXPECT_FALSE(ui->LoseText->ActiveSelf());
}

// Runs the same button twice, first declined and then confirmed. The second half shows that the
// first refusal left neither a sent message nor a raised request flag that would block a later
// offer.
TEST_F(GameTableTest, ADeclinedConfirmationSendsNothing) {
    Playing(1);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/BottomPlaying/DrawButton"));
    ASSERT_TRUE(Tap("Canvas/MsgDialog/Panel/No"));
    EXPECT_FALSE(server.LastSent(C::CategoryGame, C::FlagGameDraw));
    EXPECT_FALSE(RoomData::IsRequesting);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/BottomPlaying/DrawButton"));
    ASSERT_TRUE(Tap("Canvas/MsgDialog/Panel/Yes"));
    EXPECT_TRUE(server.LastSent(C::CategoryGame, C::FlagGameDraw));
    // The flag stays up because the test delivers no answer to the draw offer.
    EXPECT_TRUE(RoomData::IsRequesting);
}

TEST_F(GameTableTest, UndoIsOfferedOnlyOnceTwoMovesAreRecorded) {
    Playing(1);
    EXPECT_FALSE(ui->UndoButton->Interactable());
    // A turn message starts with the source column and row, then the target column and row: here
    // red goes from (4, 3) to (4, 4). One recorded move is still too few for undo.
    listener.OnTurn({4, 3, 4, 4, false, 0, 0});
    Settle();
    EXPECT_FALSE(ui->UndoButton->Interactable());
    // Blue's reply is the second move. Settle lets the glide end before the button is read.
    listener.OnTurn({4, 6, 4, 5, false, 0, 0});
    Settle();
    EXPECT_TRUE(ui->UndoButton->Interactable());
}

TEST_F(GameTableTest, AMoveLandingAfterTheGameEndedStartsNoTurn) {
    // The last move still glides when the end arrives: a forced draw, or a loss on time.
    for (bool forced : {true, false}) {
        // Both passes share one scene, so a fresh match has to be entered and readied after the
        // first pass has ended its game.
        Playing(1);
        listener.OnTurn({7, 2, 4, 2, false, 0, 0});
        Settle();
        // No Settle follows this move or the next, so glides are still under way when the end
        // message is handled. With three moves recorded, a running game would allow undo, which
        // keeps the later check on the button meaningful.
        listener.OnTurn({7, 7, 4, 7, false, 0, 0});
        listener.OnTurn({1, 2, 1, 6, false, 0, 0});
        if (forced) listener.OnForceDraw({});
        else listener.OnLose({2});
        // Time runs on only after the end has been handled. The landing happens in this stretch,
        // and it is the moment at which a new turn, its ring and its clock could wrongly start.
        Settle();
        EXPECT_FALSE(ui->Me->TimeOut->ActiveSelf()) << forced;
        EXPECT_FALSE(ui->Opp->TimeOut->ActiveSelf()) << forced;
        EXPECT_FALSE(ui->UndoButton->Interactable()) << forced;
        EXPECT_FALSE(ui->ClockRunning()) << forced;
    }
}

TEST_F(GameTableTest, PlayingByTappingAPieceAndItsMarkerSendsTheMove) {
    Playing(1);
    RunSeconds(0.1);
    ASSERT_TRUE(Tap("World/Board/RedCannon2"));
    // Markers are named after their target as column-row, so this one is column 4, row 2. They
    // appear once the piece is selected.
    ASSERT_TRUE(Until("World/Board/MovablePoint4-2", 1));
    ASSERT_TRUE(Tap("World/Board/MovablePoint4-2"));
    const auto sent = server.LastSent(C::CategoryGame, C::FlagGameTurn);
    ASSERT_TRUE(sent);
    // One byte for each coordinate, source first: column 7, row 2 to column 4, row 2.
    EXPECT_EQ(sent->Payload, (std::vector<uint8_t>{7, 2, 4, 2}));
    // The piece waits for the server's turn message.
    EXPECT_EQ(board->BoardData[2][7]->Name(), "RedCannon2");
}

TEST_F(GameTableTest, TheClockCountsTheSideToMove) {
    Playing(1);
    // Seats start with 900 seconds, shown as 15:00. The extra 0.05 carries the clock past the
    // third second instead of stopping on its edge.
    RunSeconds(3.05);
    EXPECT_EQ(ui->Me->Time->Text(), "14:57");
    EXPECT_EQ(ui->Opp->Time->Text(), "15:00");
    // The ring must empty at least as fast as one full circle in 120 seconds. After 3.05 seconds
    // that leaves about 0.975, just under the bound of about 0.976.
    EXPECT_LT(ui->Me->TimeOut->FillAmount(), 1 - 2.9f / 120);
}

TEST_F(GameTableTest, TheReadyCountdownStopsAtZero) {
    SignIn(1);
    Enter(Seat(1, "Ann", PieceColor::Red), Seat(2, "Bob", PieceColor::Blue));
    EXPECT_EQ(ui->ReadyButton->Text->Text(), "10");
    RunSeconds(3.1);
    EXPECT_EQ(ui->ReadyButton->Text->Text(), "7");
    // Brings the total to 15.1 seconds, well past the ten of the countdown. The text has to hold
    // at "0" rather than go negative, and the button must stay usable.
    RunSeconds(12);
    EXPECT_EQ(ui->ReadyButton->Text->Text(), "0");
    EXPECT_TRUE(ui->ReadyButton->ActiveSelf());
    ASSERT_TRUE(Tap("Canvas/GameUI/BoardArea/ReadyButton"));
    EXPECT_TRUE(server.LastSent(C::CategoryGame, C::FlagGameReady));
    // The test sends no reply to the ready message, so the loading panel is still up.
    EXPECT_TRUE(LoadingPanel::IsShowing());
}

TEST_F(GameTableTest, ASpectatorSeesTheFirstSeatBelowAndMaySitDownAtAFreeSeat) {
    // Player 9 holds neither seat, which is what makes this client a spectator.
    SignIn(9);
    Enter(Seat(1, "Ann", PieceColor::Red), std::nullopt, {}, PieceColor::Red);
    // Me names the lower panel and not the signed-in player: for a spectator it holds the first
    // seat. Code that reads this panel must not assume that it shows UserData::Me.
    EXPECT_EQ(ui->Me->Name->Text(), "Ann");
    EXPECT_EQ(ui->Opp->Name->Text(), "Finding Opponent");
    EXPECT_FALSE(ui->MyFlag->ActiveSelf());
    EXPECT_FALSE(ui->ReadyButton->ActiveSelf());
    EXPECT_FALSE(ui->UndoButton->Interactable());
    EXPECT_TRUE(ui->SitdownButton->ActiveSelf());
    ASSERT_TRUE(Tap("Canvas/GameUI/BoardArea/SitdownButton"));
    EXPECT_TRUE(server.LastSent(C::CategoryGame, C::FlagGameSitDown));
}

TEST_F(GameTableTest, InviteWaitsTenSecondsWhateverTheReply) {
    SignIn(1);
    Enter(Seat(1, "Ann", PieceColor::Red), std::nullopt);
    ASSERT_TRUE(Tap("Canvas/GameUI/BoardArea/InviteButton"));
    EXPECT_TRUE(server.LastSent(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    EXPECT_FALSE(ui->InviteButton->Interactable());
    // The two waits bracket the ten seconds: still locked at 9.5, open again at 10.1. No reply is
    // delivered, so time alone must release the button.
    RunSeconds(9.5);
    EXPECT_FALSE(ui->InviteButton->Interactable());
    RunSeconds(0.6);
    EXPECT_TRUE(ui->InviteButton->Interactable());
}

TEST_F(GameTableTest, LeavingARunningGameAsksFirst) {
    Playing(1);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/TopBar/BackButton"));
    EXPECT_EQ(Message(), "Do you want to leave room? You may lose!");
    // Opening the question must not send anything yet; the leave message belongs to the Yes
    // button.
    EXPECT_FALSE(server.LastSent(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    ASSERT_TRUE(Tap("Canvas/MsgDialog/Panel/Yes"));
    EXPECT_TRUE(server.LastSent(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    EXPECT_TRUE(LoadingPanel::IsShowing());
}

// The back key on the table: the chat sheet closes first; then the screen is left as its back
// button leaves it (asked first while the game runs).
TEST_F(GameTableTest, TheBackKeyClosesTheChatSheetFirstThenLeavesTheTable) {
    Playing(1);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/BottomPlaying/ChatButton"));
    // Gives the sheet time to open, so that the key press meets an open sheet and not one still on
    // its way in.
    RunSeconds(0.5);
    ASSERT_TRUE(ui->ChatDialog->ActiveSelf());
    ui->OnBackKey();
    RunSeconds(1);
    EXPECT_FALSE(ui->ChatDialog->ActiveSelf());
    // An empty message proves that the first press was used up by the sheet and did not also raise
    // the leave question.
    EXPECT_EQ(Message(), "");
    ui->OnBackKey();
    EXPECT_EQ(Message(), "Do you want to leave room? You may lose!");
    EXPECT_FALSE(server.LastSent(C::CategoryLobby, C::FlagLobbyLeaveRoom));
}

// --- chat ---

TEST_F(GameTableTest, ChatTextIsTrimmedCutAndEchoedInMyBubble) {
    Playing(1);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/BottomPlaying/ChatButton"));
    RunSeconds(0.5);
    ChatDialog* chat = ui->ChatDialog;
    // Blank input trims to nothing: no message goes out and the dialog stays open for another try.
    chat->InputField->SetText("   ");
    chat->OnTextSend();
    EXPECT_FALSE(server.LastSent(C::CategoryGame, C::FlagGameChat));
    EXPECT_FALSE(chat->IsClosing());

    chat->InputField->SetText(std::string(150, 'x'));
    // Trimming comes before the cut. Cutting first would spend two of the 100 places on the
    // leading spaces and leave only 98 letters.
    EXPECT_EQ(ChatDialog::Prepare("  " + std::string(150, 'x') + " \n"), std::string(100, 'x'));
    // The limit counts UTF-16 units, in which the emoji takes two: 99 + 2 is 101, so it is dropped
    // whole instead of being split in half.
    EXPECT_EQ(ChatDialog::Prepare(std::string(99, 'a') + "😀"), std::string(99, 'a'));  // a pair would pass 100
    chat->InputField->SetText("  hello  ");
    chat->OnTextSend();
    auto sent = server.LastSent(C::CategoryGame, C::FlagGameChat);
    ASSERT_TRUE(sent);
    auto r = sent->Reader();
    // The payload holds a kind byte, an integer and a string, and must be read in that order. Text
    // uses kind 1 with the integer at 0; an emoji uses kind 0 with its index there.
    EXPECT_EQ(r.GetByte(), 1);
    EXPECT_EQ(r.GetInt(), 0);
    EXPECT_EQ(r.GetString(), "hello");
    // The server has echoed nothing at this point: the sender's own bubble is filled locally.
    EXPECT_TRUE(ui->Me->InstantMessage->ActiveSelf());
    EXPECT_EQ(ui->Me->InstantMessage->Msg->Text(), "hello");
    EXPECT_EQ(chat->InputField->Text(), "");
    // The sheet leaves over time, so it is asked whether it is closing and not whether it is
    // already hidden.
    EXPECT_TRUE(chat->IsClosing());
}

TEST_F(GameTableTest, AnEmojiButtonSendsItsIndex) {
    SignIn(9);
    // Both seats arrive marked ready in the match message, so no OnReady calls are needed here.
    Enter(Seat(1, "Ann", PieceColor::Red, true), Seat(2, "Bob", PieceColor::Blue, true));
    ui->ChatDialog->Show();
    RunSeconds(1);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/ChatDialog/Dialog/Emoji/5"));
    const auto sent = server.LastSent(C::CategoryGame, C::FlagGameChat);
    ASSERT_TRUE(sent);
    // Kind 0, then index 5 as a four-byte integer with the lowest byte first, then two bytes for
    // the empty text.
    EXPECT_EQ(sent->Payload, (std::vector<uint8_t>{0, 5, 0, 0, 0, 0, 0}));
    // A spectator's own message: the spectators' bubble, from the right.
    EXPECT_TRUE(ui->ViewerMessage->ActiveSelf());
    EXPECT_EQ(ui->ViewerMessage->data.From, "Viewer");
    EXPECT_TRUE(ui->ViewerMessage->data.SlideFromRight);
    EXPECT_TRUE(ui->ViewerMessage->data.isEmoji);
}

TEST_F(GameTableTest, APhraseButtonSendsItsText) {
    Playing(1);
    ui->ChatDialog->Show();
    RunSeconds(1);
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/ChatDialog/Dialog/Phrase1"));
    const auto sent = server.LastSent(C::CategoryGame, C::FlagGameChat);
    ASSERT_TRUE(sent);
    auto r = sent->Reader();
    // The kind and the integer are read only to move the reader on to the string.
    r.GetByte();
    r.GetInt();
    EXPECT_EQ(r.GetString(), "Good luck!");
}

TEST_F(GameTableTest, BubblesQueueRestAndSlideOut) {
    Playing(1);
    InstantMessage* m = ui->Opp->InstantMessage;
    m->Show("Bob", "first", false, true, false);
    // A message shown while another is up waits its turn. Queued() counts the waiting ones only,
    // so the visible "first" is not included.
    m->Show("Bob", "second", false, true, false);
    EXPECT_EQ(m->Msg->Text(), "first");
    EXPECT_EQ(m->Queued(), 1u);
    RunSeconds(1);
    EXPECT_NEAR(m->Bubble->AnchoredPosition().x, 0, 1);  // at rest, flush with its strip's edge
    // The total is now 3.9 seconds and the first text must still stand. The next check allows two
    // more, so the change has to fall between 3.9 and 5.9 seconds after the first Show.
    RunSeconds(2.9);
    EXPECT_EQ(m->Msg->Text(), "first");
    EXPECT_TRUE(Until([&] { return m->Msg->Text() == "second"; }, 2));
    EXPECT_EQ(m->Queued(), 0u);
    // With nothing left in the queue, the bubble must switch itself off after the last message.
    EXPECT_TRUE(Until([&] { return !m->ActiveSelf(); }, 6));
}

TEST_F(GameTableTest, ALongSwipeTowardTheEdgeSendsTheBubbleOut) {
    Playing(1);
    InstantMessage* m = ui->Opp->InstantMessage;  // a right-side bubble
    m->Show("Bob", "one", false, true, false);
    m->Show("Bob", "two", false, true, false);
    RunSeconds(0.5);
    // Too short, then toward the centre: it stays.
    m->OnPress({300, 500});
    m->OnRelease({380, 500});
    m->OnPress({300, 500});
    m->OnRelease({100, 500});
    RunSeconds(0.1);
    // Only about 0.6 seconds have passed since Show, so the bubble's time must still be small if
    // neither gesture moved it on.
    EXPECT_LT(m->Time(), 1.0f);
    m->OnPress({300, 500});
    // A move of 120 toward the edge is enough, which places the threshold above 80 and no higher
    // than 120.
    m->OnRelease({420, 500});
    // The second text must come at most 2.1 seconds after the first Show. A bubble left alone
    // still shows its first text after 3.9 seconds, so only the swipe explains the change.
    EXPECT_TRUE(Until([&] { return m->Msg->Text() == "two"; }, 1.5));
}

TEST_F(GameTableTest, HidingThePanelsKeepsTheQueue) {
    Playing(1);
    InstantMessage* m = ui->Me->InstantMessage;
    m->Show("Ann", "one", false, false, false);
    m->Show("Ann", "two", false, false, false);
    ui->Me->SetAllHidden();
    EXPECT_FALSE(m->ActiveSelf());
    m->Show("Ann", "three", false, false, false);
    // Hiding drops the message that was on display and keeps those waiting behind it. The new
    // "three" joins the end, so "two" comes up next and "one" does not return.
    EXPECT_EQ(m->Msg->Text(), "two");
}


// Beside the column a dialog stands over the board's middle, its backdrop over the whole window;
// in portrait, and once the game screen is gone, over the window's middle again.
TEST_F(GameTableTest, DialogsStandOverTheBoardBesideTheColumn) {
    // The shared SetUp creates no CameraConfig, so tests that depend on the window's shape add it
    // themselves, before they set a size.
    CameraConfig::Create(engine());
    engine().SetScreenSize(1280, 800);
    Playing();
    Settle();
    ASSERT_TRUE(Tap("Canvas/GameUI/Side/BottomPlaying/LoseButton"));
    RunSeconds(0.5);
    auto centreX = [&](const std::string& path) {
        const Rect r = SceneProbe::WindowRect(engine(), engine().Canvas()->Find(path));
        return r.x + r.width / 2;
    };
    const Node* card = engine().Canvas()->Find("MsgDialog/Panel");
    ASSERT_TRUE(card && card->ActiveInHierarchy());
    const Rect frame = SceneProbe::WindowRect(engine(), board->Find("BoardSprite/Frame"));
    EXPECT_NEAR(centreX("MsgDialog/Panel"), frame.x + frame.width / 2, 1);
    const Rect backdrop = SceneProbe::WindowRect(engine(), engine().Canvas()->Find("MsgDialog/EffectPanel"));
    // Half a pixel of rounding is allowed at each edge of the 1280 by 800 window. The backdrop
    // must not follow the card's shift toward the board.
    EXPECT_TRUE(backdrop.x <= 0.5f && backdrop.XMax() >= 1279.5f && backdrop.y <= 0.5f && backdrop.YMax() >= 799.5f);
    EXPECT_TRUE(kit::InsideAndApart(engine(), kit::ActiveControls(engine().Canvas()->Find("MsgDialog/Panel"))));
    engine().SetScreenSize(450, 800);
    EXPECT_NEAR(centreX("MsgDialog/Panel"), 225, 1);
    // Goes back to the wide window before the screen is hidden. The centre of 640 then results
    // from hiding the screen and not from a portrait layout.
    engine().SetScreenSize(1280, 800);
    ui->SetActive(false);
    EXPECT_NEAR(centreX("MsgDialog/Panel"), 640, 1);
}

// The screen's arrangement at every window shape, in each way a game is shown: the controls lie
// inside the window apart from one another, nothing of the column or the seats lies over the
// board's frame, and a landscape board stands at least nine tenths of the window's height, a
// portrait one in the window's middle; the docks and every chat bubble stay inside the window, the
// bubbles off the board.
struct ArrangedCase {
    // Holds a pointer and no copy, which works because the states are string literals that live as
    // long as the program.
    const char* state;
    int w, h;
};
class GameScreenArrangement : public GameTableTest, public ::testing::WithParamInterface<ArrangedCase> {};

TEST_P(GameScreenArrangement, ControlsApartAndTheBoardUncovered) {
    const ArrangedCase& c = GetParam();
    CameraConfig::Create(engine());
    // The size is set before the match is entered, so the screen is first shown at the shape under
    // test.
    engine().SetScreenSize(c.w, c.h);
    const std::string state = c.state;
    if (state == "playing") {
        Playing();
    } else if (state == "spectating") {
        SignIn(9);
        Enter(Seat(1, "Ann", PieceColor::Red, true), Seat(2, "Bob", PieceColor::Blue, true), {}, PieceColor::Red, false, 2);
    } else if (state == "waiting") {
        SignIn(1);
        Enter(Seat(1, "Ann", PieceColor::Red), std::nullopt);
    } else if (state == "covered") {
        SignIn(1);
        // The last argument marks the game as covered, which makes Enter add a covered start
        // position to the match message.
        Enter(Seat(1, "Ann", PieceColor::Red, true), Seat(2, "Bob", PieceColor::Blue, true), {}, PieceColor::Red, true);
    } else {
        // The remaining state is "reviewing". It enters through a stored record and not through
        // the listener, so no controller call shows the screen and the test has to activate it
        // itself.
        SignIn(1);
        MatchRecord r;
        r.Seat1 = {1, "Ann", "VN", 0, PieceColor::Red};
        r.Seat2 = {2, "Bo", "JP", 0, PieceColor::Blue};
        // A recorded move packs its four coordinates into one integer, lowest byte first:
        // 0x02040207 is column 7, row 2 to column 4, row 2.
        r.Moves = {7 | 2 << 8 | 4 << 16 | 2 << 24};
        RoomData::LoadReview(r);
        ui->SetActive(true);
    }
    Settle();
    ASSERT_TRUE(ui->ActiveInHierarchy());
    EXPECT_EQ(ui->BottomReviewing->ActiveSelf(), state == "reviewing");
    EXPECT_TRUE(kit::InsideAndApart(engine(), kit::ActiveControls(ui)));

    const Rect frame = SceneProbe::WindowRect(engine(), board->Find("BoardSprite/Frame"));
    const Rect window{0, 0, static_cast<float>(c.w), static_cast<float>(c.h)};
    auto inside = [](const Rect& a, const Rect& b) {
        return a.x >= b.x - 0.5f && a.y >= b.y - 0.5f && a.XMax() <= b.XMax() + 0.5f && a.YMax() <= b.YMax() + 0.5f;
    };
    EXPECT_TRUE(inside(frame, window));
    // Two rectangles are apart as soon as one lies wholly beyond the other on a single axis. An
    // overlap of up to half a pixel counts as touching, to absorb rounding.
    auto offBoard = [&](const Rect& r) {
        return r.XMax() <= frame.x + 0.5f || frame.XMax() <= r.x + 0.5f || r.YMax() <= frame.y + 0.5f ||
               frame.YMax() <= r.y + 0.5f;
    };
    // The buttons and banners over the board's middle stand centred on the board itself.
    int overBoard = 0;
    for (size_t i = 0; i < ui->BoardArea->ChildCount(); ++i) {
        Node* n = ui->BoardArea->Child(i);
        // Which of these children are active depends on the state, so the hidden ones are passed
        // over.
        if (!n->ActiveInHierarchy()) continue;
        const Rect r = SceneProbe::WindowRect(engine(), n);
        EXPECT_NEAR(r.x + r.width / 2, frame.x + frame.width / 2, 1) << SceneProbe::PathOf(n);
        ++overBoard;
    }
    if (state == "waiting") {
        // Keeps the loop above from passing without having checked anything, in the one state
        // where a button is sure to be there.
        EXPECT_GE(overBoard, 1);  // the invite button
    }
    if (engine().Landscape()) {
        // For a 1280 by 720 window this asks for a frame at least 648 high.
        EXPECT_GE(frame.height, 0.9f * c.h);
    } else {
        // One dock at each side: the board keeps the window's middle.
        EXPECT_NEAR(frame.x + frame.width / 2, c.w / 2.0f, 1);
    }
    for (const char* tray : {"BoardSprite/TopTray", "BoardSprite/BottomTray"})
        EXPECT_TRUE(inside(SceneProbe::WindowRect(engine(), board->Find(tray)), window)) << tray;
    // Every chat bubble, at rest, inside the window and off the board.
    const std::string wordy = "Nice opening! I did not see that coming at all";
    ui->Opp->InstantMessage->Show("Bob", wordy, false, true, false);
    ui->Me->InstantMessage->Show("Ann", wordy, false, false, false);
    ui->ViewerMessage->Show("Viewer", wordy, false, true, false);
    // Two seconds fall inside the resting phase: the slide in is over by one second, and the text
    // still stands at 3.9.
    RunSeconds(2);
    int bubbles = 0;
    for (InstantMessage* m : {ui->Opp->InstantMessage, ui->Me->InstantMessage, ui->ViewerMessage}) {
        // Show does not make a bubble visible when a parent is hidden in this state, so such a
        // bubble has no place to check.
        if (!m->ActiveInHierarchy()) continue;
        ++bubbles;
        const Rect r = SceneProbe::WindowRect(engine(), m->Bubble);
        EXPECT_TRUE(inside(r, window)) << SceneProbe::PathOf(m) << " leaves the window at " << c.w << "x" << c.h;
        EXPECT_TRUE(offBoard(r)) << SceneProbe::PathOf(m) << " over the board at " << c.w << "x" << c.h;
        // Staying inside the window and off the board would also hold for a bubble squeezed to
        // nothing. At 1280 by 720 the height must reach 36.
        EXPECT_GE(r.height, 0.05f * std::min(c.w, c.h)) << SceneProbe::PathOf(m);  // a bubble, not a sliver
    }
    // Guards against a run in which every bubble was skipped and nothing was measured.
    EXPECT_GE(bubbles, 1);
    // The column's own parts and the seats (a chat bubble may cross the board while it passes).
    for (Node* part : {ui->TopBar, static_cast<Node*>(ui->Opp), static_cast<Node*>(ui->Me), ui->MyFlag, ui->BottomPlaying,
                       static_cast<Node*>(ui->BottomReviewing), ui->MoveList})
        for (Node* n : part->FindAll<Node>(false)) {
            // Leaves out each bubble and its direct children, which were measured at rest above.
            if (dynamic_cast<InstantMessage*>(n) || (n->Parent() && dynamic_cast<InstantMessage*>(n->Parent()))) continue;
            const Rect r = SceneProbe::WindowRect(engine(), n);
            // A node without area covers nothing, yet it would fail offBoard if its point lay
            // within the frame, so it is skipped along with nodes that are not part of the
            // interface.
            if (r.width <= 0 || r.height <= 0 || n->IsInterface() == false) continue;
            EXPECT_TRUE(offBoard(r)) << SceneProbe::PathOf(n) << " over the board at " << c.w << "x" << c.h;
        }
}

INSTANTIATE_TEST_SUITE_P(Shapes, GameScreenArrangement, ::testing::ValuesIn([] {
    std::vector<ArrangedCase> cases;
    // Five states times seven window shapes give 35 cases. A state added here also needs its own
    // branch in the test, or it would run as a review.
    for (const char* state : {"waiting", "playing", "spectating", "covered", "reviewing"})
        for (auto [w, h] : {std::pair{450, 800}, {1080, 1920}, {1000, 1000}, {1280, 720}, {1280, 800}, {1920, 1080},
                            {2560, 1440}})
            cases.push_back({state, w, h});
    return cases;
}()), [](const auto& info) {
    // Builds names such as "waiting_450x800". GoogleTest needs them to be unique and made of
    // letters, digits and underscores, so a new state's name has to keep to those.
    return std::string(info.param.state) + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
