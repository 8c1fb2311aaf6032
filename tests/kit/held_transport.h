#pragma once
// An HTTP transport that holds every request until the test finishes it.
#include <functional>
#include <string>
#include <vector>

#include "platform/http/http_transport.h"

namespace kit {

class HeldTransport : public Kesto::HttpTransport {
public:
    struct Request {
        std::string url;
        std::function<void(Kesto::HttpResponse&&)> done;
    };
    explicit HeldTransport(std::vector<Request>* into) : mInto(into) {}
    void Fetch(const std::string& url, std::function<void(Kesto::HttpResponse&&)> done) override {
        mInto->push_back({url, std::move(done)});
    }

private:
    std::vector<Request>* mInto;
};

}  // namespace kit
