// A table on its own: what it says changed, with no store, connection or node behind it.
#include <gtest/gtest.h>

#include <random>

#include "protocol/c.h"
#include "server/table/table_unit.h"

namespace {

// The helpmate of the loopback tests: Red takes a soldier, then the elephant behind Blue's advisor.
const std::vector<int32_t> kMateLine = {0x02020201, 0x07020701, 0x06020202, 0x08040905, 0x09020602};

uint16_t Header(const std::vector<uint8_t>& f) { return static_cast<uint16_t>(f[0] << 8 | f[1]); }
constexpr uint16_t Head(uint8_t cat, uint8_t flag) { return static_cast<uint16_t>(cat << 8 | flag); }

SeatedPlayer Human(int32_t id, int32_t rating) {
    SeatedPlayer p;
    p.Id = id;
    p.Name = "Player";
    p.Rating = rating;
    p.Hearts = 3;
    return p;
}

class Table : public ::testing::Test {
protected:
    ServerSettings settings;
    std::mt19937 rng{7};
    TableUnit unit{1, false, settings, rng};
    std::vector<TableEvent> events;  // every event of the test, in order

    TableChanges Do(const std::function<void(TableChanges&)>& fn) {
        TableChanges ch;
        fn(ch);
        events.insert(events.end(), ch.Events.begin(), ch.Events.end());
        return ch;
    }
    // Seats 10 and 20 and starts their game; returns the red player's id.
    int32_t Start(int32_t ratingA = 1500, int32_t ratingB = 1500) {
        Do([&](TableChanges& ch) { unit.Seat(Human(10, ratingA), 0, ch); });
        Do([&](TableChanges& ch) { unit.Seat(Human(20, ratingB), 0, ch); });
        Do([&](TableChanges& ch) { unit.Ready(10, 3, 0, ch); });
        TableChanges started = Do([&](TableChanges& ch) { unit.Ready(20, 3, 0, ch); });
        EXPECT_EQ(started.Staked, (std::vector<int32_t>{10, 20}));
        EXPECT_TRUE(unit.State().Playing);
        return unit.State().Seats[unit.State().SeatOfColor(PieceColor::Red)].PlayerId;
    }
};

TEST_F(Table, EventsAreNumberedWithoutGapAndAddressedAsTheTableStoodThen) {
    Start();
    Do([&](TableChanges& ch) { unit.AddSpectator(30, 1, ch); });
    Do([&](TableChanges& ch) { unit.Chat(30, 0, 0, "hi", ch); });
    // The leaver gets the loss and the leave though its seat is empty by the time they are sent.
    TableChanges left = Do([&](TableChanges& ch) { unit.Remove(10, 2, ch); });
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].Seq, i + 1);
    EXPECT_EQ(unit.Seq(), events.size());

    const TableEvent& chat = events[events.size() - left.Events.size() - 1];
    EXPECT_EQ(Header(chat.Frame), Head(C::CategoryGame, C::FlagGameChat));
    EXPECT_EQ(chat.To, (std::vector<int32_t>{10, 20}));  // not the sender
    ASSERT_GE(left.Events.size(), 2u);
    EXPECT_EQ(Header(left.Events[0].Frame), Head(C::CategoryGame, C::FlagGameLose));
    EXPECT_EQ(left.Events[0].To, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(left.Left, (std::vector<int32_t>{10}));
    ASSERT_TRUE(left.Ended);
    EXPECT_EQ(left.Ended->WinnerId, 20);
}

TEST_F(Table, AMateEndsTheGameOnceWithRatingsFromTheSeatsAndKeepsThemForTheNext) {
    const int32_t red = Start(1600, 1400);
    const int32_t blue = red == 10 ? 20 : 10;
    std::optional<FinishedGame> ended;
    int ends = 0;
    for (size_t i = 0; i < kMateLine.size(); ++i) {
        TableChanges ch = Do([&](TableChanges& c) { unit.Turn(i % 2 == 0 ? red : blue, kMateLine[i], 1.0 + i, c); });
        ASSERT_FALSE(ch.Events.empty()) << i;
        if (ch.Ended) ended = ch.Ended, ++ends;
    }
    ASSERT_EQ(ends, 1);
    EXPECT_FALSE(unit.State().Playing);
    EXPECT_EQ(ended->WinnerId, red);
    for (int i = 0; i < 2; ++i) {
        const FinishedGame::Player& p = ended->Seats[i];
        EXPECT_EQ(p.Result, p.Id == red ? 1 : -1);
        // Each seat keeps its new rating: the next game starts from it without asking a store.
        EXPECT_EQ(unit.State().Seats[i].Rating, p.NewRating);
    }
    EXPECT_NE(ended->Data.find("\"moveStates\""), std::string::npos);
    // A move after the end changes nothing.
    TableChanges late = Do([&](TableChanges& c) { unit.Turn(blue, kMateLine[0], 9, c); });
    EXPECT_TRUE(late.Events.empty());
    EXPECT_FALSE(late.Ended);
}

TEST_F(Table, ClocksAndTheLonePlayerAreDecidedByTick) {
    settings.BotWaitSeconds = 5;
    Do([&](TableChanges& ch) { unit.Seat(Human(10, 1500), 0, ch); });
    EXPECT_FALSE(Do([&](TableChanges& ch) { unit.Tick(4.9, ch); }).WantsBot);
    EXPECT_TRUE(Do([&](TableChanges& ch) { unit.Tick(5.0, ch); }).WantsBot);
    EXPECT_FALSE(Do([&](TableChanges& ch) { unit.Tick(6.0, ch); }).WantsBot);  // asked once

    TableUnit other(2, false, settings, rng);
    TableChanges ch;
    other.Seat(Human(10, 1500), 0, ch);
    other.Seat(Human(20, 1500), 0, ch);
    other.Ready(10, 3, 0, ch);
    other.Ready(20, 3, 0, ch);
    const int32_t red = other.State().Seats[other.State().SeatOfColor(PieceColor::Red)].PlayerId;
    TableChanges early, late;
    other.Tick(settings.TurnSeconds - 0.5, early);
    EXPECT_FALSE(early.Ended);
    other.Tick(settings.TurnSeconds, late);
    ASSERT_TRUE(late.Ended);
    EXPECT_EQ(late.Ended->WinnerId, red == 10 ? 20 : 10);
}

TEST_F(Table, ReadyWithoutHeartsIsToldOnlyToThatPlayer) {
    Do([&](TableChanges& ch) { unit.Seat(Human(10, 1500), 0, ch); });
    Do([&](TableChanges& ch) { unit.Seat(Human(20, 1500), 0, ch); });
    TableChanges ch = Do([&](TableChanges& c) { unit.Ready(10, 0, 0, c); });
    ASSERT_EQ(ch.Events.size(), 1u);
    EXPECT_EQ(ch.Events[0].To, (std::vector<int32_t>{10}));
    EXPECT_FALSE(unit.State().Seats[0].Ready);
    EXPECT_TRUE(ch.Staked.empty());
}

}  // namespace
