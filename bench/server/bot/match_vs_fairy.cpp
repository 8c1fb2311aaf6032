// The bot against a UCI xiangqi engine (Debian's fairy-stockfish) at a given skill: a bounded
// match (games, a move cap, a time per move), colours alternating, and the bot's score.
//
// usage: pavoro-bot-match [--engine PATH] [--skill N] [--level easy|normal|hard] [--games N]
//                         [--movetime MS] [--max-plies N] [--jobs N] [--log FILE]
//
// A game ends when the side to move has no legal move (it loses: mate or stalemate), when a
// position comes the third time (a draw, unless one side gave check with every move of the cycle
// and the other did not: the checker loses), or at the move cap (a draw).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rules/move_gen.h"
#include "server/bot/bot.h"

namespace {

// Defaults for options not given; ParseArgs holds the allowed ranges. MoveMs applies to both
// sides: the bot gets it in seconds, the engine as its movetime.
struct MatchOptions {
    std::string Engine = "/usr/games/fairy-stockfish";
    int Skill = 10;
    BotLevel Level = BotLevel::Hard;
    int Games = 10;
    int MoveMs = 500;
    int MaxPlies = 300;
    int Jobs = 1;
    // When set, each game's moves go to this file with both sides' judgement of them.
    std::string Log;
};

// One engine process spoken to over its standard input and output.
class Engine {
public:
    // If a pipe cannot be made, both streams stay null, Send returns false and WaitFor returns
    // nullopt, so callers learn of a failed start from the first wait and not from the
    // constructor.
    explicit Engine(const std::string& path) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the stdio flush, which would otherwise
            // write the parent's copied buffers a second time; the parent then sees end of file.
            _exit(127);
        }
        // The parent gives up the child's ends. If it kept the write end of fromChild, fgets would
        // see no end of file after the engine died, and WaitFor would block.
        close(toChild[0]);
        close(fromChild[1]);
        mIn = fdopen(toChild[1], "w");
        mOut = fdopen(fromChild[0], "r");
    }
    // The engine is told to quit and its input is closed before waitpid; waiting first could hang
    // on a process that is itself waiting for a command. waitpid also reaps the child, so no
    // zombie remains.
    ~Engine() {
        if (mIn) {
            Send("quit");
            fclose(mIn);
        }
        if (mOut) fclose(mOut);
        if (mPid > 0) waitpid(mPid, nullptr, 0);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A stream on a pipe is fully buffered, so each command is flushed at once; otherwise the
    // engine would not see it and the following WaitFor would block. False means there is no
    // stream or the flush failed.
    bool Send(const std::string& line) {
        if (!mIn) return false;
        std::fprintf(mIn, "%s\n", line.c_str());
        return std::fflush(mIn) == 0;
    }
    // Lines until one starts with `prefix` (that one is returned); nullopt when the engine is gone.
    // The last "info" line's score on the way is kept in LastScore.
    std::optional<std::string> WaitFor(const std::string& prefix) {
        char buf[4096];
        while (mOut && std::fgets(buf, sizeof buf, mOut)) {
            std::string line(buf);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            // The prefix is tested before the score, so the returned line itself does not change
            // LastScore.
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
            const size_t at = line.find(" score ");
            if (line.compare(0, 5, "info ") == 0 && at != std::string::npos) {
                const size_t end = line.find(" nodes", at);
                // The 7 is the length of " score ". For "info depth 9 score cp 35 nodes 1200" the
                // text kept is "cp 35": " nodes" starts 12 characters after at, and 12 - 7 = 5.
                LastScore = line.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
            }
        }
        return std::nullopt;
    }
    // Not cleared between searches: it keeps the old text until another info line with a score
    // arrives.
    std::string LastScore;

private:
    pid_t mPid = -1;
    FILE* mIn = nullptr;
    FILE* mOut = nullptr;
};

// Squares as the engine writes them: files a-i from Red's left, ranks 1-10 from Red's back rank.
std::string MoveText(int32_t m) {
    // Board coordinates count from 0 and the text's ranks from 1, so a move from (7,2) to (4,2)
    // becomes "h3e3".
    char text[16];
    std::snprintf(text, sizeof text, "%c%d%c%d", 'a' + MoveFromX(m), MoveFromY(m) + 1, 'a' + MoveToX(m),
                  MoveToY(m) + 1);
    return text;
}
// The inverse of MoveText, checking notation only, not whether the move is legal. Up to two digits
// are read for a rank, so "b10c8" gives (1,9) to (2,7). Text such as "(none)" fails at its first
// character.
std::optional<int32_t> ParseMove(const std::string& text) {
    int coords[4];
    size_t i = 0;
    for (int part = 0; part < 2; ++part) {
        if (i >= text.size() || text[i] < 'a' || text[i] > 'i') return std::nullopt;
        coords[part * 2] = text[i++] - 'a';
        int rank = 0;
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 2) {
            rank = rank * 10 + (text[i++] - '0');
            ++digits;
        }
        if (digits == 0 || rank < 1 || rank > 10) return std::nullopt;
        coords[part * 2 + 1] = rank - 1;
    }
    // Anything left after the second square makes the whole text invalid.
    if (i != text.size()) return std::nullopt;
    return MakeMove(coords[0], coords[1], coords[2], coords[3]);
}

struct GameResult {
    double BotScore = 0;  // 1 win, 0.5 draw, 0 loss; < 0 when the game could not be played
    int Plies = 0;
    std::string Reason;
    std::string Record;  // one line a move: ply, side, move, what the mover thought of it
};

GameResult Played(double score, int plies, std::string reason, std::string record) {
    return {score, plies, std::move(reason), std::move(record)};
}

// Plays one game and judges it here, without asking the engine for a verdict. Even game numbers
// give the bot Red. A failure on either side returns a score of -1, which main counts as not
// played rather than as a loss.
GameResult PlayGame(Engine& engine, const MatchOptions& o, int game) {
    const PieceColor botColor = game % 2 == 0 ? PieceColor::Red : PieceColor::Blue;
    Position pos = StartPosition(false, false);
    PieceColor side = PieceColor::Red;
    // Positions since the last capture with the side to move, and whether that side was in check.
    std::vector<std::pair<Position, PieceColor>> seen{{pos, side}};
    // Runs parallel to seen: checked[i] tells whether the side to move in seen[i] is in check.
    // Both must be pushed and cleared together. quiet holds the moves between those positions, so
    // it is one shorter.
    std::vector<bool> checked{false};
    std::vector<int32_t> quiet;
    // Grows by every move and is sent whole at each engine turn. Unlike seen, it is not reset by a
    // capture, because it describes the game from the start position.
    std::string line = "position startpos moves";
    std::string record;
    engine.Send("ucinewgame");
    // The engine process is reused for a worker's later games; readyok confirms that it has dealt
    // with the earlier commands before the first move is asked for.
    engine.Send("isready");
    if (!engine.WaitFor("readyok")) return Played(-1, 0, "engine not ready", record);
    auto scoreFor = [&](PieceColor winner) { return winner == botColor ? 1.0 : 0.0; };

    for (int ply = 0; ply < o.MaxPlies; ++ply) {
        // Tested before either player is asked for a move, so mate and stalemate both end here as
        // a loss for the side to move. ply equals the number of moves already made.
        if (!HasLegalMove(pos, side)) return Played(scoreFor(Opposite(side)), ply, "no legal move", record);
        int32_t move = 0;
        char note[96];
        if (side == botColor) {
            BotOptions bo = BotOptions::ForLevel(o.Level, o.MoveMs / 1000.0);
            // With at most 2000 plies a game, no two game and ply pairs share a seed: game 2, ply
            // 5 gives 200006 + 5 = 200011.
            bo.Seed = static_cast<uint64_t>(game) * 100003u + static_cast<uint64_t>(ply);
            bo.Recent = quiet;
            bo.PerpetualCheckLoses = true;
            BotSearchInfo info;
            auto m = ChooseMove(pos, side, bo, &info);
            if (!m) return Played(-1, ply, "bot gave no move", record);
            move = m->Packed();
            std::snprintf(note, sizeof note, "bot  cp %d depth %d nodes %llu", info.Score, info.Depth,
                          static_cast<unsigned long long>(info.Nodes));
        } else {
            engine.Send(line);
            engine.Send("go movetime " + std::to_string(o.MoveMs));
            auto best = engine.WaitFor("bestmove");
            if (!best) return Played(-1, ply, "engine gone", record);
            // "bestmove h3e3 [ponder ...]"
            const size_t end = best->find(' ', 9);
            // Index 9 is the first character after "bestmove ". In "bestmove h3e3 ponder h10g8"
            // the next space is at 13, so four characters are taken. The size test keeps substr
            // from throwing on a bare "bestmove".
            const std::string text = best->size() > 9 ? best->substr(9, end == std::string::npos ? end : end - 9) : "";
            auto m = ParseMove(text);
            // ParseMove has checked only the notation, so the move is tried against this board
            // before it is applied.
            if (!m || !IsLegalMove(pos, MoveFromX(*m), MoveFromY(*m), MoveToX(*m), MoveToY(*m)))
                return Played(-1, ply, "engine move not legal here: " + text, record);
            move = *m;
            std::snprintf(note, sizeof note, "engine %s", engine.LastScore.c_str());
        }
        char head[32];
        std::snprintf(head, sizeof head, "%3d %s %s  ", ply + 1, side == PieceColor::Red ? "R" : "B",
                      MoveText(move).c_str());
        record += head;
        record += note;
        record += '\n';
        const auto applied = ApplyMove(pos, move);
        line += ' ';
        line += MoveText(move);
        // Flipped before the position is stored, so seen pairs each position with the side that
        // moves next. From here on, the player who has just moved is Opposite(side).
        side = Opposite(side);
        // A capture cannot be undone, so no earlier position can come again and the history
        // restarts from the one stored below.
        if (applied && applied->Captured != 0) {
            seen.clear();
            checked.clear();
            quiet.clear();
        } else {
            quiet.push_back(move);
        }
        seen.emplace_back(pos, side);
        checked.push_back(IsDanger(pos, side));

        int repeats = 0;
        size_t previous = seen.size() - 1;
        // Walks from the last but one entry down to 0; the decrement inside the test keeps the
        // unsigned index from wrapping in the body. previous ends as the nearest earlier
        // occurrence, and two earlier occurrences make this the third.
        for (size_t i = seen.size() - 1; i-- > 0;) {
            if (seen[i] != seen.back()) continue;
            if (repeats++ == 0) previous = i;
        }
        if (repeats >= 2) {
            // Over the last cycle: positions after the mover's moves (the other side to move) show
            // whether each of its moves gave check.
            const size_t cur = seen.size() - 1;
            bool moverChecks = true, otherChecks = true;
            // An even distance from cur means the position followed a move by the player who has
            // just moved. With previous = 4 and cur = 8, entries 8 and 6 test that player's moves,
            // and 7 and 5 the opponent's.
            for (size_t j = previous + 1; j <= cur; ++j) ((cur - j) % 2 == 0 ? moverChecks : otherChecks) &= checked[j];
            const PieceColor mover = Opposite(side);
            if (moverChecks && !otherChecks) return Played(scoreFor(side), ply + 1, "perpetual check", record);
            if (otherChecks && !moverChecks) return Played(scoreFor(mover), ply + 1, "perpetual check", record);
            // Either both sides checked throughout the cycle or neither did, so nobody is to
            // blame.
            return Played(0.5, ply + 1, "repetition", record);
        }
    }
    return Played(0.5, o.MaxPlies, "move cap", record);
}

const char* LevelName(BotLevel l) { return l == BotLevel::Easy ? "easy" : l == BotLevel::Normal ? "normal" : "hard"; }

bool ParseArgs(int argc, char** argv, MatchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Writes out and steps past the value only on success. The whole text must be a number, so
        // "12x" is refused, and a value too large for long is clamped by strtol and fails the
        // range test.
        auto number = [&](int lo, int hi, int& out) {
            if (!v) return false;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (*end != '\0' || n < lo || n > hi) return false;
            out = static_cast<int>(n);
            ++i;
            return true;
        };
        bool ok;
        if (a == "--engine") {
            ok = v != nullptr;
            if (ok) o.Engine = argv[++i];
        } else if (a == "--level") {
            auto l = v ? ParseBotLevel(v) : std::nullopt;
            ok = l.has_value();
            if (ok) {
                o.Level = *l;
                ++i;
            }
        } else if (a == "--skill") {
            ok = number(-20, 20, o.Skill);
        } else if (a == "--games") {
            ok = number(1, 1000, o.Games);
        } else if (a == "--movetime") {
            ok = number(10, 60000, o.MoveMs);
        } else if (a == "--max-plies") {
            ok = number(1, 2000, o.MaxPlies);
        } else if (a == "--log") {
            ok = v != nullptr;
            if (ok) o.Log = argv[++i];
        } else if (a == "--jobs") {
            ok = number(1, 64, o.Jobs);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "bad or unknown option: %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// Exit status 2 means the match could not be set up, 1 that at least one game was not played, and
// 0 that all were; who won does not affect it.
int main(int argc, char** argv) {
    MatchOptions o;
    if (!ParseArgs(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: pavoro-bot-match [--engine PATH] [--skill N] [--level easy|normal|hard] [--games N]\n"
                     "                        [--movetime MS] [--max-plies N] [--jobs N] [--log FILE]\n");
        return 2;
    }
    if (access(o.Engine.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no engine at %s\n", o.Engine.c_str());
        return 2;
    }
    // Writing to an engine that has died would otherwise kill the whole process; with the signal
    // ignored the flush fails and the game is reported as not played.
    signal(SIGPIPE, SIG_IGN);
    std::printf("bot level %s against %s, Skill Level %d: %d games, %d ms a move each, at most %d plies\n",
                LevelName(o.Level), o.Engine.c_str(), o.Skill, o.Games, o.MoveMs, o.MaxPlies);
    std::fflush(stdout);

    FILE* log = o.Log.empty() ? nullptr : std::fopen(o.Log.c_str(), "w");
    if (!o.Log.empty() && log == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", o.Log.c_str());
        return 2;
    }
    // Each next++ is atomic, so a game number goes to exactly one worker. Results are stored by
    // that number, and colours follow from it, whatever order the games finish in.
    std::atomic<int> next{0};
    std::mutex mutex;
    std::vector<GameResult> results(static_cast<size_t>(o.Games));
    std::vector<std::thread> workers;
    for (int j = 0; j < std::min(o.Jobs, o.Games); ++j) {
        workers.emplace_back([&] {
            Engine engine(o.Engine);
            engine.Send("uci");
            // When the engine did not start, the worker still takes game numbers and records each
            // as not played, so no slot keeps its default score of 0, which would count as a loss.
            const bool up = engine.WaitFor("uciok").has_value();
            engine.Send("setoption name UCI_Variant value xiangqi");
            engine.Send("setoption name Threads value 1");
            engine.Send("setoption name Skill Level value " + std::to_string(o.Skill));
            for (int g = next++; g < o.Games; g = next++) {
                GameResult r = up ? PlayGame(engine, o, g) : Played(-1, 0, "engine did not start", "");
                // Taken after the game is over, so games run in parallel while one game's result,
                // printed line and log entry stay together.
                std::lock_guard lock(mutex);
                results[static_cast<size_t>(g)] = r;
                const char* outcome = r.BotScore < 0 ? "not played" : r.BotScore == 1 ? "bot wins"
                                                                  : r.BotScore == 0  ? "bot loses"
                                                                                     : "draw";
                std::printf("game %2d  bot %-4s  %-10s  %3d plies  (%s)\n", g + 1, g % 2 == 0 ? "Red" : "Blue",
                            outcome, r.Plies, r.Reason.c_str());
                std::fflush(stdout);
                if (log != nullptr) {
                    std::fprintf(log, "game %d  bot %s  %s  (%s)\n%s\n", g + 1, g % 2 == 0 ? "Red" : "Blue", outcome,
                                 r.Reason.c_str(), r.Record.c_str());
                    std::fflush(log);
                }
            }
        });
    }
    // All workers must have finished before the log is closed and the results are read without the
    // lock.
    for (auto& w : workers) w.join();
    if (log != nullptr) std::fclose(log);

    int wins = 0, draws = 0, losses = 0, failed = 0;
    double score = 0;
    for (const GameResult& r : results) {
        if (r.BotScore < 0) {
            ++failed;
            continue;
        }
        // Unplayed games are left out of both the score and the divisor: 3 wins, 2 draws and 1
        // loss give 4.0 / 6 = 67%.
        score += r.BotScore;
        (r.BotScore == 1 ? wins : r.BotScore == 0 ? losses : draws)++;
    }
    const int played = o.Games - failed;
    std::printf("score: bot %s %.1f / %d = %.0f%%  (won %d, drawn %d, lost %d%s)\n", LevelName(o.Level), score,
                played, played > 0 ? 100.0 * score / played : 0.0, wins, draws, losses,
                failed ? (", " + std::to_string(failed) + " not played").c_str() : "");
    return failed == 0 ? 0 : 1;
}
