// Arbitrary frames through the endpoint's dispatch with every registered handler, then through
// every read of the codec: nothing may crash or read outside the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/end_point.h"
#include "net/raw_bytes.h"
#include "protocol/handlers/handler_table.h"

namespace {

Kesto::EndPoint& Endpoint() {
    static Kesto::EndPoint* e = [] {
        auto* endpoint = new Kesto::EndPoint();
        endpoint->IsDebug = false;
        for (auto& h : CreateAllHandlers()) endpoint->RegisterHandler(std::move(h));
        return endpoint;
    }();
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> frame(data, data + size);
    Endpoint().Dispatch(frame);

    // The same bytes read as a handler would, driven by the frame itself.
    Kesto::RawBytes r;
    r.SetData(frame);
    for (int steps = 0; steps < 64 && r.GetSize() < r.Length(); ++steps) {
        uint8_t op = r.GetByte();
        try {
            switch (op % 8) {
                case 0: r.GetShort(); break;
                case 1: r.GetInt(); break;
                case 2: r.GetLong(); break;
                case 3: r.GetFloat(); break;
                case 4: r.getDouble(); break;
                case 5: r.GetString(); break;
                case 6: r.Skip(op >> 3); break;
                default: r.GetByte(); break;
            }
        } catch (const Kesto::DecodeError&) {
        }
    }
    return 0;
}
