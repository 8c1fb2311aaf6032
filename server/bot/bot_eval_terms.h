#pragma once
#include <algorithm>
#include <array>

#include "server/bot/bot_eval.h"

// The evaluation as a list of counted terms, one piece of code for the bot's search (which sums
// weight times count) and the tuner (which fits the weights to the counts).
//
// `sink` receives:
//   Add(color, term, count)   `count` of BotEvalTerm `term` for `color` (1 Red, 2 Blue)
//   Covered(color, pool)      one face-down piece of `color`: the mean material of what it may be
//   Phase(phase)              0 (bare board) .. BotEval::PhaseMax (every attacker on it)
// A covered piece is known by its colour, its square and the kind that square moves as, never by
// its identity.
template <class Sink>
void BotEvalTerms(const Position& pos, const HiddenPool& pool, int side, Sink& sink) {
    using namespace BotEvalTerm;
    int guards[3][2] = {};         // advisors and elephants, covered ones by the square they move as
    int attackers[3] = {0, 0, 0};  // face-up chariots (twice), horses and cannons
    int across[3] = {0, 0, 0};     // of those, the ones standing in the other side's half
    int cannons[3] = {0, 0, 0}, horses[3] = {0, 0, 0};
    int general[3] = {-1, -1, -1};     // square of each general
    std::array<int, 4> cannonAt[3]{};  // squares of face-up cannons
    std::array<int, 2> elephantAt[3]{}, advisorAt[3]{};
    int elephants[3] = {0, 0, 0}, advisors[3] = {0, 0, 0};
    int majors = 0;  // chariots, horses and cannons on the board, face down ones too
    int phase = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            const int32_t w = BotRules::At(pos, x, y);
            const int color = BotRules::Color(w);
            if (w == 0 || (color != 1 && color != 2)) continue;
            int mobility;  // the first weight of its mobility, -1 for none
            BotKind kind = KindNone;
            if (BotRules::Covered(w)) {
                sink.Covered(color, pool);
                mobility = CoveredMobility;
                const PieceKind moves = MovingKind(w);
                if (moves == PieceKind::Advisor) ++guards[color][0];
                if (moves == PieceKind::Elephant) ++guards[color][1];
                if (moves == PieceKind::Chariot || moves == PieceKind::Horse || moves == PieceKind::Cannon) {
                    ++majors;
                    phase += moves == PieceKind::Chariot ? 2 : 1;
                }
            } else {
                kind = KindOfType(BotRules::Type(w));
                const int row = color == 1 ? y : 9 - y;
                sink.Add(color, Material + static_cast<int>(kind), 1);
                sink.Add(color, SquareIndex(kind, row, x), 1);
                mobility = kind == KindHorse || kind == KindChariot || kind == KindCannon ? Mobility + MobilityStart(kind) : -1;
                const bool beyond = row >= 5;
                switch (kind) {
                case KindGeneral:
                    general[color] = y * 9 + x;
                    break;
                case KindAdvisor:
                    ++guards[color][0];
                    if (advisors[color] < 2) advisorAt[color][static_cast<size_t>(advisors[color]++)] = y * 9 + x;
                    break;
                case KindElephant:
                    ++guards[color][1];
                    if (elephants[color] < 2) elephantAt[color][static_cast<size_t>(elephants[color]++)] = y * 9 + x;
                    break;
                case KindChariot:
                    attackers[color] += 2;
                    across[color] += beyond ? 2 : 0;
                    ++majors;
                    phase += 2;
                    break;
                case KindHorse: {
                    ++attackers[color];
                    across[color] += beyond ? 1 : 0;
                    ++majors;
                    ++phase;
                    ++horses[color];
                    int legs = 0;
                    legs += x > 0 && BotRules::At(pos, x - 1, y) != 0;
                    legs += x < 8 && BotRules::At(pos, x + 1, y) != 0;
                    legs += y > 0 && BotRules::At(pos, x, y - 1) != 0;
                    legs += y < 9 && BotRules::At(pos, x, y + 1) != 0;
                    if (legs != 0) sink.Add(color, HorseLegBlocked, legs);
                    break;
                }
                case KindCannon:
                    ++attackers[color];
                    across[color] += beyond ? 1 : 0;
                    ++majors;
                    ++phase;
                    if (cannons[color] < 4) cannonAt[color][static_cast<size_t>(cannons[color]++)] = y * 9 + x;
                    break;
                case KindSoldier:
                    // The right-hand one of a pair across the river counts it.
                    if (beyond && x > 0) {
                        const int32_t left = BotRules::At(pos, x - 1, y);
                        if (left != 0 && !BotRules::Covered(left) && BotRules::Color(left) == color &&
                            KindOfType(BotRules::Type(left)) == KindSoldier)
                            sink.Add(color, SoldierPair, 1);
                    }
                    break;
                default:
                    break;
                }
            }
            if (mobility < 0) continue;
            int targets = 0, palace = 0;
            const int py = color == 1 ? 7 : 0;  // the enemy palace's rows py..py+2, files 3-5
            BotRules::ForEachTarget(pos, w, [&targets, &palace, py](int tx, int ty) {
                ++targets;
                palace += tx >= 3 && tx <= 5 && ty >= py && ty <= py + 2;
            });
            if (mobility == CoveredMobility) {
                if (targets != 0) sink.Add(color, CoveredMobility, targets);
            } else {
                sink.Add(color, mobility + std::min(targets, MobilityMax(kind)), 1);
                if (palace != 0) sink.Add(color, PalaceAttack + static_cast<int>(kind) - KindHorse, palace);
            }
        }
    }
    // Attackers in each general's quarter: files d-f widened by one, the three palace rows and
    // the one before them.
    int crowd[3] = {0, 0, 0};
    for (int color = 1; color <= 2; ++color) {
        const int g = general[color];
        if (g < 0) continue;
        const int enemy = BotRules::Opponent(color);
        const int y0 = color == 1 ? 0 : 6;
        for (int y = y0; y < y0 + 4; ++y) {
            for (int x = 2; x <= 6; ++x) {
                const int32_t w = BotRules::At(pos, x, y);
                if (w == 0 || BotRules::Covered(w) || BotRules::Color(w) != enemy) continue;
                const BotKind kind = KindOfType(BotRules::Type(w));
                if (kind == KindChariot || kind == KindHorse || kind == KindCannon || kind == KindSoldier) ++crowd[color];
            }
        }
    }
    for (int color = 1; color <= 2; ++color) {
        const int enemy = BotRules::Opponent(color);
        const int missingAdvisors = std::max(0, 2 - guards[color][0]);
        const int missingElephants = std::max(0, 2 - guards[color][1]);
        // Attackers already across the river count again: they are the ones that mate.
        const int units = attackers[enemy] + across[enemy];
        if (missingAdvisors * units != 0) sink.Add(color, MissingAdvisor, missingAdvisors * units);
        if (missingElephants * units != 0) sink.Add(color, MissingElephant, missingElephants * units);
        // Counted against the defender: its general's quarter is crowded or breached.
        if (crowd[color] > 1) sink.Add(enemy, PalaceCrowd, crowd[color] - 1);
        if (crowd[color] * (missingAdvisors + missingElephants) != 0)
            sink.Add(enemy, PalaceBreach, crowd[color] * (missingAdvisors + missingElephants));
        // Cannons want screens to jump and so grow weaker as the board empties; horses, hemmed in
        // by a full board, grow stronger.
        if (cannons[color] != 0) sink.Add(color, CannonMajors, cannons[color] * (majors - 8));
        if (horses[color] != 0) sink.Add(color, HorseMajors, horses[color] * (8 - majors));
        if (elephants[color] == 2) {
            const int a = elephantAt[color][0], b = elephantAt[color][1];
            const int ax = a % 9, ay = a / 9, bx = b % 9, by = b / 9;
            if (std::abs(ax - bx) == 2 && std::abs(ay - by) == 2 && BotRules::At(pos, (ax + bx) / 2, (ay + by) / 2) == 0)
                sink.Add(color, ElephantsConnected, 1);
        }
        if (advisors[color] == 2) {
            const int a = advisorAt[color][0], b = advisorAt[color][1];
            if (std::abs(a % 9 - b % 9) == 1 && std::abs(a / 9 - b / 9) == 1) sink.Add(color, AdvisorsConnected, 1);
        }
        // A cannon on the enemy general's file or rank: with one screen it pins that screen and
        // threatens check; with none (an open line) the general can hardly move.
        const int g = general[enemy];
        if (g < 0) continue;
        for (int i = 0; i < cannons[color]; ++i) {
            const int c = cannonAt[color][static_cast<size_t>(i)];
            const int cx = c % 9, cy = c / 9, gx = g % 9, gy = g / 9;
            if (cx != gx && cy != gy) continue;
            const int dx = (gx > cx) - (gx < cx), dy = (gy > cy) - (gy < cy);
            int screens = 0;
            for (int x = cx + dx, y = cy + dy; x != gx || y != gy; x += dx, y += dy)
                if (BotRules::At(pos, x, y) != 0) ++screens;
            if (screens <= 2) sink.Add(color, screens == 0 ? CannonOpen : screens == 1 ? CannonScreen : CannonDoubleScreen, 1);
        }
    }
    sink.Add(side, Tempo, 1);
    sink.Phase(std::min(phase, BotEval::PhaseMax));
}
