#pragma once
#include "platform/device.h"

// The desktop's clipboard through SDL; it needs SDL's video part, so install it once a window is
// open (headless runs keep the in-memory one).
class SdlClipboard : public IClipboard {
public:
    bool SetText(const std::string& text) override;
    std::string GetText() override;
};
