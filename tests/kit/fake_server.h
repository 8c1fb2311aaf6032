#pragma once
// The game server as a scene test sees it: the client's real endpoint (every handler registered)
// on a fake connection that is open at once. Frames the test builds arrive through the endpoint's
// per-frame step as a server's would; frames the client sends are kept, decrypted, for the test
// to read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/frame_writer.h"
#include "net/raw_bytes.h"
#include "net/websocket.h"
#include "tests/kit/fake_web_socket.h"

namespace kit {

// The key text both sides pack encrypted payloads under in scene tests.
inline const std::string kTestKey = "0123456789abcdef";

// A frame the client sent, header and payload apart (the payload decrypted when it was sent
// encrypted).
struct SentFrame {
    uint8_t Category = 0, Flag = 0;
    bool Encrypted = false;
    std::vector<uint8_t> Payload;
    std::vector<uint8_t> Wire;  // as it went out
    // A reader over the payload (keep the SentFrame alive while reading).
    Kesto::RawBytes Reader() const {
        Kesto::RawBytes r;
        r.SetData(Payload);
        return r;
    }
};
// Splits a frame as sent: the four header bytes, then the payload, decrypted under `key` when the
// third byte says so. nullopt for a frame shorter than its header or a payload that does not
// decrypt.
std::optional<SentFrame> DecodeSentFrame(const std::vector<uint8_t>& wire, const std::string& key = kTestKey);

// A server frame in one expression: ServerFrame(C::CategoryGame, C::FlagGameTurn).Int(7).Bytes().
using ServerFrame = Kesto::FrameWriter;

class FakeServer {
public:
    // withHandlers false: an endpoint with no handlers (frames are only recorded as sent).
    explicit FakeServer(bool withHandlers = true);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Delivers one binary frame from the server: it is dispatched to its handler at once, through
    // the endpoint's per-frame step.
    void Receive(const std::vector<uint8_t>& frame);
    // Every binary frame the client has sent since the start (or the last ClearSent), in order;
    // a frame that did not decode is left out.
    std::vector<SentFrame> Sent() const;
    // The last sent frame of that category and flag.
    std::optional<SentFrame> LastSent(uint8_t category, uint8_t flag) const;
    void ClearSent();
    // The connection drops, as when the server goes away.
    void Disconnect();

    Kesto::Websocket& EndPoint() { return mEndPoint; }
    FakeWebSocketFactory& Connections() { return mFactory; }

private:
    FakeWebSocketFactory mFactory;
    Kesto::Websocket mEndPoint;
    size_t mSentFrom = 0;
};

}  // namespace kit
