#pragma once
#include <cmath>
#include <cstdint>
#include <utility>

// Elo with K = 32: both new ratings after a game in which the first player scored `scoreA`
// (1 win, 0.5 draw, 0 loss).
namespace Elo {
inline constexpr double K = 32.0;

inline std::pair<int32_t, int32_t> Update(int32_t a, int32_t b, double scoreA) {
    const double expectedA = 1.0 / (1.0 + std::pow(10.0, (b - a) / 400.0));
    const double delta = K * (scoreA - expectedA);
    return {static_cast<int32_t>(std::lround(a + delta)), static_cast<int32_t>(std::lround(b - delta))};
}
}  // namespace Elo
