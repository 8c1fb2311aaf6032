// Tuning the bot's evaluation from its own games ("Texel" method).
//
//   pavoro-bot-tune gen --book FILE --games N --out FILE [--nodes N] [--threads N] [--seed N]
//       plays the bot against itself from the book's openings (a few random plies after them,
//       near-equal moves picked at random, about N nodes a move) and writes the quiet positions
//       of each game, labelled with the game's result, one a line: FEN, the mover's search
//       score, the result for Red (1, 0.5, 0).
//   pavoro-bot-tune fit --data FILE... [--out FILE] [--epochs N] [--min-ply N] [--max-score N]
//       fits the evaluation's weights to those results: the logistic loss of sigmoid(K eval)
//       against them, K fitted first, then Adam over every weight; prints the loss before and
//       after on the fitted part and on a held-out part, and writes the weights as the C++
//       table the evaluation compiles in.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_text.h"
#include "game_end.h"
#include "rules/fen.h"
#include "rules/move_gen.h"
#include "server/bot/bot.h"
#include "server/bot/bot_eval.h"
#include "server/bot/bot_see.h"

namespace {

// ---- Games ----

struct GenOptions {
    std::string Book;
    std::string Out;
    int Games = 100;
    long long Nodes = 5000;
    int Threads = 1;
    uint64_t Seed = 1;
    int MaxPlies = 300;
    int Variety = 20;   // points: near-equal moves the bot picks among
    int SkipPlies = 10;  // the book's and the first moves after it say little
};

std::vector<std::vector<int32_t>> ReadBook(const std::string& path) {
    std::vector<std::vector<int32_t>> book;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<int32_t> moves;
        std::string w;
        bool ok = true;
        while (words >> w) {
            const auto m = ParseMove(w);
            if (!m) ok = false;
            else moves.push_back(*m);
        }
        if (ok && !moves.empty()) book.push_back(moves);
    }
    return book;
}

// Quiet enough to judge statically: the mover is not in check and has no capture that wins
// material in the exchange.
bool Quiet(const Position& pos, PieceColor side) {
    if (IsDanger(pos, side)) return false;
    const int covered[3] = {0, 300, 300};
    for (int32_t m : LegalMoves(pos, side)) {
        if (pos.At(MoveToX(m), MoveToY(m)) == 0) continue;
        if (BotSee::Exchange(pos, static_cast<uint32_t>(m), covered) > 0) return false;
    }
    return true;
}

struct Sample {
    std::string Fen;
    int Score;  // the mover's search score
};

// One game; returns the lines to write (empty when the opening does not apply).
std::vector<std::string> PlayOne(const std::vector<int32_t>& opening, const GenOptions& o, std::mt19937_64& rng) {
    Position pos = StartPosition(false, false);
    PieceColor side = PieceColor::Red;
    RepetitionJudge judge(pos, side);
    std::vector<int32_t> captured, quiet;
    std::vector<Sample> samples;
    std::optional<PieceColor> result;
    // A few random plies after the book so that the games spread beyond it.
    const int randomPlies = static_cast<int>(rng() % 3);
    int clearFor = 0;  // plies in a row the mover's score said the game is decided
    PieceColor clearWinner = PieceColor::None;
    for (int ply = 0; ply < o.MaxPlies && !result; ++ply) {
        const std::vector<int32_t> legal = LegalMoves(pos, side);
        if (legal.empty()) {
            result = Opposite(side);
            break;
        }
        int32_t move = 0;
        if (static_cast<size_t>(ply) < opening.size()) {
            move = opening[static_cast<size_t>(ply)];
            if (!IsLegalFor(pos, side, move)) return {};
        } else if (ply < static_cast<int>(opening.size()) + randomPlies) {
            move = legal[rng() % legal.size()];
        } else {
            BotOptions bo = BotOptions::ForLevel(BotLevel::Hard, 0);
            const long long spread = o.Nodes / 5;
            bo.MaxNodes = static_cast<uint64_t>(o.Nodes - spread + static_cast<long long>(rng() % (2 * spread + 1)));
            bo.TableBits = 16;
            bo.KeepTable = false;
            bo.VarietyMargin = o.Variety;
            bo.Seed = rng();
            bo.Captured = captured;
            bo.Recent = quiet;
            bo.PerpetualCheckLoses = true;
            BotSearchInfo info;
            const auto m = ChooseMove(pos, side, bo, &info);
            if (!m) {
                result = Opposite(side);
                break;
            }
            move = m->Packed();
            const bool capture = pos.At(m->ToX, m->ToY) != 0;
            if (ply >= o.SkipPlies && !capture && Quiet(pos, side)) samples.push_back({ToFen(pos, side), info.Score});
            // Both sides agreeing on a big lead for some moves: adjudicated, as the mate would come.
            const PieceColor leader = info.Score > 0 ? side : Opposite(side);
            if (std::abs(info.Score) >= 1500 && (clearFor == 0 || leader == clearWinner)) {
                clearWinner = leader;
                if (++clearFor >= 8) result = leader;
            } else {
                clearFor = 0;
            }
        }
        const auto applied = ApplyMove(pos, move);
        const bool took = applied && applied->Captured != 0;
        if (took) {
            captured.push_back(applied->Captured);
            quiet.clear();
        } else {
            quiet.push_back(move);
        }
        side = Opposite(side);
        if (!result) {
            if (auto end = judge.After(pos, side, took)) result = *end;
        }
    }
    const char* label = !result || *result == PieceColor::None ? "0.5" : *result == PieceColor::Red ? "1" : "0";
    std::vector<std::string> lines;
    lines.reserve(samples.size());
    for (const Sample& s : samples) lines.push_back(s.Fen + ";" + std::to_string(s.Score) + ";" + label);
    return lines;
}

int Generate(const GenOptions& o) {
    const auto book = ReadBook(o.Book);
    if (book.empty()) {
        std::fprintf(stderr, "no openings in %s\n", o.Book.c_str());
        return 2;
    }
    FILE* out = std::fopen(o.Out.c_str(), "a");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", o.Out.c_str());
        return 2;
    }
    std::atomic<int> next{0};
    std::atomic<long> written{0};
    std::mutex lock;
    std::vector<std::thread> threads;
    for (int t = 0; t < o.Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int g = next++; g < o.Games; g = next++) {
                std::mt19937_64 rng(o.Seed * 1'000'003 + static_cast<uint64_t>(g));
                const auto lines = PlayOne(book[static_cast<size_t>(g) % book.size()], o, rng);
                std::lock_guard<std::mutex> hold(lock);
                for (const std::string& l : lines) std::fprintf(out, "%s\n", l.c_str());
                std::fflush(out);
                written += static_cast<long>(lines.size());
                if ((g + 1) % 100 == 0)
                    std::fprintf(stderr, "game %d, %ld positions\n", g + 1, written.load());
            }
            (void)t;
        });
    }
    for (auto& th : threads) th.join();
    std::fclose(out);
    std::fprintf(stderr, "%d games, %ld positions written to %s\n", o.Games, written.load(), o.Out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pavoro-bot-tune gen|fit ...\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "gen") {
        GenOptions o;
        for (int i = 2; i + 1 < argc; i += 2) {
            const std::string a = argv[i], v = argv[i + 1];
            if (a == "--book") o.Book = v;
            else if (a == "--out") o.Out = v;
            else if (a == "--games") o.Games = std::atoi(v.c_str());
            else if (a == "--nodes") o.Nodes = std::atoll(v.c_str());
            else if (a == "--threads") o.Threads = std::max(1, std::atoi(v.c_str()));
            else if (a == "--seed") o.Seed = std::strtoull(v.c_str(), nullptr, 10);
            else if (a == "--variety") o.Variety = std::atoi(v.c_str());
            else {
                std::fprintf(stderr, "unknown option %s\n", a.c_str());
                return 2;
            }
        }
        if (o.Book.empty() || o.Out.empty()) {
            std::fprintf(stderr, "gen needs --book and --out\n");
            return 2;
        }
        return Generate(o);
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
