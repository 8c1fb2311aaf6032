// Match records and server start positions are outside input: whatever arrives, the table stays
// on the board, and stepping through it never reads or writes outside its lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "rules/room_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    RoomData::Reset();
    if (mode & 1) {
        RoomData::InitReview(std::string_view(reinterpret_cast<const char*>(data), size));
        for (int i = 0; i < 40; ++i) {
            if ((mode >> 1) & 1) RoomData::ReviewPreviousMove();
            RoomData::ReviewNextMove();
        }
        RoomData::ReviewGetGameStatus();
        RoomData::ReviewReset();
    } else {
        // Words: the first half a start position, the rest moves; then undo a count from the input.
        std::vector<int32_t> words(size / 4);
        if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
        const size_t half = words.size() / 2;
        RoomData::IsTovik = (mode >> 1) & 1;
        RoomData::UserTurn = PieceColor::Red;
        RoomData::InitWithData(std::vector<int32_t>(words.begin(), words.begin() + half),
                               std::vector<int32_t>(words.begin() + half, words.end()));
        for (int32_t w : RoomData::BoardData.Cells) {
            if (w) {
                RoomData::GetMovablePoints(w);
                RoomData::IsDanger(GetPieceColor(w));
            }
        }
        HasLegalMove(RoomData::BoardData, PieceColor::Red);
        RoomData::Undo(static_cast<int8_t>(mode));
    }
    return 0;
}
