#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "rules/pgn.h"

// The PGN game of a finished match record in its JSON form (rules/review/match_record_json.h), as
// PgnGameOfMatch makes it. nullopt, with the reason in `error`, when the text is no match record
// or one of its moves is not legal where it is played.
std::optional<PgnGame> PgnGameOfMatchRecord(std::string_view json, PgnHeader header, Notation notation,
                                            std::string* error = nullptr);
