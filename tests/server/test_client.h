#pragma once
// A WebSocket client for the server's loopback tests: reads on its own io thread into a queue,
// so a test can wait for a given message with a deadline.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ReceivedMessage {
    bool Text = false;
    std::vector<uint8_t> Bytes;
    uint8_t Cat() const { return Bytes.size() > 0 ? Bytes[0] : 0; }
    uint8_t Flag() const { return Bytes.size() > 1 ? Bytes[1] : 0; }
    std::string Str() const { return std::string(Bytes.begin(), Bytes.end()); }
};

// How a client connects: from which loopback address, with how small a receive buffer, and
// whether it reads at all (a client that never reads lets the server's replies pile up).
struct TestClientOptions {
    std::string From;
    int ReceiveBuffer = 0;
    bool Read = true;
};

class TestClient {
public:
    explicit TestClient(uint16_t port, const TestClientOptions& options = {});
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool Connected() const;
    void Send(std::vector<uint8_t> frame);
    void SendText(std::string text);
    // The first queued binary message with this header (others stay queued), waiting up to `wait`.
    std::optional<std::vector<uint8_t>> Expect(uint8_t cat, uint8_t flag,
                                               std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Sends a query and returns the next text message.
    std::optional<std::string> Query(const std::string& q, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // A round trip: everything the server sent this client before answering is queued afterwards.
    bool Sync();
    // Queued binary messages with this header, not removed.
    size_t Count(uint8_t cat, uint8_t flag);
    // Queued text messages, not removed.
    size_t CountTexts();
    void Clear();
    // True once the server has closed the connection (waits up to `wait`).
    bool WaitClosed(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Drops the TCP connection without a close handshake.
    void Drop();
    // A WebSocket ping, and the pongs received so far.
    void Ping();
    size_t Pongs();
    // Bytes straight onto the TCP connection, outside any frame.
    void SendRaw(std::vector<uint8_t> bytes);
    // Starts reading, for a client made with Read = false.
    void StartReading();
    // The reason the server gave in its close frame ("" when none came).
    std::string CloseReason();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};
