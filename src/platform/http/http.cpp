/*
 * Get and LoadTexture keep the callback in a map under a new id and hand the transport a closure
 * that knows only that id. The closure turns the response into text or a picture on whichever
 * thread the transport uses, then puts it in the mutex-guarded inbox. Update empties the inbox and
 * matches ids to callbacks. The map and the id counter have no lock, so these three calls belong
 * on the same thread.
 */
#include "platform/http/http.h"

#include <exception>
#include <iterator>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/http/curl_transport.h"

namespace Kesto {

Http* Http::instance = nullptr;

namespace {

// The frame the engine is running, 0 before its first one or without an engine.
uint64_t RunningFrame() {
    Engine* engine = Engine::Current();
    return engine ? engine->FrameCount() : 0;
}

}  // namespace

Http::Http(std::unique_ptr<HttpTransport> transport) : mTransport(std::move(transport)) {
    if (!mTransport) mTransport = std::make_unique<CurlTransport>();
    instance = this;
}

Http::~Http() {
    // The transport goes first: after it, nothing writes into the inbox.
    mTransport.reset();
    // A newer Http may have taken over the pointer, which must then stay.
    if (instance == this) instance = nullptr;
}

void Http::Get(const std::string& url, TextCallback callback) {
    Start(url, Waiting{std::move(callback), nullptr}, false);
}

void Http::LoadTexture(const std::string& url, PictureCallback callback) {
    Start(url, Waiting{nullptr, std::move(callback)}, true);
}

void Http::Start(const std::string& url, Waiting waiting, bool asPicture) {
    uint64_t id = mNextId++;
    waiting.Frame = RunningFrame();
    mCallbacks.emplace(id, std::move(waiting));
    std::weak_ptr<Inbox> inbox = mInbox;
    auto done = [inbox, id, asPicture](HttpResponse&& response) {
        // A failed response leaves the item as it is here, so the callback gets "" or a null
        // picture.
        Finished item;
        item.Id = id;
        if (response.Ok) {
            if (asPicture) {
                item.Image = DecodePicture(response.Body);
            } else {
                item.Text.assign(response.Body.begin(), response.Body.end());
            }
        }
        if (auto box = inbox.lock()) {
            std::lock_guard<std::mutex> lock(box->Mutex);
            box->Items.push_back(std::move(item));
        }
    };
    try {
        mTransport->Fetch(url, std::move(done));
    } catch (const std::exception&) {
        // Answered like a failed download, in a later frame.
        std::lock_guard<std::mutex> lock(mInbox->Mutex);
        mInbox->Items.push_back(Finished{id, {}, nullptr});
    }
}

void Http::Update() {
    const uint64_t frame = RunningFrame();
    std::deque<Finished> ready;
    {
        std::lock_guard<std::mutex> lock(mInbox->Mutex);
        // The lock is released before any callback runs, since a request started there may be
        // answered inside Fetch and need the same mutex.
        ready.swap(mInbox->Items);
    }
    // Requests started from these callbacks finish in a later Update.
    while (!ready.empty()) {
        auto it = mCallbacks.find(ready.front().Id);
        // Already answered, as when a transport calls done and then throws: the second item is
        // dropped.
        if (it == mCallbacks.end()) {
            ready.pop_front();
            continue;
        }
        if (frame != 0 && it->second.Frame == frame) {
            // Made in this frame: it, and what finished after it, wait for the next frame.
            std::lock_guard<std::mutex> lock(mInbox->Mutex);
            // Put back at the front to keep the finishing order. In frame 10, with items made in
            // frames 9, 10 and 9, the first runs and the other two wait.
            mInbox->Items.insert(mInbox->Items.begin(), std::make_move_iterator(ready.begin()),
                                 std::make_move_iterator(ready.end()));
            return;
        }
        Finished item = std::move(ready.front());
        ready.pop_front();
        Waiting waiting = std::move(it->second);
        // Erased before the call, because a callback that starts a request inserts into this map
        // and could invalidate the iterator.
        mCallbacks.erase(it);
        try {
            if (waiting.OnText) waiting.OnText(item.Text);
            if (waiting.OnPicture) waiting.OnPicture(std::move(item.Image));
        } catch (const std::exception& e) {
            EngineLog::Error(std::string("[http] callback failed: ") + e.what());
        } catch (...) {
            EngineLog::Error("[http] callback failed");
        }
    }
}

}  // namespace Kesto
