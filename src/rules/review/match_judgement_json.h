#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The server's judgement of a finished match (the GetMatchReview answer): for every move the
// bot's score before and after it (from Red's side; a chariot is 900), what it cost its mover,
// the bot's better move and a mark. Until the work is done only the count judged so far comes.
enum class JudgedMark : int32_t { None = 0, Mistake = 1, Blunder = 2 };

struct JudgedMove {
    int32_t Before = 0;
    int32_t After = 0;
    int32_t Loss = 0;
    int32_t Best = 0;  // a move integer, 0 when none
    JudgedMark Mark = JudgedMark::None;
};

struct MatchJudgement {
    int32_t Id = 0;
    bool Done = false;
    int32_t Analysed = 0;
    int32_t Total = 0;
    std::vector<JudgedMove> Moves;  // once Done
};

// nullopt when the text is no such answer ("" for an unknown match, anything broken).
std::optional<MatchJudgement> ParseMatchJudgement(std::string_view text);
