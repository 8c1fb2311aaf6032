/*
 * Builds a MatchRecord from two nested JSON layers: an outer object with ids, seats and result,
 * and a second document held as text in its "data" string, with colours, start words and moves.
 * Small lookup helpers turn missing or mistyped fields into 0 or empty, so only a broken layer
 * refuses the record. ParseMatchRecord adds the trim to the stored form, and RoomData::InitReview
 * passes its result on to the table.
 */
#include "rules/review/match_record_json.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "rules/number_text.h"
#include "rules/room_data.h"

namespace {

using Json = nlohmann::json;

// A whole number, bare or quoted; nullopt for anything else (fractions, objects, overflow).
std::optional<int64_t> Integer(const Json& v) {
    // Unsigned values come first because is_number_integer is true for them too, and reading one
    // above the int64 maximum as signed would wrap it to a negative number.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    // Quoted numbers read exactly as the common utilities read them.
    if (v.is_string()) return NumberText::ParseInteger<int64_t>(v.get_ref<const std::string&>());
    return std::nullopt;
}

// The pointer leads into obj, so it may be used only while obj lives and is not changed.
const Json* Find(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

int32_t Int32(const Json& obj, const char* key) {
    const Json* v = Find(obj, key);
    const std::optional<int64_t> n = v ? Integer(*v) : std::nullopt;
    // A number outside the signed range reads as 0 here, whereas Words keeps the unsigned half as
    // a bit pattern.
    if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(*n);
}

int64_t Int64(const Json& obj, const char* key) {
    const Json* v = Find(obj, key);
    const std::optional<int64_t> n = v ? Integer(*v) : std::nullopt;
    return n.value_or(0);
}

std::string Text(const Json& obj, const char* key) {
    const Json* v = Find(obj, key);
    if (!v || v->is_null()) return {};
    if (v->is_string()) return v->get<std::string>();
    // A bare number in a text field is kept as its JSON spelling, so 42 reads as "42".
    if (v->is_number()) return v->dump();
    return {};
}

// Words and move integers are 32-bit patterns; writers may have stored them signed or unsigned.
// Entries that are no such number are left out.
std::vector<int32_t> Words(const Json& obj, const char* key) {
    std::vector<int32_t> out;
    const Json* v = Find(obj, key);
    if (!v || !v->is_array()) return out;
    for (const Json& item : *v) {
        const std::optional<int64_t> n = Integer(item);
        if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<uint32_t>::max()) continue;
        // Going through uint32_t keeps the low 32 bits: 4294967295 and -1 both give -1.
        out.push_back(static_cast<int32_t>(static_cast<uint32_t>(*n)));
    }
    return out;
}

std::optional<Json> ParseObject(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

}  // namespace

std::optional<MatchRecord> ParseMatchRecord(std::string_view text) {
    std::optional<MatchRecord> record = ParseMatchRecordAsStored(text);
    if (record) TrimToPlayableMoves(*record);
    return record;
}

std::optional<MatchRecord> ParseMatchRecordAsStored(std::string_view text) {
    const std::optional<Json> outer = ParseObject(text);
    if (!outer) return std::nullopt;
    const Json* data = Find(*outer, "data");
    // The inner document must be a string holding JSON; an object nested directly under "data" is
    // refused.
    if (!data || !data->is_string()) return std::nullopt;
    const std::optional<Json> inner = ParseObject(data->get_ref<const std::string&>());
    if (!inner) return std::nullopt;

    MatchRecord record;
    record.Id = Int32(*outer, "id");
    record.Seat1.Id = Int32(*outer, "userId1");
    record.Seat1.Name = Text(*outer, "user1Name");
    record.Seat1.Locale = Text(*outer, "locale1");
    record.Seat1.Avatar = Int64(*outer, "avatar1");
    record.Seat1.Color = static_cast<PieceColor>(Int32(*inner, "user1Color"));
    record.Seat2.Id = Int32(*outer, "userId2");
    record.Seat2.Name = Text(*outer, "user2Name");
    record.Seat2.Locale = Text(*outer, "locale2");
    record.Seat2.Avatar = Int64(*outer, "avatar2");
    record.Seat2.Color = static_cast<PieceColor>(Int32(*inner, "user2Color"));
    record.Type = Int32(*outer, "type");
    record.UserWinId = Int32(*outer, "userWinId");
    // Type 0 leaves the start words empty; LoadReview likewise takes a non-zero Type as the
    // covered variant.
    if (record.Type != 0) record.StartBoardPos = Words(*inner, "startBoardPos");
    record.Moves = Words(*inner, "moveStates");
    return record;
}

bool RoomData::InitReview(std::string_view dataString) {
    // Parsing finishes before any table state is touched, so a refused text leaves the current
    // table as it was.
    const std::optional<MatchRecord> record = ParseMatchRecord(dataString);
    if (!record) return false;
    LoadReview(*record);
    return true;
}
