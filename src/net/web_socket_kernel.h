#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ws/web_socket_client.h"

namespace Kesto {

// The only data both threads touch: the client's thread records events here, the main thread
// takes them out in the per-frame step. Every access holds Mutex.
struct SharedSlots {
    std::mutex Mutex;
    // Bumped by every new kernel; events of an abandoned kernel carry an older value and are dropped.
    uint64_t Generation = 0;
    bool Open = false;
    std::optional<std::string> Error;
    std::optional<std::string> Close;
    std::deque<std::vector<uint8_t>> Messages;
    // Text replies; an entry with Lost set stands for a reply that will never come (its send
    // failed, or the connection it was sent on was replaced).
    struct Text {
        std::string Body;
        bool Lost = false;
    };
    std::deque<Text> RestMessages;
    // Counts everything that came in (open, frames, pings, pongs): the main thread tells a live
    // link from a silent one by it changing.
    uint64_t Heard = 0;
    // Bytes of Messages and RestMessages together.
    size_t QueuedBytes = 0;

    // What may wait for the main thread, far above any burst of the service: a server that
    // sends more is cut off, or the frame loop would fall behind it (and memory with it).
    static constexpr size_t DefaultMaxQueuedEvents = 2048;
    static constexpr size_t DefaultMaxQueuedBytes = 32u << 20;
    size_t MaxQueuedEvents = DefaultMaxQueuedEvents;
    size_t MaxQueuedBytes = DefaultMaxQueuedBytes;
};

// One client connection, connecting as soon as it is made. Its events only record into the slots.
class WebSocketKernel {
public:
    WebSocketKernel(const std::string& url, const std::optional<std::string>& protocolString,
                    std::shared_ptr<SharedSlots> slots, const WebSocketClientFactory& factory);
    ~WebSocketKernel();
    WebSocketKernel(const WebSocketKernel&) = delete;
    WebSocketKernel& operator=(const WebSocketKernel&) = delete;

    // Dropped silently while the connection is not alive; the third failure in a row closes it.
    void Send(std::vector<uint8_t> bytes);
    // A failed text send comes back as an empty reply, so the waiting request is answered.
    void Send(std::string message);
    void Ping();
    void Disconnect();
    bool IsAlive() const;
    int SendFailCount() const { return mState->SendFailCount.load(); }

    static constexpr int MaxSendFailures = 2;

private:
    struct State {
        std::atomic<int> SendFailCount{0};
    };

    std::shared_ptr<SharedSlots> mSlots;
    uint64_t mGeneration = 0;
    std::shared_ptr<State> mState = std::make_shared<State>();
    std::unique_ptr<IWebSocketClient> ws;
};

}  // namespace Kesto
