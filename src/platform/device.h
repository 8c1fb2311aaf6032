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
