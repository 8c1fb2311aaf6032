#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/http/http_transport.h"

namespace Kesto {

// libcurl's multi interface on one worker thread: every request runs in parallel with the
// others, none blocks the caller. http, https and file addresses; redirects only to http(s).
class CurlTransport : public HttpTransport {
public:
    // Bodies larger than this fail instead of filling memory.
    static constexpr size_t MaxBodyBytes = 16u << 20;

    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Fetch(const std::string& url, std::function<void(HttpResponse&&)> done) override;

private:
    struct Request {
        std::string Url;
        std::function<void(HttpResponse&&)> Done;
    };
    void Run();

    void* mMulti = nullptr;  // CURLM*
    std::mutex mMutex;
    std::deque<Request> mIncoming;
    bool mStop = false;
    std::thread mWorker;
};

}  // namespace Kesto
