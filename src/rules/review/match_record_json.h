#pragma once
#include <optional>
#include <string_view>

#include "rules/match_record.h"

// Reads a match record tolerantly: missing or mistyped scalars read as 0 or empty, numbers may be
// quoted. nullopt when the text, or the text of its "data", is not a JSON object. The moves come
// back already trimmed to the playable ones.
std::optional<MatchRecord> ParseMatchRecord(std::string_view text);
// The same without the trim: every move as the record holds it.
std::optional<MatchRecord> ParseMatchRecordAsStored(std::string_view text);
