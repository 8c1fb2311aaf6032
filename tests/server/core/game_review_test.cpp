// The bot's judgement of a finished game: a move that hangs a chariot is marked with the better
// move beside it, the scores follow the game, the covered variant's unseen pieces change nothing,
// and the review's work answers with its progress and then with the whole judgement.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "rules/move_gen.h"
#include "server/core/game_review.h"
#include "server/core/storage.h"

namespace {

int32_t M(int fx, int fy, int tx, int ty) { return fx | fy << 8 | tx << 16 | ty << 24; }

// Red's right chariot steps up, which leaves its horse to Black's cannon (over Red's own cannon);
// Black lets it be; then the chariot steps across onto the cannon's file, with the same screen,
// and the cannon takes it for nothing.
const std::vector<int32_t> kHangsAChariot{M(8, 0, 8, 1), M(0, 6, 0, 5), M(8, 1, 7, 1), M(7, 7, 7, 1)};
constexpr size_t kBlunder = 2;

TEST(GameReview, AMoveThatHangsAChariotIsABlunderWithALegalBetterMove) {
    const Position start = StartPosition(false, false);
    const std::vector<MoveJudgement> judged = JudgeGame(start, kHangsAChariot);
    ASSERT_EQ(judged.size(), kHangsAChariot.size());

    const MoveJudgement& blunder = judged[kBlunder];
    EXPECT_EQ(blunder.Mark, MoveMark::Blunder) << blunder.Loss;
    EXPECT_GE(blunder.Loss, ReviewThresholds::Blunder);
    EXPECT_GT(blunder.Before - blunder.After, 500);  // Red's side: about a chariot down
    ASSERT_NE(blunder.Best, 0);
    EXPECT_NE(blunder.Best, kHangsAChariot[kBlunder]);
    Position before = start;
    for (size_t i = 0; i < kBlunder; ++i) ASSERT_TRUE(ApplyMove(before, kHangsAChariot[i]));
    EXPECT_TRUE(IsLegalMove(before, MoveFromX(blunder.Best), MoveFromY(blunder.Best), MoveToX(blunder.Best),
                            MoveToY(blunder.Best)));

    // The horse left hanging and the capture missed are marked too; the capture is the bot's own choice.
    for (size_t i : {size_t{0}, size_t{1}}) EXPECT_NE(judged[i].Mark, MoveMark::None) << i;
    EXPECT_EQ(judged[3].Mark, MoveMark::None);
    EXPECT_EQ(judged[3].Best, kHangsAChariot[3]);
    EXPECT_EQ(judged[3].Loss, 0);
    // Each move starts from where the one before left the game.
    for (size_t i = 1; i < judged.size(); ++i) EXPECT_EQ(judged[i].Before, judged[i - 1].After) << i;
}

TEST(GameReview, AQuietOpeningIsNotMarked) {
    // Central cannon, horses out, Black's chariot to the horse's file.
    const std::vector<int32_t> moves{M(7, 2, 4, 2), M(7, 9, 6, 7), M(7, 0, 6, 2), M(8, 9, 7, 9)};
    const std::vector<MoveJudgement> judged = JudgeGame(StartPosition(false, false), moves);
    ASSERT_EQ(judged.size(), moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(judged[i].Mark, MoveMark::None) << i << ": " << judged[i].Loss;
        EXPECT_NE(judged[i].Best, 0) << i;
    }
}

TEST(GameReview, ThresholdsMarkByTheLoss) {
    const struct {
        int Loss;
        MoveMark Mark;
    } cases[] = {{0, MoveMark::None},
                 {ReviewThresholds::Mistake - 1, MoveMark::None},
                 {ReviewThresholds::Mistake, MoveMark::Mistake},
                 {ReviewThresholds::Blunder - 1, MoveMark::Mistake},
                 {ReviewThresholds::Blunder, MoveMark::Blunder},
                 {2 * ReviewThresholds::ScoreCap, MoveMark::Blunder}};
    for (const auto& c : cases) EXPECT_EQ(MarkForLoss(c.Loss), c.Mark) << c.Loss;
}

TEST(GameReview, TheCoveredVariantIsJudgedFromWhatThePlayersSaw) {
    // Two deals that differ only in two covered Red pieces that never move: the judgement of
    // every move is the same, so nothing of them can be learned from it.
    int next = 0;
    const Position dealt = DealCoveredStart([&](int lo, int hi) { return lo + (next++ * 7) % (hi - lo); });
    Position swapped = dealt;
    const int32_t a = dealt.At(0, 0), b = dealt.At(8, 3);  // a Red back-rank piece and soldier
    ASSERT_TRUE(GetPieceHidden(a) && GetPieceHidden(b));
    ASSERT_NE(GetPieceType(a), GetPieceType(b));
    swapped.Set(0, 0, SetPosition(b, 0, 0));
    swapped.Set(8, 3, SetPosition(a, 8, 3));
    // Covered pieces move as the type of their square: cannons forward, a soldier, a horse out.
    const std::vector<int32_t> moves{M(1, 2, 1, 4), M(7, 7, 7, 5), M(4, 3, 4, 4), M(1, 9, 2, 7)};
    auto words = [](const Position& p) {
        std::vector<int32_t> out;
        for (int32_t w : p.Cells)
            if (w != 0) out.push_back(w);
        return out;
    };
    const std::vector<MoveJudgement> first = JudgeGame(TableStart(true, words(dealt)), moves);
    const std::vector<MoveJudgement> second = JudgeGame(TableStart(true, words(swapped)), moves);
    ASSERT_EQ(first.size(), moves.size());
    ASSERT_EQ(second.size(), moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(first[i].Before, second[i].Before) << i;
        EXPECT_EQ(first[i].After, second[i].After) << i;
        EXPECT_EQ(first[i].Best, second[i].Best) << i;
    }
}

StoredMatch Stored(int32_t id, const std::vector<int32_t>& moves) {
    StoredMatch m;
    m.Id = id;
    m.UserId1 = 1;
    m.UserId2 = 2;
    m.Data = nlohmann::json{{"user1Color", 1}, {"user2Color", 2}, {"startBoardPos", nlohmann::json::array()},
                            {"moveStates", moves}}
                 .dump();
    return m;
}

TEST(GameReview, TheWorkAnswersItsProgressThenTheJudgementAndKeepsIt) {
    GameReviews reviews;
    const StoredMatch match = Stored(41, kHangsAChariot);
    nlohmann::json reply = nlohmann::json::parse(reviews.Reply(match));
    EXPECT_EQ(reply["id"], 41);
    EXPECT_EQ(reply["total"], kHangsAChariot.size());
    // Asked again until done (the client's polling), bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reply["done"].get<bool>() && std::chrono::steady_clock::now() < deadline) {
        EXPECT_LE(reply["analysed"].get<size_t>(), kHangsAChariot.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reply = nlohmann::json::parse(reviews.Reply(match));
    }
    ASSERT_TRUE(reply["done"].get<bool>());
    ASSERT_EQ(reply["moves"].size(), kHangsAChariot.size());
    const nlohmann::json& blunder = reply["moves"][kBlunder];
    EXPECT_EQ(blunder["mark"], static_cast<int>(MoveMark::Blunder));
    EXPECT_NE(blunder["best"], kHangsAChariot[kBlunder]);
    for (const char* key : {"before", "after", "loss", "best", "mark"}) EXPECT_TRUE(blunder.contains(key)) << key;
    // Kept: the same answer again at once.
    EXPECT_EQ(reviews.Reply(match), reply.dump());
    // A record that does not read has no review.
    StoredMatch broken = match;
    broken.Id = 42;
    broken.Data = "not json";
    EXPECT_EQ(reviews.Reply(broken), "");
}

}  // namespace
