/*
 * Runs the client's endpoint on a fake web socket so that a test can play the server. The
 * constructor sets the client factory, handlers and key before Start, then opens the connection
 * and runs one Update. Receive raises the socket's binary event and runs Update to have the frame
 * dispatched. Sent and LastSent decode outgoing frames from the factory's log, beginning at an
 * index that ClearSent moves to the end.
 */
#include "tests/kit/fake_server.h"

#include "net/aes.h"
#include "protocol/handlers/handler_table.h"

namespace kit {

std::optional<SentFrame> DecodeSentFrame(const std::vector<uint8_t>& wire, const std::string& key) {
    if (wire.size() < 4) return std::nullopt;
    SentFrame f;
    f.Category = wire[0];
    f.Flag = wire[1];
    f.Encrypted = wire[2] == 1;
    f.Wire = wire;
    std::vector<uint8_t> payload(wire.begin() + 4, wire.end());
    // An encrypted frame with no payload skips decryption and yields an empty payload, not
    // nullopt.
    if (f.Encrypted && !payload.empty()) {
        auto plain = Kesto::AES::Decrypt(payload, key);
        if (!plain) return std::nullopt;
        payload = std::move(*plain);
    }
    f.Payload = std::move(payload);
    return f;
}

FakeServer::FakeServer(bool withHandlers) {
    mEndPoint.SetClientFactory(mFactory.Make());
    if (withHandlers) mEndPoint.SetHandlerSource(CreateAllHandlers);
    mEndPoint.IsDebug = true;
    mEndPoint.DevServer = {Kesto::WebsocketProtocol::WS, "127.0.0.1", 1, "/"};
    mEndPoint.EncriptKey = kTestKey;
    mEndPoint.Start();
    // Has to follow Start: Latest is null until the endpoint has asked the factory for a client.
    mFactory.Latest->RaiseOpen();
    mEndPoint.Update();
}

FakeServer::~FakeServer() { mEndPoint.ConnectionCallback = nullptr; }

void FakeServer::Receive(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> copy = frame;
    mFactory.Latest->Ev.OnBinary(std::move(copy));
    mEndPoint.Update();
}

std::vector<SentFrame> FakeServer::Sent() const {
    std::vector<SentFrame> out;
    const auto& sent = mFactory.Log->Sent;
    for (size_t i = mSentFrom; i < sent.size(); ++i)
        if (sent[i].Binary)
            if (auto f = DecodeSentFrame(sent[i].Bytes)) out.push_back(std::move(*f));
    return out;
}

std::optional<SentFrame> FakeServer::LastSent(uint8_t category, uint8_t flag) const {
    std::vector<SentFrame> all = Sent();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->Category == category && it->Flag == flag) return std::move(*it);
    return std::nullopt;
}

void FakeServer::ClearSent() { mSentFrom = mFactory.Log->Sent.size(); }

void FakeServer::Disconnect() {
    mFactory.Latest->Close();
    mEndPoint.Update();
}

}  // namespace kit
