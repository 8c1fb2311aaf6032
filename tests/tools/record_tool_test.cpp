// pavoro-record run as a program: conversion, FENs after a move, validation with exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "rules/piece_data.h"

namespace {

struct ToolRun {
    // Stays -1 when popen fails or the process does not exit normally, so it never equals the
    // codes 0, 1 and 2 that the tests expect.
    int Status = -1;
    std::string Out;
    std::string Err;
};

class RecordTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        mDir = std::filesystem::temp_directory_path() /
               ("pavoro-record-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path p = mDir / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the tool opens it. Binary mode keeps the bytes as given.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    static std::string Slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The arguments are this test's own fixed words and file names, never outside text.
    ToolRun Record(const std::string& args) {
        // popen passes on only standard output, so errors go through a file that is read after the
        // tool has ended.
        const std::filesystem::path err = mDir / "stderr.txt";
        const std::string cmd = std::string(PAVORO_RECORD_BIN) + " " + args + " 2>" + err.string();
        ToolRun r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        // Output is drained to its end before pclose, so a long result cannot leave the tool
        // blocked on a full pipe.
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
        const int status = ::pclose(p);
        // pclose gives a wait status, not the exit code, so the code has to be unpacked first.
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Err = Slurp(err);
        return r;
    }

    std::filesystem::path mDir;
};

// The first game has four single moves and a comment in the middle. The second starts from its own
// FEN with Black to move, hence "1...", and has two Red cannons on one file, so its move must say
// which one goes.
const char* const kTwoGames = R"([Event "One"]
[Format "Chinese"]

1. 炮二平五 马８进７ 2. 马二进三 {developing} 2... 车９平８ 1-0

[Event "Two"]
[SetUp "1"]
[FEN "3k5/4a4/9/9/9/9/9/4C4/4C4/3AK4 b"]
[Format "WXF"]

1... A5-6 2. C-.4 K4+1 0-1
)";

}  // namespace

// A sideways move is a dot, an advance a plus and a retreat a minus: 炮二平五 is C2.5, and 士５退６ is
// A5-6.
TEST_F(RecordTool, ConvertsAPgnToEachNotation) {
    const std::string file = Write("two.pgn", kTwoGames);
    const ToolRun wxf = Record("--to wxf " + file);
    EXPECT_EQ(wxf.Status, 0) << wxf.Err;
    EXPECT_NE(wxf.Out.find("[Format \"WXF\"]\n\n1. C2.5 H8+7 2. H2+3 {developing} 2... R9.8 1-0\n"), std::string::npos)
        << wxf.Out;
    EXPECT_NE(wxf.Out.find("1... A5-6 2. C-.4 K4+1 0-1\n"), std::string::npos) << wxf.Out;

    // Back from WXF to Chinese gives the first file again.
    const std::string wxfFile = Write("two-wxf.pgn", wxf.Out);
    const ToolRun chinese = Record("--to chinese " + wxfFile);
    EXPECT_EQ(chinese.Status, 0) << chinese.Err;
    EXPECT_NE(chinese.Out.find("1. 炮二平五 马８进７ 2. 马二进三 {developing} 2... 车９平８ 1-0\n"), std::string::npos)
        << chinese.Out;
    EXPECT_NE(chinese.Out.find("1... 士５退６ 2. 后炮平四 将４进１ 0-1\n"), std::string::npos) << chinese.Out;

    // Games count from 1. ICCS names squares by column letter and a rank counted from 0 on Red's
    // side, so the rear cannon's C-.4 becomes e1f1.
    const ToolRun iccs = Record("--moves --to iccs --game 2 " + file);
    EXPECT_EQ(iccs.Status, 0) << iccs.Err;
    EXPECT_EQ(iccs.Out, "e8f9\ne1f1\nd9d8\n");
}

// The number counts single moves, with 0 for the starting position. After move 1 the cannon row
// 1C5C1 has become 1C2C4 and it is Black's turn.
TEST_F(RecordTool, PrintsTheFenAfterAnyMove) {
    const std::string file = Write("two.pgn", kTwoGames);
    EXPECT_EQ(Record("--fen 0 " + file).Out, "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w\n");
    EXPECT_EQ(Record("--fen 1 " + file).Out, "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b\n");
    // Black opened this game and made two of its three moves, so Red is next.
    EXPECT_EQ(Record("--fen end --game 2 " + file).Out, "5a3/3k5/9/9/9/9/9/4C4/5C3/3AK4 w\n");
    const ToolRun past = Record("--fen 9 " + file);
    EXPECT_EQ(past.Status, 1);
    EXPECT_NE(past.Err.find("the game has 4 moves"), std::string::npos) << past.Err;
}

// Exit code 1 means a fault in the record; 2 means the request itself cannot be met, as with a
// missing file or an unknown notation.
TEST_F(RecordTool, ValidatesAndNamesTheGameAndMoveThatFail) {
    const ToolRun good = Record("--check " + Write("two.pgn", kTwoGames));
    EXPECT_EQ(good.Status, 0);
    EXPECT_EQ(good.Out, "2 games, no fault\n");

    // The third game has no FEN and starts from the usual position, where Black's own pawn on i6
    // blocks i9i5. The message gives the full move number, 2, although it is the fourth single
    // move.
    const std::string bad = std::string(kTwoGames) + "\n[Event \"Three\"]\n\n1. h2e2 h9g7 2. h0g2 i9i5 *\n";
    const ToolRun r = Record("--check " + Write("bad.pgn", bad));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "game 3, move 2 (Black): no legal move of Black matches \"i9i5\"\n");
    EXPECT_EQ(Record("--to wxf " + Write("bad2.pgn", bad)).Status, 1);
    EXPECT_EQ(Record("--check " + (mDir / "missing.pgn").string()).Status, 2);
    EXPECT_EQ(Record("--to klingon " + Write("x.pgn", kTwoGames)).Status, 2);
}

TEST_F(RecordTool, ReadsAMatchRecord) {
    // The server's form: the moves h2e2 h9g7, seat 1 Red and the winner.
    const std::string json = R"({"userId1":3,"user1Name":"Ann","userId2":4,"user2Name":"Ben","type":0,)"
                             R"("userWinId":3,"data":"{\"user1Color\":1,\"user2Color\":2,\"moveStates\":[)" +
                             std::to_string(MakeMove(7, 2, 4, 2)) + "," + std::to_string(MakeMove(7, 9, 6, 7)) +
                             R"(]}"})";
    const std::string file = Write("match.json", json);
    const ToolRun r = Record("--to chinese " + file);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The winner's id 3 is userId1, who has Red, so the result is 1-0.
    EXPECT_NE(r.Out.find("[Red \"Ann\"]\n[Black \"Ben\"]\n[Result \"1-0\"]\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("1. 炮二平五 马８进７ 1-0\n"), std::string::npos) << r.Out;
    // The horse has left h9 for g7, which turns the top row into rnbakab1r and the cannon row into
    // 1c4nc1.
    EXPECT_EQ(Record("--fen end " + file).Out, "rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w\n");
    EXPECT_EQ(Record("--check " + Write("broken.json", R"({"data":"{\"moveStates\":[1]}"})")).Status, 1);
}
