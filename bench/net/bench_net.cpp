// Cost of one inbound frame through the endpoint, and of building and encrypting a sign-in.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "net/aes.h"
#include "net/websocket.h"
#include "protocol/auth_sender.h"
#include "protocol/handlers/handler_table.h"

namespace {

// Accepts every send at once and forgets it.
class NullWebSocket : public IWebSocketClient {
public:
    // Opens no socket. It stores the callbacks, and the benches play the network by calling them
    // through Ev.
    void Connect(const std::string&, const std::string&, Events events) override { Ev = std::move(events); }
    // The completion runs inside the call, before SendBinary returns, so no send is left pending.
    // DoNotOptimize keeps the bytes from being optimised away.
    void SendBinary(std::vector<uint8_t> bytes, Completion done) override {
        benchmark::DoNotOptimize(bytes.data());
        if (done) done(true);
    }
    void SendText(std::string, Completion done) override {
        if (done) done(true);
    }
    void Ping() override {}
    bool IsAlive() const override { return true; }
    void Close() override {}
    Events Ev;
};

// A turn message as a handler reads it.
class TurnReader : public Kesto::HandlerOf<3, 3> {
public:
    void OnMessage(Kesto::RawBytes& b) override {
        int32_t sum = b.GetInt();
        for (int i = 0; i < 5; ++i) sum += b.GetByte();
        sum += b.GetInt() + b.GetInt();
        benchmark::DoNotOptimize(sum);
    }
};

// A Rig must stay where it was built, because the client factory captures this. The endpoint is
// handed the client; the client member is a plain pointer that owns nothing.
struct Rig {
    Rig() {
        endpoint.IsDebug = false;
        endpoint.SetClientFactory([this] {
            auto c = std::make_unique<NullWebSocket>();
            client = c.get();
            return c;
        });
        // A stock handler with TurnReader's key is erased before TurnReader is added, so that key
        // has a single handler.
        endpoint.SetHandlerSource([] {
            auto all = CreateAllHandlers();
            std::erase_if(all, [](const auto& h) { return h->Header().Key() == TurnReader::Attr.Key(); });
            all.push_back(std::make_unique<TurnReader>());
            return all;
        });
        endpoint.EncriptKey = "Tk8$vQ3pWn+5rJ?x";
        endpoint.DevServer = {Kesto::WebsocketProtocol::WS, "127.0.0.1", 1, "/"};
        // Start has to have run the factory and Connect by the time it returns, since the next
        // line reaches through client to the stored OnOpen. The Update then runs before timing
        // begins.
        endpoint.Start();
        client->Ev.OnOpen();
        endpoint.Update();
    }
    Kesto::Websocket endpoint;
    NullWebSocket* client = nullptr;
};

const std::vector<uint8_t> TurnFrame = {3, 3, 0, 0, 1, 0, 0, 0, 1, 2, 4, 2, 0, 0xB0, 0x04, 0, 0, 0xA0, 0x04, 0, 0};

void BM_DispatchOneFrame(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.endpoint.Dispatch(TurnFrame);
}
BENCHMARK(BM_DispatchOneFrame);

// The whole per-frame step: the client thread's record, then one Update that takes and dispatches it.
void BM_RecordAndDeliverOneFrame(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        // Each pass hands over a fresh copy and leaves TurnFrame intact; making the copy is part
        // of the measured time.
        rig.client->Ev.OnBinary(std::vector<uint8_t>(TurnFrame));
        rig.endpoint.Update();
    }
}
BENCHMARK(BM_RecordAndDeliverOneFrame);

void BM_BuildAndEncryptGuestSignIn(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) AuthSender::SendSignIn("3f2b8c1e-device-identifier", "Player12345", "VN");
}
BENCHMARK(BM_BuildAndEncryptGuestSignIn);

void BM_Aes128CbcEncrypt28Bytes(benchmark::State& state) {
    std::vector<uint8_t> plain(28, 7);
    // The cipher is made once outside the loop, so the figure leaves GetCipher out. The 28 bytes
    // fill one 16-byte AES block and 12 bytes of a second.
    Kesto::AES::Cipher cipher = Kesto::AES::GetCipher("Tk8$vQ3pWn+5rJ?x");
    for (auto _ : state) benchmark::DoNotOptimize(Kesto::AES::Encrypt(plain, cipher));
}
BENCHMARK(BM_Aes128CbcEncrypt28Bytes);

}  // namespace
