#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct redisContext;

// A Redis reply, copied out of hiredis.
struct RedisReply {
    enum class Kind { Nil, Integer, String, Array, Status, Error } Type = Kind::Nil;
    long long Integer = 0;
    std::string Str;
    std::vector<RedisReply> Elements;
};

// The node's line to Redis: a writer thread that sends queued commands in order (pipelined), a
// subscriber thread that hands every message of its channels to `onMessage`, and a short-timed
// call for the few answers the game thread must wait for. A lost connection is retried with a
// growing pause and logged; commands queued meanwhile wait for it (up to a bound), but messages
// published while a subscriber is away are gone: the relay's sequence numbers show the gap and
// the tables are resynchronised when the line is back.
class RedisLink {
public:
    struct Address {
        std::string Host;
        int Port = 6379;
    };
    // redis://HOST:PORT (HOST a name or an IPv4 address).
    static std::optional<Address> Parse(const std::string& url, std::string* error);

    // `onMessage(channel, payload)` and `onSubscribed()` (each time the subscription is up, the
    // first time and after every reconnect) run on the subscriber thread.
    RedisLink(Address address, std::vector<std::string> channels,
              std::function<void(const std::string&, const std::string&)> onMessage,
              std::function<void()> onSubscribed);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    // A PING with a short time-out, for a clear answer at start.
    bool Check(std::string* error);
    void Start();
    void Stop();

    // Any thread: sent in order by the writer thread.
    void Send(std::vector<std::string> argv);
    // Any thread, blocking for at most a few hundred milliseconds: the reply, or nullopt when
    // Redis is not there (then later calls fail fast until the next retry is due).
    std::optional<RedisReply> Call(const std::vector<std::string>& argv);
    bool Up() const { return mUp.load(); }

private:
    redisContext* Connect(int timeoutMs, std::string* error) const;
    void WriterLoop();
    void SubscriberLoop();
    void Log(const std::string& what, bool* reported, bool up);

    const Address mAddress;
    const std::vector<std::string> mChannels;
    std::function<void(const std::string&, const std::string&)> mOnMessage;
    std::function<void()> mOnSubscribed;

    std::mutex mQueueMutex;
    std::condition_variable mQueueWake;
    std::deque<std::vector<std::string>> mQueue;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mUp{false};
    std::thread mWriter;
    std::thread mSubscriber;
    std::mutex mSubMutex;
    redisContext* mSub = nullptr;  // guarded by mSubMutex (Stop breaks its blocking read)

    std::mutex mCallMutex;
    redisContext* mCall = nullptr;
    double mCallRetryAt = 0;
};
