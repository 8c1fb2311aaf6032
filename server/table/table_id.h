#pragma once
#include <cstdint>

// A table's id names the node that opened it and that node's start count, so ids stay unique
// across nodes and restarts: node (10 bits), epoch (20 bits), serial (33 bits). A node serving
// alone is node 0 of epoch 0, and its tables are numbered 1, 2, 3...
namespace TableId {
constexpr int kNodeBits = 10;
constexpr int kEpochBits = 20;
constexpr int kSerialBits = 33;
constexpr int64_t kMaxNode = (int64_t{1} << kNodeBits) - 1;
constexpr int64_t kMaxEpoch = (int64_t{1} << kEpochBits) - 1;

constexpr int64_t Make(int64_t node, int64_t epoch, int64_t serial) {
    return (node & kMaxNode) << (kEpochBits + kSerialBits) | (epoch & kMaxEpoch) << kSerialBits |
           (serial & ((int64_t{1} << kSerialBits) - 1));
}
constexpr int64_t Node(int64_t id) { return id >> (kEpochBits + kSerialBits) & kMaxNode; }
constexpr int64_t Epoch(int64_t id) { return id >> kSerialBits & kMaxEpoch; }
constexpr int64_t Serial(int64_t id) { return id & ((int64_t{1} << kSerialBits) - 1); }
}  // namespace TableId
