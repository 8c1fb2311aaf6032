// Matches between two UCI xiangqi engines: the bot (pavoro-bot-uci) against a saved older build of
// itself, or against Debian's fairy-stockfish at a given skill. Games are played in pairs from a
// fixed book of balanced openings, each opening once with each colour, so that the two games of a
// pair differ only in who plays which side. A sequential probability ratio test over the pairs
// decides between two Elo hypotheses, and the Elo difference is printed with its error bar.
//
// usage: pavoro-bot-match --bot PATH (--base PATH | --engine PATH [--skill N]) [--level L]
//                         [--book FILE] [--pairs N] [--movetime MS | --nodes N] [--max-plies N]
//                         [--jobs N] [--cpus FIRST-LAST] [--cores N] [--threads N] [--sprt ELO0,ELO1]
//                         [--log FILE]
//        pavoro-bot-match --engine PATH --make-book N --book FILE [--seed N]
//
// A game ends when the side to move has no legal move (it loses: mate or stalemate), when a
// position comes the third time (a draw, unless one side gave check with every move of the cycle
// and the other did not: the checker loses), or at the move cap (a draw). A move that is not legal
// ends the game unplayed and the run fails.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine_text.h"
#include "game_end.h"
#include "rules/move_gen.h"

namespace {

struct MatchOptions {
    std::string Bot = "build/bench/server/bot/pavoro-bot-uci";
    std::string Base;  // an older build of the bot: bot against bot
    std::string Engine;  // another engine (fairy-stockfish): bot against it
    int Skill = 10;
    std::string Level = "hard";
    int Threads = 1;  // of the bot under test
    std::string Book;
    int Pairs = 10;
    int MoveMs = 100;
    long long Nodes = 0;  // when set, every move searches this many nodes instead of a time
    int MaxPlies = 300;
    int Jobs = 1;
    int FirstCpu = -1, LastCpu = -1;  // the cores the games run on, shared out among the jobs
    int Cores = 1;                    // cores a game (both its sides) gets
    bool Sprt = false;
    double Elo0 = 0, Elo1 = 10;
    std::string Log;
    int MakeBook = 0;
    int Seed = 20270101;  // of the book's random choices
};

constexpr double Alpha = 0.05, Beta = 0.05;

// One engine process spoken to over its standard input and output, pinned to `cpus` when given.
class Engine {
public:
    Engine(const std::string& path, const std::vector<int>& cpus) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            if (!cpus.empty()) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int c : cpus) CPU_SET(c, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        mIn = fdopen(toChild[1], "w");
        mOut = fdopen(fromChild[0], "r");
    }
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

    bool Send(const std::string& line) {
        if (!mIn) return false;
        std::fprintf(mIn, "%s\n", line.c_str());
        return std::fflush(mIn) == 0;
    }
    // Lines until one starts with `prefix` (that one is returned); nullopt when the engine is gone.
    // The "info" lines on the way are kept in Info, the last one's score in LastScore.
    std::optional<std::string> WaitFor(const std::string& prefix) {
        char buf[8192];
        Info.clear();
        while (mOut && std::fgets(buf, sizeof buf, mOut)) {
            std::string line(buf);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
            if (line.compare(0, 5, "info ") != 0) continue;
            Info.push_back(line);
            const size_t at = line.find(" score ");
            if (at != std::string::npos) {
                const size_t end = line.find(" nodes", at);
                LastScore = line.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
            }
        }
        return std::nullopt;
    }
    std::string LastScore;
    std::vector<std::string> Info;

private:
    pid_t mPid = -1;
    FILE* mIn = nullptr;
    FILE* mOut = nullptr;
};

// The move after "bestmove ", nullopt when there is none or it does not parse.
std::optional<int32_t> BestMove(const std::string& line) {
    if (line.size() <= 9) return std::nullopt;
    const size_t end = line.find(' ', 9);
    return ParseMove(line.substr(9, end == std::string::npos ? std::string::npos : end - 9));
}

struct Player {
    std::unique_ptr<Engine> Process;
    bool Up = false;
};

Player StartBot(const std::string& path, const MatchOptions& o, const std::vector<int>& cpus, int threads) {
    Player p{std::make_unique<Engine>(path, cpus), false};
    p.Process->Send("uci");
    p.Up = p.Process->WaitFor("uciok").has_value();
    p.Process->Send("setoption name Level value " + o.Level);
    if (threads > 1) p.Process->Send("setoption name Threads value " + std::to_string(threads));
    return p;
}

Player StartEngine(const MatchOptions& o, const std::vector<int>& cpus) {
    Player p{std::make_unique<Engine>(o.Engine, cpus), false};
    p.Process->Send("uci");
    p.Up = p.Process->WaitFor("uciok").has_value();
    p.Process->Send("setoption name UCI_Variant value xiangqi");
    p.Process->Send("setoption name Threads value " + std::to_string(o.Cores));
    p.Process->Send("setoption name Skill Level value " + std::to_string(o.Skill));
    return p;
}

struct GameResult {
    double Score = 0;  // of the bot under test: 1 win, 0.5 draw, 0 loss; < 0 when not played
    int Plies = 0;
    std::string Reason;
    std::string Record;  // one line a move: ply, side, move, what the mover thought of it
};

// The opening's moves, or nullopt when one of them is not legal from the start.
std::optional<std::vector<int32_t>> ParseOpening(const std::string& line) {
    std::vector<int32_t> moves;
    Position pos = StartPosition(false, false);
    PieceColor side = PieceColor::Red;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const auto m = ParseMove(word);
        if (!m || !IsLegalFor(pos, side, *m))
            return std::nullopt;
        ApplyMove(pos, *m);
        moves.push_back(*m);
        side = Opposite(side);
    }
    return moves;
}

// `players[0]` plays Red; the result is from the point of view of players[tested]. With a node
// budget each move gets it within +-10 %, drawn from `pair` and the ply: both games of a pair see
// the same budgets, and a pair that comes back to an opening already played does not repeat a game.
GameResult PlayGame(Player* players[2], int tested, const std::vector<int32_t>& opening, int pair,
                    const MatchOptions& o) {
    Position pos = StartPosition(false, false);
    PieceColor side = PieceColor::Red;
    RepetitionJudge judge(pos, side);
    std::string line = "position startpos moves";
    std::string record;
    GameResult r;
    for (Player* p : {players[0], players[1]}) {
        p->Process->Send("ucinewgame");
        p->Process->Send("isready");
        if (!p->Process->WaitFor("readyok")) return {-1, 0, "engine not ready", record};
    }
    const PieceColor testedColor = tested == 0 ? PieceColor::Red : PieceColor::Blue;
    auto scoreFor = [&](PieceColor winner) { return winner == testedColor ? 1.0 : 0.0; };
    auto go = [&](int ply) {
        if (o.Nodes == 0) return "go movetime " + std::to_string(o.MoveMs);
        std::seed_seq seed{pair, ply};
        std::mt19937 rng(seed);
        const long long spread = o.Nodes / 10;
        return "go nodes " + std::to_string(o.Nodes - spread + static_cast<long long>(rng() % (2 * spread + 1)));
    };

    for (int ply = 0; ply < o.MaxPlies; ++ply) {
        if (!HasLegalMove(pos, side)) return {scoreFor(Opposite(side)), ply, "no legal move", record};
        int32_t move = 0;
        std::string note = "book";
        if (static_cast<size_t>(ply) < opening.size()) {
            move = opening[static_cast<size_t>(ply)];
        } else {
            Engine& e = *players[side == PieceColor::Red ? 0 : 1]->Process;
            e.Send(line);
            e.Send(go(ply));
            const auto best = e.WaitFor("bestmove");
            if (!best) return {-1, ply, "engine gone", record};
            const auto m = BestMove(*best);
            if (!m || !IsLegalFor(pos, side, *m))
                return {-1, ply, "move not legal here: " + *best, record};
            move = *m;
            note = e.Info.empty() ? "" : e.Info.back();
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
        side = Opposite(side);
        if (const auto end = judge.After(pos, side, applied && applied->Captured != 0)) {
            if (*end == PieceColor::None) return {0.5, ply + 1, "repetition", record};
            return {scoreFor(*end), ply + 1, "perpetual check", record};
        }
    }
    return {0.5, o.MaxPlies, "move cap", record};
}

double Expected(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }
double EloOf(double score) {
    score = std::clamp(score, 1e-6, 1 - 1e-6);
    return -400.0 * std::log10(1.0 / score - 1.0);
}

// The pairs so far by their points for the tested side: 0, 0.5, 1, 1.5, 2.
constexpr int MinSprtPairs = 40;

struct Pentanomial {
    std::array<int, 5> Count{};
    int Pairs() const { return Count[0] + Count[1] + Count[2] + Count[3] + Count[4]; }
    // Mean and variance of a pair's score, a pair scored 0..1.
    std::pair<double, double> MeanVariance() const {
        const int n = Pairs();
        if (n == 0) return {0.5, 0};
        double mean = 0;
        for (int i = 0; i < 5; ++i) mean += Count[i] * (i / 4.0);
        mean /= n;
        double var = 0;
        for (int i = 0; i < 5; ++i) var += Count[i] * (i / 4.0 - mean) * (i / 4.0 - mean);
        return {mean, var / n};
    }
    // Log-likelihood ratio of elo1 against elo0 (logistic Elo), the normal approximation of the
    // generalised SPRT over pair scores.
    double Llr(double elo0, double elo1) const {
        const auto [mean, var] = MeanVariance();
        const int n = Pairs();
        if (n < 2 || var <= 0) return 0;
        const double s0 = Expected(elo0), s1 = Expected(elo1);
        return n * (s1 - s0) * (2 * mean - s0 - s1) / (2 * var);
    }
    // Elo difference and the half-width of its 95 % interval.
    std::pair<double, double> Elo() const {
        const auto [mean, var] = MeanVariance();
        const int n = Pairs();
        const double half = n > 0 ? 1.959964 * std::sqrt(var / n) : 0.5;
        const double elo = EloOf(mean);
        return {elo, (EloOf(mean + half) - EloOf(mean - half)) / 2};
    }
};

bool ParseArgs(int argc, char** argv, MatchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto number = [&](long long lo, long long hi, auto& out) {
            if (!v) return false;
            char* end = nullptr;
            const long long n = std::strtoll(v, &end, 10);
            if (*end != '\0' || n < lo || n > hi) return false;
            out = static_cast<std::remove_reference_t<decltype(out)>>(n);
            ++i;
            return true;
        };
        auto text = [&](std::string& out) {
            if (!v) return false;
            out = argv[++i];
            return true;
        };
        bool ok;
        if (a == "--bot") {
            ok = text(o.Bot);
        } else if (a == "--base") {
            ok = text(o.Base);
        } else if (a == "--engine") {
            ok = text(o.Engine);
        } else if (a == "--level") {
            ok = v != nullptr && (std::strcmp(v, "easy") == 0 || std::strcmp(v, "normal") == 0 || std::strcmp(v, "hard") == 0) &&
                 text(o.Level);
        } else if (a == "--skill") {
            ok = number(-20, 20, o.Skill);
        } else if (a == "--book") {
            ok = text(o.Book);
        } else if (a == "--pairs") {
            ok = number(1, 100000, o.Pairs);
        } else if (a == "--movetime") {
            ok = number(10, 60000, o.MoveMs);
        } else if (a == "--nodes") {
            ok = number(1, 1'000'000'000, o.Nodes);
        } else if (a == "--max-plies") {
            ok = number(1, 2000, o.MaxPlies);
        } else if (a == "--jobs") {
            ok = number(1, 64, o.Jobs);
        } else if (a == "--threads") {
            ok = number(1, 16, o.Threads);
        } else if (a == "--cores") {
            ok = number(1, 64, o.Cores);
        } else if (a == "--cpus") {
            ok = v != nullptr && std::sscanf(v, "%d-%d", &o.FirstCpu, &o.LastCpu) == 2 && o.FirstCpu >= 0 &&
                 o.LastCpu >= o.FirstCpu;
            ++i;
        } else if (a == "--sprt") {
            ok = v != nullptr && std::sscanf(v, "%lf,%lf", &o.Elo0, &o.Elo1) == 2 && o.Elo1 > o.Elo0;
            o.Sprt = ok;
            ++i;
        } else if (a == "--log") {
            ok = text(o.Log);
        } else if (a == "--seed") {
            ok = number(0, 1'000'000'000, o.Seed);
        } else if (a == "--make-book") {
            ok = number(1, 100000, o.MakeBook);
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

// Openings of six plies: each move picked at random among the engine's best few at a shallow
// depth, the end position kept when a deeper look finds it about level.
int MakeBook(const MatchOptions& o) {
    Engine e(o.Engine, {});
    e.Send("uci");
    if (!e.WaitFor("uciok")) return 1;
    e.Send("setoption name UCI_Variant value xiangqi");
    e.Send("setoption name Threads value 1");
    e.Send("setoption name MultiPV value 4");
    std::mt19937 rng(static_cast<unsigned>(o.Seed));
    std::set<std::string> book;
    auto scores = [&](const std::string& moves, int depth) {
        e.Send("position startpos moves" + moves);
        e.Send("go depth " + std::to_string(depth));
        std::vector<std::pair<int, std::string>> out;  // score, move of each line at the last depth
        if (!e.WaitFor("bestmove")) return out;
        for (const std::string& info : e.Info) {
            int d = 0, pv = 0, cp = 0;
            const size_t at = info.find(" score cp "), mv = info.find(" pv ");
            if (std::sscanf(info.c_str(), "info depth %d", &d) != 1 || d != depth || at == std::string::npos ||
                mv == std::string::npos)
                continue;
            const size_t mp = info.find(" multipv ");
            if (mp != std::string::npos) pv = std::atoi(info.c_str() + mp + 9);
            cp = std::atoi(info.c_str() + at + 10);
            std::string first = info.substr(mv + 4);
            first = first.substr(0, first.find(' '));
            if (pv >= 1 && static_cast<size_t>(pv) > out.size()) out.resize(static_cast<size_t>(pv));
            if (pv >= 1) out[static_cast<size_t>(pv - 1)] = {cp, first};
        }
        return out;
    };
    for (int attempt = 0; attempt < o.MakeBook * 20 && static_cast<int>(book.size()) < o.MakeBook; ++attempt) {
        std::string moves;
        bool ok = true;
        for (int ply = 0; ply < 6 && ok; ++ply) {
            const auto lines = scores(moves, 8);
            std::vector<std::string> near;
            for (const auto& [cp, m] : lines)
                if (!m.empty() && cp >= lines[0].first - 30) near.push_back(m);
            ok = !near.empty();
            if (ok) moves += " " + near[rng() % near.size()];
        }
        if (!ok) continue;
        const auto end = scores(moves, 12);
        if (end.empty() || std::abs(end[0].first) > 40) continue;
        if (book.insert(moves.substr(1)).second) {
            std::printf("%s\n", moves.c_str() + 1);
            std::fflush(stdout);
        }
    }
    std::ofstream out(o.Book);
    // Shuffled, so that a short run still meets many kinds of opening.
    std::vector<std::string> lines(book.begin(), book.end());
    std::shuffle(lines.begin(), lines.end(), rng);
    for (const std::string& l : lines) out << l << '\n';
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    MatchOptions o;
    if (!ParseArgs(argc, argv, o) || (o.MakeBook > 0 ? o.Engine.empty() || o.Book.empty()
                                                     : o.Base.empty() == o.Engine.empty())) {
        std::fprintf(stderr,
                     "usage: pavoro-bot-match --bot PATH (--base PATH | --engine PATH [--skill N]) [--level L]\n"
                     "                        [--book FILE] [--pairs N] [--movetime MS | --nodes N] [--max-plies N]\n"
                     "                        [--jobs N] [--cpus FIRST-LAST] [--cores N] [--threads N] [--sprt ELO0,ELO1]\n"
                     "                        [--log FILE]\n"
                     "       pavoro-bot-match --engine PATH --make-book N --book FILE [--seed N]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    if (o.MakeBook > 0) return MakeBook(o);
    const std::string other = o.Base.empty() ? o.Engine : o.Base;
    for (const std::string& path : {o.Bot, other}) {
        if (access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "no engine at %s\n", path.c_str());
            return 2;
        }
    }
    std::vector<std::vector<int32_t>> book;
    if (!o.Book.empty()) {
        std::ifstream in(o.Book);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            auto moves = ParseOpening(line);
            if (!moves) {
                std::fprintf(stderr, "%s: not a legal opening: %s\n", o.Book.c_str(), line.c_str());
                return 2;
            }
            book.push_back(std::move(*moves));
        }
        if (book.empty()) {
            std::fprintf(stderr, "%s: no openings\n", o.Book.c_str());
            return 2;
        }
    }
    if (book.empty()) book.emplace_back();

    const std::string opponent =
        o.Base.empty() ? o.Engine + " at Skill Level " + std::to_string(o.Skill) : "the base " + o.Base;
    std::printf("bot %s (level %s, %d thread(s)) against %s: up to %d pairs from %zu openings, %s a move, at most "
                "%d plies, %d at once, %d core(s) a game\n",
                o.Bot.c_str(), o.Level.c_str(), o.Threads, opponent.c_str(), o.Pairs, book.size(),
                o.Nodes > 0 ? (std::to_string(o.Nodes) + " nodes").c_str() : (std::to_string(o.MoveMs) + " ms").c_str(),
                o.MaxPlies, o.Jobs, o.Cores);
    const double lower = std::log(Beta / (1 - Alpha)), upper = std::log((1 - Beta) / Alpha);
    if (o.Sprt)
        std::printf("SPRT: elo0 %.1f, elo1 %.1f, alpha %.2f, beta %.2f: bounds %.2f, %.2f (pentanomial)\n", o.Elo0,
                    o.Elo1, Alpha, Beta, lower, upper);
    std::fflush(stdout);

    FILE* log = o.Log.empty() ? nullptr : std::fopen(o.Log.c_str(), "w");
    if (!o.Log.empty() && log == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", o.Log.c_str());
        return 2;
    }
    std::atomic<int> next{0};
    std::atomic<bool> decided{false};
    std::mutex mutex;
    Pentanomial penta;
    int wins = 0, draws = 0, losses = 0, failed = 0;
    double llr = 0;
    // Where the test crossed a bound: that decides it; the pairs then in flight are still counted
    // in the figures.
    double stopLlr = 0;
    int stopGames = 0;
    std::vector<std::thread> workers;
    const int jobs = std::min(o.Jobs, o.Pairs);
    for (int j = 0; j < jobs; ++j) {
        std::vector<int> cpus;
        if (o.FirstCpu >= 0) {
            const int span = o.LastCpu - o.FirstCpu + 1;
            for (int c = 0; c < o.Cores; ++c) cpus.push_back(o.FirstCpu + (j * o.Cores + c) % span);
        }
        workers.emplace_back([&, cpus] {
            Player tested = StartBot(o.Bot, o, cpus, o.Threads);
            Player against = o.Base.empty() ? StartEngine(o, cpus) : StartBot(o.Base, o, cpus, 1);
            for (int pair = next++; pair < o.Pairs && !decided; pair = next++) {
                const auto& opening = book[static_cast<size_t>(pair) % book.size()];
                GameResult games[2];
                for (int g = 0; g < 2; ++g) {
                    Player* seats[2] = {g == 0 ? &tested : &against, g == 0 ? &against : &tested};
                    games[g] = tested.Up && against.Up ? PlayGame(seats, g, opening, pair, o)
                                                       : GameResult{-1, 0, "engine did not start", ""};
                }
                std::lock_guard lock(mutex);
                double points = 0;
                bool played = true;
                for (int g = 0; g < 2; ++g) {
                    const GameResult& r = games[g];
                    const char* outcome = r.Score < 0 ? "not played" : r.Score == 1 ? "bot wins"
                                                                 : r.Score == 0  ? "bot loses"
                                                                                 : "draw";
                    if (r.Score < 0) {
                        played = false;
                        ++failed;
                    } else {
                        points += r.Score;
                        (r.Score == 1 ? wins : r.Score == 0 ? losses : draws)++;
                    }
                    if (log != nullptr) {
                        std::fprintf(log, "pair %d game %d  bot %s  %s  (%s)\n%s\n", pair + 1, g + 1,
                                     g == 0 ? "Red" : "Blue", outcome, r.Reason.c_str(), r.Record.c_str());
                        std::fflush(log);
                    }
                    if (r.Score < 0) std::printf("pair %d game %d not played: %s\n", pair + 1, g + 1, r.Reason.c_str());
                }
                if (played) ++penta.Count[static_cast<size_t>(std::lround(points * 2))];
                const auto [elo, err] = penta.Elo();
                llr = penta.Llr(o.Elo0, o.Elo1);
                std::printf("pair %4d  %.1f (%s, %s)  games %d: +%d =%d -%d  Elo %+.1f +- %.1f", pair + 1, points,
                            games[0].Reason.c_str(), games[1].Reason.c_str(), wins + draws + losses, wins, draws,
                            losses, elo, err);
                if (o.Sprt) std::printf("  LLR %.2f", llr);
                std::printf("\n");
                std::fflush(stdout);
                // The normal approximation misleads over a handful of pairs (a few one-sided
                // ones make the variance tiny): no decision before enough of them.
                if (o.Sprt && !decided && penta.Pairs() >= MinSprtPairs && (llr >= upper || llr <= lower)) {
                    decided = true;
                    stopLlr = llr;
                    stopGames = wins + draws + losses;
                }
                if (failed > 0) decided = true;
            }
        });
    }
    for (auto& w : workers) w.join();
    if (log != nullptr) std::fclose(log);

    const auto [elo, err] = penta.Elo();
    const int games = wins + draws + losses;
    std::printf("games %d (%d pairs): won %d, drawn %d, lost %d, score %.1f %%; pairs by points 0/0.5/1/1.5/2: "
                "%d %d %d %d %d\n",
                games, penta.Pairs(), wins, draws, losses, games > 0 ? 100.0 * (wins + 0.5 * draws) / games : 0.0,
                penta.Count[0], penta.Count[1], penta.Count[2], penta.Count[3], penta.Count[4]);
    std::printf("Elo difference %+.1f +- %.1f (95 %%)\n", elo, err);
    if (o.Sprt) {
        const double decisive = stopGames > 0 ? stopLlr : llr;
        const char* verdict = decisive >= upper ? "H1 accepted (elo1 rather than elo0)"
                              : decisive <= lower ? "H0 accepted (elo0 rather than elo1)"
                                                  : "inconclusive";
        std::printf("SPRT [%.1f, %.1f]: LLR %.2f (%.2f, %.2f): %s", o.Elo0, o.Elo1, llr, lower, upper, verdict);
        if (stopGames > 0) std::printf(" at %d games (LLR %.2f there)", stopGames, stopLlr);
        std::printf("\n");
    }
    if (failed > 0) std::printf("%d game(s) not played\n", failed);
    return failed == 0 ? 0 : 1;
}
