// The bot behind the UCI protocol, so that the match tool can play one build of it against another
// (a saved copy of an older build) or against any UCI xiangqi engine, each in its own process.
//
// Understands: uci, isready, ucinewgame, setoption name Level|Threads|TableBits value V,
// position startpos [moves ...], go movetime MS | go nodes N, quit. Standard xiangqi only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_text.h"
#include "rules/move_gen.h"
#include "server/bot/bot.h"

namespace {

struct Game {
    Position Pos = StartPosition(false, false);
    PieceColor Side = PieceColor::Red;
    std::vector<int32_t> Captured;
    std::vector<int32_t> Quiet;  // since the last capture
};

// False when a move does not parse or is not legal in the position reached.
bool Replay(std::istringstream& in, Game& g) {
    g = Game{};
    std::string word;
    in >> word;
    if (word != "startpos") return false;
    if (!(in >> word)) return true;
    if (word != "moves") return false;
    while (in >> word) {
        const auto m = ParseMove(word);
        if (!m || !IsLegalFor(g.Pos, g.Side, *m))
            return false;
        const auto applied = ApplyMove(g.Pos, *m);
        if (applied && applied->Captured != 0) {
            g.Captured.push_back(applied->Captured);
            g.Quiet.clear();
        } else {
            g.Quiet.push_back(*m);
        }
        g.Side = Opposite(g.Side);
    }
    return true;
}

}  // namespace

int main() {
    BotLevel level = BotLevel::Hard;
    int tableBits = 0;  // 0: the level's own
    int threads = 1;
    Game game;
    std::string line;
    std::ios::sync_with_stdio(false);
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "uci") {
            std::printf("id name pavoro-bot\noption name Level type combo default hard var easy var normal var hard\n"
                        "option name Threads type spin default 1 min 1 max 16\n"
                        "option name TableBits type spin default 0 min 0 max 24\nuciok\n");
        } else if (cmd == "isready") {
            std::printf("readyok\n");
        } else if (cmd == "ucinewgame") {
            game = Game{};
        } else if (cmd == "setoption") {
            std::string name, value, word;
            in >> word >> name >> word >> value;
            if (name == "Level") {
                if (auto l = ParseBotLevel(value)) level = *l;
            } else if (name == "Threads") {
                threads = std::clamp(std::atoi(value.c_str()), 1, BotOptions::MaxThreads);
            } else if (name == "TableBits") {
                tableBits = std::atoi(value.c_str());
            }
        } else if (cmd == "position") {
            if (!Replay(in, game)) std::printf("info string bad position: %s\n", line.c_str());
        } else if (cmd == "go") {
            std::string what;
            long long amount = 0;
            in >> what >> amount;
            BotOptions o = BotOptions::ForLevel(level, what == "movetime" ? amount / 1000.0 : 0.0);
            if (what == "nodes") o.MaxNodes = static_cast<uint64_t>(amount);
            if (tableBits > 0) o.TableBits = tableBits;
            o.Threads = threads;
            o.Captured = game.Captured;
            o.Recent = game.Quiet;
            o.PerpetualCheckLoses = true;
            BotSearchInfo info;
            const auto start = std::chrono::steady_clock::now();
            const auto m = ChooseMove(game.Pos, game.Side, o, &info);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::printf("info depth %d score cp %d nodes %llu time %lld\n", info.Depth, info.Score,
                        static_cast<unsigned long long>(info.Nodes), static_cast<long long>(ms.count()));
            std::printf("bestmove %s\n", m ? MoveText(m->Packed()).c_str() : "(none)");
        } else if (cmd == "quit") {
            break;
        }
        std::fflush(stdout);
    }
    return 0;
}
