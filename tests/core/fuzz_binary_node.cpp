// Any bytes: the reader either fails with a message or yields a node that writes back
// to bytes reading as the same tree.
#include <cstdlib>

#include "core/binary_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    size_t consumed = 0;
    auto node = ReadBinaryNode(std::span<const uint8_t>(data, size), &error, &consumed);
    if (!node) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (consumed > size) std::abort();
    auto bytes = WriteBinaryNode(*node);
    auto again = ReadBinaryNode(bytes);
    if (!again || !(*again == *node)) std::abort();
    return 0;
}
