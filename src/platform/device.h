#pragma once
#include <string>

class IDeviceId {
public:
    virtual ~IDeviceId() = default;
    // Stable for the user: generated once and kept; never a raw machine id.
    virtual std::string Get() = 0;
};

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool Open(const std::string& url) = 0;
};

// The system clipboard's text.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // False when the platform refused it.
    virtual bool SetText(const std::string& text) = 0;
    virtual std::string GetText() = 0;
};
