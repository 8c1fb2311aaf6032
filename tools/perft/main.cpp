// pavoro-perft [--divide] [--time] POSITION DEPTH
//
// POSITION is a xiangqi FEN (rules/fen.h: ranks from Black's side, files a-i, uppercase Red,
// side w/r or b; '*' before a letter marks a covered piece, a field "dark" the covered variant),
// or "startpos" / "startpos dark". It may be one quoted argument or several.
// Prints the leaf count alone on the last line; --divide first prints "iccs: count" per root move,
// --time reports the elapsed time and nodes per second on stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rules/fen.h"
#include "rules/move_gen.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pavoro-perft [--divide] [--time] FEN|startpos [dark] DEPTH\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool divide = false;
    bool timed = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--divide") {
            divide = true;
        } else if (arg == "--time") {
            timed = true;
        } else if (arg == "--help" || arg == "-h") {
            return Usage();
        } else {
            words.push_back(arg);
        }
    }
    if (words.size() < 2) return Usage();
    char* end = nullptr;
    const long depth = std::strtol(words.back().c_str(), &end, 10);
    if (end == words.back().c_str() || *end != '\0' || depth < 0 || depth > 12) {
        std::fprintf(stderr, "depth must be a number from 0 to 12\n");
        return 2;
    }
    words.pop_back();
    std::string fen;
    for (const std::string& w : words) fen += (fen.empty() ? "" : " ") + w;
    std::string error;
    const std::optional<FenPosition> parsed = ParseFen(fen, &error);
    if (!parsed) {
        std::fprintf(stderr, "bad position: %s\n", error.c_str());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    if (divide && depth >= 1) {
        for (const auto& [move, count] : PerftDivide(parsed->Pos, parsed->SideToMove, static_cast<int>(depth))) {
            std::printf("%s: %llu\n", ToIccs(move).c_str(), static_cast<unsigned long long>(count));
            total += count;
        }
    } else {
        total = Perft(parsed->Pos, parsed->SideToMove, static_cast<int>(depth));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (timed) {
        std::fprintf(stderr, "time %.3f s, %.0f nodes/s\n", seconds, seconds > 0 ? total / seconds : 0.0);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
}
