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

// Runs the record tool as a child process and checks its exit status, standard output and standard
// error. A test writes its input into a directory of its own through Write, passes the returned
// path inside the argument string to Record, and compares the ToolRun that comes back. The tests
// share the exit codes they expect: 0 for success, 1 for a fault in a record or a request it
// cannot meet, 2 for a missing input file or an unknown option value. Output is mostly compared to
// the byte, so spacing, blank lines and line numbers in the sample games matter.
struct ToolRun {
    // Stays -1 when the tool could not be started or did not exit normally, so it cannot be
    // mistaken for one of the tool's own codes.
    int Status = -1;
    std::string Out;
    std::string Err;
};

class RecordTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps tests that run at the same time out of each other's
        // files.
        mDir = std::filesystem::temp_directory_path() /
               ("pavoro-record-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path p = mDir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool opens the path. Binary mode keeps the bytes exactly as given, which the
        // encoding tests depend on.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    static std::string Slurp(const std::filesystem::path& p) {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The arguments are this test's own fixed words and file names, never outside text.
    ToolRun Record(const std::string& args) {
        const std::filesystem::path err = mDir / "stderr.txt";
        // popen with "r" captures standard output alone, so the shell sends standard error to a
        // file. Each call overwrites that file; the text survives in the returned ToolRun.
        const std::string cmd = std::string(PAVORO_RECORD_BIN) + " " + args + " 2>" + err.string();
        ToolRun r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
        // pclose waits for the child to end, so stderr.txt is complete when it is read below.
        const int status = ::pclose(p);
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Err = Slurp(err);
        return r;
    }

    std::filesystem::path mDir;
};

// The first game has four half-moves and a comment in mid-move. The second starts from a FEN with
// Black to move and two cannons on one file, so its cannon move must say front or rear: C-.4 is
// the rear one, e1 to f1.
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

TEST_F(RecordTool, ConvertsAPgnToEachNotation) {
    const std::string file = Write("two.pgn", kTwoGames);
    const ToolRun wxf = Record("--to wxf " + file);
    EXPECT_EQ(wxf.Status, 0) << wxf.Err;
    EXPECT_EQ(wxf.Err, "");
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

    // With --moves the output is bare moves, one per line, without tags or numbers.
    const ToolRun iccs = Record("--moves --to iccs --game 2 " + file);
    EXPECT_EQ(iccs.Status, 0) << iccs.Err;
    EXPECT_EQ(iccs.Out, "e8f9\ne1f1\nd9d8\n");
}

TEST_F(RecordTool, PrintsTheFenAfterAnyMove) {
    const std::string file = Write("two.pgn", kTwoGames);
    EXPECT_EQ(Record("--fen 0 " + file).Out, "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w\n");
    // The count is in half-moves: after one, Red's cannon has gone from h2 to e2 (1C5C1 becomes
    // 1C2C4) and Black is to move.
    EXPECT_EQ(Record("--fen 1 " + file).Out, "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b\n");
    EXPECT_EQ(Record("--fen end --game 2 " + file).Out, "5a3/3k5/9/9/9/9/9/4C4/5C3/3AK4 w\n");
    // Without --game the first game is used, and its two full moves count as 4, so 9 is past the
    // end.
    const ToolRun past = Record("--fen 9 " + file);
    EXPECT_EQ(past.Status, 1);
    EXPECT_NE(past.Err.find("the game has 4 moves"), std::string::npos) << past.Err;
}

TEST_F(RecordTool, ValidatesAndNamesTheGameAndMoveThatFail) {
    const ToolRun good = Record("--check " + Write("two.pgn", kTwoGames));
    EXPECT_EQ(good.Status, 0);
    EXPECT_EQ(good.Out, "2 games, no fault\n");

    const std::string bad = std::string(kTwoGames) + "\n[Event \"Three\"]\n\n1. h2e2 h9g7 2. h0g2 i9i5 *\n";
    const ToolRun r = Record("--check " + Write("bad.pgn", bad));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "game 3, move 2 (Black): no legal move of Black matches \"i9i5\" (line 13: [Event \"Three\"])\n");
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
    // The winner's id, 3, is Ann's and her colour is Red, hence 1-0.
    EXPECT_NE(r.Out.find("[Red \"Ann\"]\n[Black \"Ben\"]\n[Result \"1-0\"]\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("1. 炮二平五 马８进７ 1-0\n"), std::string::npos) << r.Out;
    EXPECT_EQ(Record("--fen end " + file).Out, "rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w\n");
    // The file opens and its outer JSON parses, so a bad move list counts as a fault in the
    // record, 1, not 2.
    EXPECT_EQ(Record("--check " + Write("broken.json", R"({"data":"{\"moveStates\":[1]}"})")).Status, 1);
}

// Four games, the second and the fourth refused: an illegal move, a tag never closed.
const char* const kTwoRefused = R"([Event "A"]
1. h2e2 h9g7 1-0

[Event "B"]
1. h2e2 i9i5 *

[Event "C"]
1. b2e2 b9c7 0-1

[Event "D"
1. h2e2 *
)";

TEST_F(RecordTool, ConvertingAFileWritesEveryGoodGameAndListsTheRefusedOnes) {
    const std::string file = Write("four.pgn", kTwoRefused);
    const ToolRun r = Record("--to wxf " + file);
    EXPECT_EQ(r.Status, 1);
    // Games A and C appear though B, between them, is refused, and each gains a Format tag its
    // source lacks. The status is still 1.
    EXPECT_EQ(r.Out,
              "[Event \"A\"]\n[Format \"WXF\"]\n\n1. C2.5 H8+7 1-0\n\n"
              "[Event \"C\"]\n[Format \"WXF\"]\n\n1. C8.5 H2+3 0-1\n");
    EXPECT_EQ(r.Err,
              "game 2, move 1 (Black): no legal move of Black matches \"i9i5\" (line 4: [Event \"B\"])\n"
              "game 4: tag Event is not closed by ']' (line 10: [Event \"D\")\n"
              "2 of 4 games refused, 2 written\n");

    // One game asked for: the faults of the others are not its business.
    const ToolRun third = Record("--moves --game 3 " + file);
    EXPECT_EQ(third.Status, 0) << third.Err;
    EXPECT_EQ(third.Out, "b2e2\nb9c7\n");
    EXPECT_EQ(third.Err, "");
    const ToolRun second = Record("--moves --game 2 " + file);
    EXPECT_EQ(second.Status, 1);
    // The legal h2e2 before the bad move is not printed either: a refused game yields no partial
    // output.
    EXPECT_EQ(second.Out, "");
    EXPECT_NE(second.Err.find("game 2, move 1 (Black)"), std::string::npos) << second.Err;
}

// The same short game in the two encodings of Chinese-language collections; each tag value holds a
// character whose second byte is 0x5C, a backslash were it read as ASCII.
const char* const kGb18030Game =
    "[Event \"\xD5\x5C\xD0\xC5\xB1\xAD\"]\n[Format \"Chinese\"]\n\n"
    "1. \xC5\xDA\xB6\xFE\xC6\xBD\xCE\xE5 \xC2\xED\xA3\xB8\xBD\xF8\xA3\xB7 "
    "2. \xC2\xED\xB6\xFE\xBD\xF8\xC8\xFD \xB3\xB5\xA3\xB9\xC6\xBD\xA3\xB8 1-0\n";
// A letter after a split in the literal, such as the M after \xAA, is the second byte of a
// two-byte character, not text of its own.
const char* const kBig5Game =
    "[Event \"\xB3\x5C\xA5\x5C\xAA" "M\"]\n[Format \"Chinese\"]\n\n"
    "1. \xAC\xB6\xA4" "G\xA5\xAD\xA4\xAD \xB0\xA8\xA2\xB7\xB6" "i\xA2\xB6 "
    "2. \xB0\xA8\xA4" "G\xB6" "i\xA4" "T \xA8\xAE\xA2\xB8\xA5\xAD\xA2\xB7 1-0\n";

TEST_F(RecordTool, ReadsGb18030AndBig5FilesAndNamesTheEncodingThatFails) {
    struct Case {
        const char* Name;
        const char* Bytes;
        const char* Forced;  // an --encoding that must give the same
        const char* Event;
        const char* Moves;
    };
    const Case cases[] = {
        {"gb.pgn", kGb18030Game, "gbk", "[Event \"誠信杯\"]\n", "1. 炮二平五 马８进７ 2. 马二进三 车９平８ 1-0\n"},
        {"big5.pgn", kBig5Game, "big5", "[Event \"許功杯\"]\n", "1. 炮二平五 马８进７ 2. 马二进三 车９平８ 1-0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Write(c.Name, c.Bytes);
        // The first run leaves the encoding to detection, the second forces it; both must give the
        // same UTF-8 text.
        for (const std::string& args : {std::string("--to chinese "), "--to chinese --encoding " + std::string(c.Forced) + " "}) {
            const ToolRun r = Record(args + file);
            EXPECT_EQ(r.Status, 0) << r.Err;
            // rfind from position 0 matches only at the very start, so nothing may precede the
            // Event tag.
            EXPECT_EQ(r.Out.rfind(c.Event, 0), 0u) << r.Out;
            EXPECT_NE(r.Out.find(c.Moves), std::string::npos) << r.Out;
        }
    }
    // Forced to a wrong encoding, the message names it and the byte where it fails.
    const ToolRun wrong = Record("--check --encoding utf-8 " + Write("gb2.pgn", kGb18030Game));
    EXPECT_EQ(wrong.Status, 1);
    // Offsets count from 0: the opening [Event " takes bytes 0 to 7. 0xD5 opens a two-byte UTF-8
    // sequence, which 0x5C cannot continue.
    EXPECT_NE(wrong.Err.find("the bytes at offset 8 (0xD5 0x5C) are not valid UTF-8"), std::string::npos) << wrong.Err;
    const ToolRun none = Record("--check " + Write("noise.pgn", "[Event \"\xFF\xFF\"]\n1. h2e2 *\n"));
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("neither UTF-8, GB18030 nor Big5"), std::string::npos) << none.Err;
    // An unknown encoding name is a fault in the command line, so 2, though the file itself is
    // good.
    EXPECT_EQ(Record("--encoding ebcdic " + Write("x.pgn", kTwoGames)).Status, 2);
}
