#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// How hard the bot plays. Header only, so the server's settings can name it with or without the
// search built in.
enum class BotLevel : int32_t { Easy = 0, Normal = 1, Hard = 2 };

inline std::optional<BotLevel> ParseBotLevel(std::string_view text) {
    if (text == "easy") return BotLevel::Easy;
    if (text == "normal") return BotLevel::Normal;
    if (text == "hard") return BotLevel::Hard;
    return std::nullopt;
}
