/*
 * Turns judgement text into a MatchJudgement, reading integer fields leniently through one helper
 * but refusing a wrong overall shape, and returning early with just the progress counts while the
 * work is unfinished.
 */
#include "rules/review/match_judgement_json.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

int32_t Int(const nlohmann::json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return 0;
    const int64_t v = it->get<int64_t>();
    // A value beyond 32 bits is held at the nearer limit instead of wrapping: 3000000000 becomes
    // 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::optional<MatchJudgement> ParseMatchJudgement(std::string_view text) {
    const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!j.is_object() || !j.contains("done") || !j["done"].is_boolean()) return std::nullopt;
    MatchJudgement out;
    out.Id = Int(j, "id");
    out.Done = j["done"].get<bool>();
    out.Total = std::max(Int(j, "total"), 0);
    // Total is already at least 0 here, which std::clamp needs: its lower bound may not exceed its
    // upper.
    out.Analysed = std::clamp(Int(j, "analysed"), 0, out.Total);
    if (!out.Done) return out;
    const auto moves = j.find("moves");
    if (moves == j.end() || !moves->is_array()) return std::nullopt;
    for (const nlohmann::json& m : *moves) {
        if (!m.is_object()) return std::nullopt;
        JudgedMove jm;
        jm.Before = Int(m, "before");
        jm.After = Int(m, "after");
        jm.Loss = std::max(Int(m, "loss"), 0);
        jm.Best = Int(m, "best");
        const int32_t mark = Int(m, "mark");
        jm.Mark = mark == 2 ? JudgedMark::Blunder : mark == 1 ? JudgedMark::Mistake : JudgedMark::None;
        out.Moves.push_back(jm);
    }
    // The list's own length replaces both counts sent, so they agree with Moves.
    out.Analysed = out.Total = static_cast<int32_t>(out.Moves.size());
    return out;
}
