#include "net/web_socket_kernel.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Kesto {

namespace {

// Runs `record` under the lock if the event still belongs to the current kernel.
template <class F>
void Record(SharedSlots& slots, uint64_t generation, F&& record) {
    std::lock_guard<std::mutex> lock(slots.Mutex);
    if (slots.Generation != generation) return;
    record(slots);
}

// Queues one received message of `size` bytes with `push`, unless that would pass a bound of
// the queue: then everything this connection queued is dropped, the close is recorded in its
// place, the rest of the connection is ignored and the client told to close.
template <class F>
void Enqueue(SharedSlots& slots, uint64_t generation, IWebSocketClient& client, size_t size, F&& push) {
    std::deque<std::vector<uint8_t>> frames;
    std::deque<SharedSlots::Text> texts;
    {
        std::lock_guard<std::mutex> lock(slots.Mutex);
        if (slots.Generation != generation) return;
        size_t events = slots.Messages.size() + slots.RestMessages.size();
        if (events < slots.MaxQueuedEvents && size <= slots.MaxQueuedBytes &&
            slots.QueuedBytes <= slots.MaxQueuedBytes - size) {
            push(slots);
            slots.QueuedBytes += size;
            ++slots.Heard;
            return;
        }
        std::string why = events >= slots.MaxQueuedEvents
                              ? "more than " + std::to_string(slots.MaxQueuedEvents) + " messages"
                              : "more than " + std::to_string(slots.MaxQueuedBytes) + " bytes";
        frames.swap(slots.Messages);
        texts.swap(slots.RestMessages);
        slots.QueuedBytes = 0;
        slots.Close = "flooded: " + why + " waiting";
        ++slots.Generation;
    }
    client.Close();
    // Freed outside the lock, and handed back to the system: a flood may have held a lot.
    frames.clear();
    texts.clear();
    frames.shrink_to_fit();
    texts.shrink_to_fit();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

WebSocketKernel::WebSocketKernel(const std::string& url, const std::optional<std::string>& protocolString,
                                 std::shared_ptr<SharedSlots> slots, const WebSocketClientFactory& factory)
    : mSlots(std::move(slots)) {
    {
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        mGeneration = ++mSlots->Generation;
    }
    if (factory) ws = factory();
    if (!ws) {
        Record(*mSlots, mGeneration, [](SharedSlots& s) {
            s.Error = "no WebSocket client";
            s.Close = "OnClose";
        });
        return;
    }

    IWebSocketClient::Events events;
    auto slotsRef = mSlots;
    auto state = mState;
    uint64_t gen = mGeneration;
    events.OnOpen = [slotsRef, state, gen] {
        state->SendFailCount = 0;
        Record(*slotsRef, gen, [](SharedSlots& s) {
            s.Open = true;
            ++s.Heard;
        });
    };
    events.OnClose = [slotsRef, gen](const std::string& reason) {
        Record(*slotsRef, gen, [&](SharedSlots& s) { s.Close = reason.empty() ? std::string("OnClose") : reason; });
    };
    events.OnError = [slotsRef, gen](const std::string& message) {
        Record(*slotsRef, gen, [&](SharedSlots& s) { s.Error = message; });
    };
    // The client outlives its events (destroying it joins its thread).
    IWebSocketClient* client = ws.get();
    events.OnBinary = [slotsRef, gen, client](std::vector<uint8_t>&& bytes) {
        Enqueue(*slotsRef, gen, *client, bytes.size(), [&](SharedSlots& s) { s.Messages.push_back(std::move(bytes)); });
    };
    events.OnText = [slotsRef, gen, client](std::string&& text) {
        Enqueue(*slotsRef, gen, *client, text.size(),
                [&](SharedSlots& s) { s.RestMessages.push_back({std::move(text), false}); });
    };
    // Control frames carry no data, but they are signs of life.
    events.OnPing = [slotsRef, gen] { Record(*slotsRef, gen, [](SharedSlots& s) { ++s.Heard; }); };
    events.OnPong = [slotsRef, gen] { Record(*slotsRef, gen, [](SharedSlots& s) { ++s.Heard; }); };
    ws->Connect(url, protocolString.value_or(std::string()), std::move(events));
}

WebSocketKernel::~WebSocketKernel() {
    {
        // An abandoned connection's last events (its close among them) belong to nobody.
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        if (mSlots->Generation == mGeneration) ++mSlots->Generation;
    }
    if (ws) ws->Close();
    // Destroying the client joins its thread, so no completion outlives it.
    ws.reset();
}

void WebSocketKernel::Send(std::vector<uint8_t> bytes) {
    if (!ws || !ws->IsAlive()) return;
    IWebSocketClient* client = ws.get();
    auto state = mState;
    ws->SendBinary(std::move(bytes), [client, state](bool ok) {
        if (ok) {
            state->SendFailCount = 0;
        } else if (++state->SendFailCount > MaxSendFailures) {
            client->Close();
        }
    });
}

void WebSocketKernel::Send(std::string message) {
    auto slots = mSlots;
    uint64_t gen = mGeneration;
    if (!ws) {
        Record(*slots, gen, [](SharedSlots& s) { s.RestMessages.push_back({{}, true}); });
        return;
    }
    ws->SendText(std::move(message), [slots, gen](bool ok) {
        if (!ok) Record(*slots, gen, [](SharedSlots& s) { s.RestMessages.push_back({{}, true}); });
    });
}

void WebSocketKernel::Ping() {
    if (ws && ws->IsAlive()) ws->Ping();
}

void WebSocketKernel::Disconnect() {
    if (ws) ws->Close();
}

bool WebSocketKernel::IsAlive() const { return ws && ws->IsAlive(); }

}  // namespace Kesto
