#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kesto {

struct HttpResponse {
    bool Ok = false;  // false on any transport or HTTP error
    std::vector<uint8_t> Body;
};

// Runs GET requests somewhere off the main thread. `done` is called exactly once per request,
// from any thread, unless the transport is destroyed first (then never).
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual void Fetch(const std::string& url, std::function<void(HttpResponse&&)> done) = 0;
};

}  // namespace Kesto
