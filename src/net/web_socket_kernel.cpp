#include "net/web_socket_kernel.h"

namespace Kesto {

namespace {

// Runs `record` under the lock if the event still belongs to the current kernel.
template <class F>
void Record(SharedSlots& slots, uint64_t generation, F&& record) {
    std::lock_guard<std::mutex> lock(slots.Mutex);
    if (slots.Generation != generation) return;
    record(slots);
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
        Record(*slotsRef, gen, [](SharedSlots& s) { s.Open = true; });
    };
    events.OnClose = [slotsRef, gen](const std::string& reason) {
        Record(*slotsRef, gen, [&](SharedSlots& s) { s.Close = reason.empty() ? std::string("OnClose") : reason; });
    };
    events.OnError = [slotsRef, gen](const std::string& message) {
        Record(*slotsRef, gen, [&](SharedSlots& s) { s.Error = message; });
    };
    events.OnBinary = [slotsRef, gen](std::vector<uint8_t>&& bytes) {
        Record(*slotsRef, gen, [&](SharedSlots& s) { s.Messages.push_back(std::move(bytes)); });
    };
    events.OnText = [slotsRef, gen](std::string&& text) {
        Record(*slotsRef, gen, [&](SharedSlots& s) { s.RestMessages.push_back(std::move(text)); });
    };
    events.OnPing = [] {};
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
        Record(*slots, gen, [](SharedSlots& s) { s.RestMessages.emplace_back(); });
        return;
    }
    ws->SendText(std::move(message), [slots, gen](bool ok) {
        if (!ok) Record(*slots, gen, [](SharedSlots& s) { s.RestMessages.emplace_back(); });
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
