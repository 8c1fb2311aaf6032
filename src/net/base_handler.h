#pragma once
#include <cstdint>
#include <string>

#include "net/raw_bytes.h"

namespace Kesto {

// What a handler class declares: the frames it receives.
struct HeaderAttr {
    uint8_t Category = 0;
    uint8_t Flag = 0;
    bool Encrypt = false;  // declared for completeness; dispatch ignores it
    uint8_t Etc = 0;       // likewise

    constexpr int Key() const { return (Category << 8) | Flag; }
};

// Base of the message handlers. Handlers keep no state; one instance of each lives in the
// registry for the whole run.
class BaseHandler {
public:
    virtual ~BaseHandler() = default;
    virtual HeaderAttr Header() const = 0;
    // The frame, positioned at the payload (offset 4).
    virtual void OnMessage(RawBytes& rawBytes) { (void)rawBytes; }
    virtual void OnMessage(const std::string& data) { (void)data; }
};

// A handler class names its header once, in its base: `class TurnHandler : public HandlerOf<3, 3>`.
template <uint8_t CategoryValue, uint8_t FlagValue>
class HandlerOf : public BaseHandler {
public:
    static constexpr HeaderAttr Attr{CategoryValue, FlagValue, false, 0};
    HeaderAttr Header() const override { return Attr; }
};

}  // namespace Kesto
