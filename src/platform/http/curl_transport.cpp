/*
 * Downloads run on one worker thread that alone drives the libcurl handles. Fetch only queues a
 * request under the mutex and wakes the worker, whose loop takes the queue, starts a transfer for
 * each request, lets libcurl move data, reports what ended and sleeps until there is more to do.
 * Callbacks therefore run on the worker, except when the multi handle could not be made: then
 * Fetch answers with a failure on the caller's own thread.
 */
#include "platform/http/curl_transport.h"

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace Kesto {

namespace {

// State of one running download. Run allocates it, the easy handle carries its pointer, and Run
// deletes it once: on completion, on a failed start or at shutdown.
struct Transfer {
    std::function<void(HttpResponse&&)> Done;
    std::vector<uint8_t> Body;
    bool TooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* t = static_cast<Transfer*>(context);
    size_t n = size * count;
    // A body of exactly the limit still passes: with 16,777,000 bytes held, a chunk of 216 is
    // accepted and one of 217 is refused.
    if (t->Body.size() + n > CurlTransport::MaxBodyBytes) {
        t->TooLarge = true;
        return 0;  // aborts the transfer
    }
    t->Body.insert(t->Body.end(), data, data + n);
    return n;
}

void GlobalInit() {
    static std::once_flag once;
    // libcurl's global setup is for the whole process, so several transports share a single call.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlTransport::CurlTransport() {
    GlobalInit();
    mMulti = curl_multi_init();
    mWorker = std::thread([this] { Run(); });
}

CurlTransport::~CurlTransport() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    // The order matters: the flag is set first, the wakeup cuts short the worker's sleep, and the
    // join lets Run release its handles before the multi handle is freed.
    if (mMulti) curl_multi_wakeup(static_cast<CURLM*>(mMulti));
    if (mWorker.joinable()) mWorker.join();
    if (mMulti) curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

void CurlTransport::Fetch(const std::string& url, std::function<void(HttpResponse&&)> done) {
    if (!mMulti) {
        done(HttpResponse{});
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mIncoming.push_back(Request{url, std::move(done)});
    }
    curl_multi_wakeup(static_cast<CURLM*>(mMulti));
}

void CurlTransport::Run() {
    auto* multi = static_cast<CURLM*>(mMulti);
    if (!multi) return;
    std::vector<CURL*> active;
    for (;;) {
        std::deque<Request> incoming;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Tested before the queue is taken, so requests not yet started at shutdown are
            // dropped without a callback.
            if (mStop) break;
            // Taking the whole queue at once means callbacks run without the lock, and one of them
            // may call Fetch without a deadlock.
            incoming.swap(mIncoming);
        }
        for (Request& r : incoming) {
            CURL* easy = curl_easy_init();
            if (!easy) {
                r.Done(HttpResponse{});
                continue;
            }
            auto* t = new Transfer{std::move(r.Done), {}, false};
            curl_easy_setopt(easy, CURLOPT_URL, r.Url.c_str());
            curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            // A status of 400 or above becomes an error instead of a successful download of the
            // error page.
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            // A stalled server must not keep a request open for ever.
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
            // Ends a transfer that stays under 1 byte a second for 30 seconds. A slow one that
            // keeps moving has no overall time limit.
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L);
            if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
                curl_easy_cleanup(easy);
                auto done = std::move(t->Done);
                delete t;
                done(HttpResponse{});
                continue;
            }
            active.push_back(easy);
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Copied out first, because removing the handle invalidates msg.
            CURL* easy = msg->easy_handle;
            CURLcode result = msg->data.result;
            Transfer* t = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            // Keeps the list to open transfers, so the shutdown loop does not free this one again.
            std::erase(active, easy);
            if (!t) continue;
            HttpResponse response;
            response.Ok = result == CURLE_OK && !t->TooLarge;
            if (response.Ok) response.Body = std::move(t->Body);
            auto done = std::move(t->Done);
            delete t;
            done(std::move(response));
        }
        // Sleeps up to a second or until a socket is ready. A wakeup sent before this call still
        // ends it at once, so a request queued meanwhile does not wait.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Shutting down: the requests still open end without a callback.
    for (CURL* easy : active) {
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        delete t;
    }
}

}  // namespace Kesto
