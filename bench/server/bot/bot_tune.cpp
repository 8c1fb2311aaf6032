// Tuning the bot's evaluation from its own games ("Texel" method).
//
//   pavoro-bot-tune gen --book FILE --games N --out FILE [--nodes N] [--threads N] [--seed N]
//                       [--variety POINTS]
//       plays the bot against itself from the book's openings (a few random plies after them,
//       near-equal moves picked at random, about N nodes a move) and writes the quiet positions
//       of each game, labelled with the game's result, one a line: FEN, the mover's search
//       score, the result for Red (1, 0.5, 0).
//   pavoro-bot-tune fit --data FILE [--data FILE ...] [--out FILE] [--epochs N] [--rate POINTS]
//                       [--lambda L] [--max-score N] [--threads N]
//       fits the evaluation's weights to those results: the logistic loss of sigmoid(K eval)
//       against them, K fitted first, then Adam over every weight (each pulled towards its
//       start by L); prints the loss before and after on the fitted part and on a held-out part,
//       and writes the weights as the C++ table the evaluation compiles in. It starts from the
//       weights built in, so a fit after a change of the terms starts from the last one.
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
#include <set>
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
#include "server/bot/bot_eval_terms.h"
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


// ---- Fit ----

struct FitOptions {
    std::vector<std::string> Data;
    std::string Out;
    int Epochs = 1500;
    int MaxScore = 800;    // positions the search already called decided are left out
    double Rate = 2.0;     // Adam's step, in points
    double Lambda = 1e-7;  // pull of each weight towards its starting value
    int Threads = 1;
    int HoldOut = 10;      // every N-th block of positions is held out of the fit
};

// The counted terms of one position, from Red's view: weight index and count (Red less Blue).
struct FeatureSink {
    std::vector<std::pair<int, float>> Terms;
    int PhaseValue = 0;
    float Constant = 0;  // what does not depend on a weight

    void Add(int color, int term, int count) { AddShare(color, term, static_cast<float>(count)); }
    void Covered(int color, const HiddenPool& pool) {
        if (pool.Total[color] <= 0) {
            Constant += color == 1 ? 300.0f : -300.0f;
            return;
        }
        for (int k = 0; k < KindCount; ++k)
            if (pool.Count[color][k] != 0)
                AddShare(color, BotEvalTerm::Material + k,
                         static_cast<float>(pool.Count[color][k]) / static_cast<float>(pool.Total[color]));
    }
    // `share` of the term for `color`; a covered piece is a share of each kind it may be.
    void AddShare(int color, int term, float share) {
        const float c = color == 1 ? share : -share;
        for (auto& t : Terms) {
            if (t.first == term) {
                t.second += c;
                return;
            }
        }
        Terms.emplace_back(term, c);
    }
    void Phase(int phase) { PhaseValue = phase; }
};

struct Dataset {
    std::vector<uint32_t> Start;  // into Index and Count, one more than positions
    std::vector<uint16_t> Index;
    std::vector<float> Count;
    std::vector<float> Mix;       // middlegame share: phase / PhaseMax
    std::vector<float> Constant;
    std::vector<float> Result;    // for Red
    size_t Size() const { return Result.size(); }
};

constexpr int Params = BotEvalTerm::Count * 2;  // middlegame weights, then endgame ones

double EvalOf(const Dataset& d, size_t i, const std::vector<double>& w) {
    const double mg = d.Mix[i], eg = 1.0 - mg;
    double v = d.Constant[i];
    for (uint32_t j = d.Start[i]; j < d.Start[i + 1]; ++j)
        v += d.Count[j] * (w[d.Index[j]] * mg + w[d.Index[j] + BotEvalTerm::Count] * eg);
    return v;
}

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Mean logistic loss (cross-entropy) of sigmoid(K eval) against the results; with `grad`, its
// gradient by each weight is added there (scaled by the number of positions).
double Loss(const Dataset& d, const std::vector<double>& w, double k, int threads, std::vector<double>* grad) {
    const size_t n = d.Size();
    std::vector<double> sums(static_cast<size_t>(threads), 0.0);
    std::vector<std::vector<double>> grads(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::vector<double>& g = grads[static_cast<size_t>(t)];
            if (grad) g.assign(Params, 0.0);
            double sum = 0;
            for (size_t i = n * static_cast<size_t>(t) / static_cast<size_t>(threads);
                 i < n * static_cast<size_t>(t + 1) / static_cast<size_t>(threads); ++i) {
                const double p = std::clamp(Sigmoid(k * EvalOf(d, i, w)), 1e-9, 1 - 1e-9);
                const double r = d.Result[i];
                sum -= r * std::log(p) + (1 - r) * std::log(1 - p);
                if (!grad) continue;
                const double dv = k * (p - r);
                const double mg = d.Mix[i], eg = 1.0 - mg;
                for (uint32_t j = d.Start[i]; j < d.Start[i + 1]; ++j) {
                    g[d.Index[j]] += dv * d.Count[j] * mg;
                    g[d.Index[j] + BotEvalTerm::Count] += dv * d.Count[j] * eg;
                }
            }
            sums[static_cast<size_t>(t)] = sum;
        });
    }
    for (auto& th : pool) th.join();
    double total = 0;
    for (double s : sums) total += s;
    if (grad) {
        grad->assign(Params, 0.0);
        for (const auto& g : grads)
            for (int p = 0; p < Params; ++p) (*grad)[static_cast<size_t>(p)] += g[static_cast<size_t>(p)] / static_cast<double>(n);
    }
    return total / static_cast<double>(n);
}

double Mse(const Dataset& d, const std::vector<double>& w, double k) {
    double sum = 0;
    for (size_t i = 0; i < d.Size(); ++i) {
        const double e = d.Result[i] - Sigmoid(k * EvalOf(d, i, w));
        sum += e * e;
    }
    return sum / static_cast<double>(d.Size());
}

// The K that fits the starting weights best (golden-section search on the loss).
double FitK(const Dataset& d, const std::vector<double>& w, int threads) {
    double lo = 0.0001, hi = 0.05;
    const double phi = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 40; ++i) {
        const double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
        if (Loss(d, w, a, threads, nullptr) < Loss(d, w, b, threads, nullptr)) hi = b;
        else lo = a;
    }
    return (lo + hi) / 2;
}

std::string TermName(int t) {
    static const char* kinds[KindCount] = {"none", "general", "advisor", "elephant", "horse", "chariot", "cannon", "soldier"};
    using namespace BotEvalTerm;
    if (t < Square) return std::string("material ") + kinds[t - Material];
    if (t < Mobility) {
        const int s = t - Square;
        char name[64];
        std::snprintf(name, sizeof name, "%s row %d file %c", kinds[s / SquaresPerKind], s % SquaresPerKind / 5, 'a' + s % 5);
        return name;
    }
    if (t < CoveredMobility) {
        const int m = t - Mobility;
        const int kind = m < MobilityStart(KindChariot) ? KindHorse : m < MobilityStart(KindCannon) ? KindChariot : KindCannon;
        return std::string("mobility ") + kinds[kind] + " " + std::to_string(m - MobilityStart(kind));
    }
    static const char* singles[] = {"covered mobility", "palace attack horse", "palace attack chariot",
                                    "palace attack cannon", "missing advisor", "missing elephant", "palace crowd",
                                    "palace breach", "cannon majors", "horse majors", "cannon open",
                                    "cannon screen", "cannon double screen", "horse leg blocked",
                                    "elephants connected", "advisors connected", "soldier pair", "tempo"};
    static_assert(sizeof singles / sizeof singles[0] == Count - CoveredMobility);
    return singles[t - CoveredMobility];
}

bool WriteWeights(const std::string& path, const std::vector<double>& w, const std::string& provenance) {
    using namespace BotEvalTerm;
    std::ofstream out(path);
    if (!out) return false;
    auto pair = [&](int t) {
        const auto round = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -30000.0, 30000.0))); };
        char text[32];
        std::snprintf(text, sizeof text, "{%d, %d}", round(w[static_cast<size_t>(t)]), round(w[static_cast<size_t>(t + Count)]));
        return std::string(text);
    };
    static const char* kinds[KindCount] = {"none", "general", "advisor", "elephant", "horse", "chariot", "cannon", "soldier"};
    out << "#pragma once\n// Written by pavoro-bot-tune fit (bench/server/bot/bot_tune.cpp); fit again rather than edit.\n// "
        << provenance << "\n#include <array>\n\n#include \"server/bot/bot_eval.h\"\n\n"
        << "// {middlegame, endgame} of each BotEvalTerm.\n"
        << "inline constexpr std::array<EvalWeight, BotEvalTerm::Count> BotEvalWeights = {{\n";
    out << "    // material: none, general, advisor, elephant, horse, chariot, cannon, soldier\n   ";
    for (int k = 0; k < KindCount; ++k) out << " " << pair(Material + k) << ",";
    out << "\n";
    for (int k = 0; k < KindCount; ++k) {
        out << "    // " << kinds[k] << " squares: rows advanced from the own back rank, files a-e (i-f the same)\n";
        for (int r = 0; r < 10; ++r) {
            out << "   ";
            for (int f = 0; f < 5; ++f) out << " " << pair(Square + k * SquaresPerKind + r * 5 + f) << ",";
            out << "\n";
        }
    }
    for (int k : {KindHorse, KindChariot, KindCannon}) {
        out << "    // " << kinds[k] << " mobility: by reachable squares, 0 up\n   ";
        for (int n = 0; n <= MobilityMax(k); ++n) out << " " << pair(Mobility + MobilityStart(k) + n) << ",";
        out << "\n";
    }
    for (int t = CoveredMobility; t < Count; ++t) out << "    " << pair(t) << ",  // " << TermName(t) << "\n";
    out << "}};\n";
    return static_cast<bool>(out);
}

int Fit(const FitOptions& o) {
    // Positions, deduplicated, split into blocks for the held-out part.
    Dataset fit, held;
    std::set<std::string> seen;
    long lines = 0, kept = 0;
    int phaseCheck = 0;
    double worstMismatch = 0;
    const auto& start = BotEval::Weights();
    std::vector<double> w(Params);
    for (int t = 0; t < BotEvalTerm::Count; ++t) {
        w[static_cast<size_t>(t)] = start[static_cast<size_t>(t)].Mg;
        w[static_cast<size_t>(t + BotEvalTerm::Count)] = start[static_cast<size_t>(t)].Eg;
    }
    for (Dataset* d : {&fit, &held}) d->Start.push_back(0);
    for (const std::string& file : o.Data) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            ++lines;
            const size_t a = line.find(';'), b = line.rfind(';');
            if (a == std::string::npos || b == a) continue;
            const int score = std::atoi(line.c_str() + a + 1);
            if (std::abs(score) > o.MaxScore) continue;
            const std::string fen = line.substr(0, a);
            if (!seen.insert(fen).second) continue;
            const auto parsed = ParseFen(fen);
            if (!parsed) continue;
            const double result = std::atof(line.c_str() + b + 1);
            const HiddenPool pool = HiddenPool::FromVisible(parsed->Pos, {});
            FeatureSink sink;
            const int side = static_cast<int>(parsed->SideToMove);
            BotEvalTerms(parsed->Pos, pool, side, sink);
            Dataset& d = (kept / 2000) % o.HoldOut == 0 ? held : fit;
            ++kept;
            for (const auto& [t, c] : sink.Terms) {
                if (c == 0) continue;
                d.Index.push_back(static_cast<uint16_t>(t));
                d.Count.push_back(c);
            }
            d.Start.push_back(static_cast<uint32_t>(d.Index.size()));
            d.Mix.push_back(static_cast<float>(sink.PhaseValue) / BotEval::PhaseMax);
            d.Constant.push_back(sink.Constant);
            d.Result.push_back(static_cast<float>(result));
            // The fit's sum must be the evaluation's: checked on some positions against the search's own.
            if (phaseCheck++ % 97 == 0) {
                const double mine = EvalOf(d, d.Size() - 1, w);
                const int theirs = BotEval::Evaluate(parsed->Pos, pool, side) * (side == 1 ? 1 : -1);
                worstMismatch = std::max(worstMismatch, std::abs(mine - theirs));
            }
        }
    }
    std::printf("%ld lines, %ld positions kept (%zu fitted, %zu held out); fit sum against the evaluation: off by at most %.1f\n",
                lines, kept, fit.Size(), held.Size(), worstMismatch);
    if (fit.Size() == 0 || held.Size() == 0) return 2;

    // How often the terms beyond material and squares come up: a weight seen in few positions is
    // fitted to few.
    std::vector<long> present(BotEvalTerm::Count, 0);
    for (uint16_t t : fit.Index) ++present[t];
    for (int t = BotEvalTerm::CoveredMobility; t < BotEvalTerm::Count; ++t)
        if (present[static_cast<size_t>(t)] != 0) std::printf("  %-22s in %ld positions\n", TermName(t).c_str(), present[static_cast<size_t>(t)]);
    const double k = FitK(fit, w, o.Threads);
    const double before = Loss(fit, w, k, o.Threads, nullptr), heldBefore = Loss(held, w, k, o.Threads, nullptr);
    std::printf("K = %.6f; loss before: fitted %.6f, held out %.6f (squared error %.6f, %.6f)\n", k, before, heldBefore,
                Mse(fit, w, k), Mse(held, w, k));

    // Adam over every weight but the general's material (both sides always have one).
    const std::vector<double> w0 = w;
    std::vector<double> m(Params, 0.0), v(Params, 0.0), g;
    const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
    double bestHeld = heldBefore;
    std::vector<double> best = w;
    int bestEpoch = 0;
    for (int e = 1; e <= o.Epochs; ++e) {
        const double loss = Loss(fit, w, k, o.Threads, &g);
        for (int p = 0; p < Params; ++p) {
            const size_t i = static_cast<size_t>(p);
            if (p % BotEvalTerm::Count == BotEvalTerm::Material + static_cast<int>(KindGeneral)) continue;
            const double gi = g[i] + 2 * o.Lambda * (w[i] - w0[i]);
            m[i] = b1 * m[i] + (1 - b1) * gi;
            v[i] = b2 * v[i] + (1 - b2) * gi * gi;
            const double mh = m[i] / (1 - std::pow(b1, e)), vh = v[i] / (1 - std::pow(b2, e));
            w[i] -= o.Rate * mh / (std::sqrt(vh) + eps);
        }
        if (e % 50 == 0 || e == o.Epochs) {
            const double h = Loss(held, w, k, o.Threads, nullptr);
            std::printf("epoch %d: fitted %.6f, held out %.6f\n", e, loss, h);
            std::fflush(stdout);
            // The held-out part decides when to stop: past its best the fit learns the games, not the game.
            if (h < bestHeld) {
                bestHeld = h;
                best = w;
                bestEpoch = e;
            }
        }
    }
    w = best;
    std::printf("kept epoch %d; loss after: fitted %.6f, held out %.6f (squared error %.6f, %.6f)\n", bestEpoch,
                Loss(fit, w, k, o.Threads, nullptr), bestHeld, Mse(fit, w, k), Mse(held, w, k));
    if (!o.Out.empty()) {
        char provenance[256];
        std::snprintf(provenance, sizeof provenance,
                      "Fitted to %zu positions of the bot's own games (K %.5f): logistic loss %.4f -> %.4f, held out %.4f -> %.4f.",
                      fit.Size(), k, before, Loss(fit, w, k, o.Threads, nullptr), heldBefore, bestHeld);
        if (!WriteWeights(o.Out, w, provenance)) {
            std::fprintf(stderr, "cannot write %s\n", o.Out.c_str());
            return 2;
        }
        std::printf("weights written to %s\n", o.Out.c_str());
    }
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
    if (mode == "fit") {
        FitOptions o;
        for (int i = 2; i + 1 < argc; i += 2) {
            const std::string a = argv[i], v = argv[i + 1];
            if (a == "--data") o.Data.push_back(v);
            else if (a == "--out") o.Out = v;
            else if (a == "--epochs") o.Epochs = std::atoi(v.c_str());
            else if (a == "--max-score") o.MaxScore = std::atoi(v.c_str());
            else if (a == "--rate") o.Rate = std::atof(v.c_str());
            else if (a == "--lambda") o.Lambda = std::atof(v.c_str());
            else if (a == "--threads") o.Threads = std::max(1, std::atoi(v.c_str()));
            else {
                std::fprintf(stderr, "unknown option %s\n", a.c_str());
                return 2;
            }
        }
        if (o.Data.empty()) {
            std::fprintf(stderr, "fit needs --data\n");
            return 2;
        }
        return Fit(o);
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
