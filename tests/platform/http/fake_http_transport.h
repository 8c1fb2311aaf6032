#pragma once
// A transport whose requests the test completes by hand, in any order, on the test's thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/http/http_transport.h"

class FakeHttpTransport : public Kesto::HttpTransport {
public:
    struct Pending {
        std::string Url;
        std::function<void(Kesto::HttpResponse&&)> Done;
    };

    // Shared with the test, which keeps a pointer after handing the transport to Http.
    std::vector<Pending>* Requests;
    std::vector<std::string>* Urls;

    FakeHttpTransport(std::vector<Pending>* requests, std::vector<std::string>* urls)
        : Requests(requests), Urls(urls) {}

    void Fetch(const std::string& url, std::function<void(Kesto::HttpResponse&&)> done) override {
        Urls->push_back(url);
        Requests->push_back(Pending{url, std::move(done)});
    }

    // Finishes the request at `index` with a body (or a failure when `ok` is false).
    static void Complete(Pending& p, bool ok, const std::vector<uint8_t>& body = {}) {
        Kesto::HttpResponse r;
        r.Ok = ok;
        r.Body = body;
        auto done = std::move(p.Done);
        if (done) done(std::move(r));
    }
};
