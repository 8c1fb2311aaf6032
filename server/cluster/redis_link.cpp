/*
 * Talks to one Redis server over three separate connections. Send puts commands in a bounded queue
 * that the writer thread sends in batches; Call runs one command on the caller's thread and waits
 * briefly; the subscriber thread listens on the channels and invokes the callbacks itself. Both
 * threads reconnect on their own, with growing pauses. Start launches them and Stop wakes and
 * joins them. Because the connections are separate, a Call made right after a Send may reach Redis
 * first.
 */
#include "server/cluster/redis_link.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <hiredis/hiredis.h>
#include <sys/socket.h>

namespace {
// Commands kept while Redis is away; older ones go first (the relay resynchronises what it missed).
constexpr size_t kMaxQueued = 100000;

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Deep copy, so the hiredis reply can be freed right after. Nil and other types not listed keep
// the default Type, and a null pointer gives the same empty reply.
RedisReply Copy(const redisReply* r) {
    RedisReply out;
    if (!r) return out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER: out.Type = RedisReply::Kind::Integer; out.Integer = r->integer; break;
        case REDIS_REPLY_STRING: out.Type = RedisReply::Kind::String; out.Str.assign(r->str, r->len); break;
        case REDIS_REPLY_STATUS: out.Type = RedisReply::Kind::Status; out.Str.assign(r->str, r->len); break;
        case REDIS_REPLY_ERROR: out.Type = RedisReply::Kind::Error; out.Str.assign(r->str, r->len); break;
        case REDIS_REPLY_ARRAY:
            out.Type = RedisReply::Kind::Array;
            for (size_t i = 0; i < r->elements; ++i) out.Elements.push_back(Copy(r->element[i]));
            break;
        default: break;
    }
    return out;
}

// A command's words as hiredis takes them (binary-safe: lengths, not terminators).
struct Words {
    // Holds pointers into argv, not copies, so argv must outlive it. hiredis formats the command
    // into its own buffer during the call, so a local Words is enough.
    explicit Words(const std::vector<std::string>& argv) {
        for (const std::string& a : argv) {
            Ptrs.push_back(a.data());
            Lens.push_back(a.size());
        }
    }
    int Count() const { return static_cast<int>(Ptrs.size()); }
    std::vector<const char*> Ptrs;
    std::vector<size_t> Lens;
};

void* CommandArgv(redisContext* c, const std::vector<std::string>& argv) {
    Words w(argv);
    return redisCommandArgv(c, w.Count(), w.Ptrs.data(), w.Lens.data());
}

int AppendArgv(redisContext* c, const std::vector<std::string>& argv) {
    Words w(argv);
    return redisAppendCommandArgv(c, w.Count(), w.Ptrs.data(), w.Lens.data());
}
}  // namespace

std::optional<RedisLink::Address> RedisLink::Parse(const std::string& url, std::string* error) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) {
        if (error) *error = "a Redis address is redis://HOST:PORT, not " + url;
        return std::nullopt;
    }
    std::string rest = url.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    Address a;
    const size_t colon = rest.rfind(':');
    a.Host = colon == std::string::npos ? rest : rest.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        char* end = nullptr;
        const long p = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || p <= 0 || p > 65535) {
            if (error) *error = "bad port in " + url;
            return std::nullopt;
        }
        a.Port = static_cast<int>(p);
    }
    if (a.Host.empty() || a.Host.find_first_of("/@?") != std::string::npos) {
        if (error) *error = "bad host in " + url;
        return std::nullopt;
    }
    return a;
}

RedisLink::RedisLink(Address address, std::vector<std::string> channels,
                     std::function<void(const std::string&, const std::string&)> onMessage,
                     std::function<void()> onSubscribed)
    : mAddress(std::move(address)),
      mChannels(std::move(channels)),
      mOnMessage(std::move(onMessage)),
      mOnSubscribed(std::move(onSubscribed)) {}

RedisLink::~RedisLink() {
    Stop();
    if (mCall) redisFree(mCall);
}

// The timeout covers connecting only; callers set one for replies if they want it. 1500 ms splits
// into 1 s and 500000 us. A failed context is freed here, a good one belongs to the caller.
redisContext* RedisLink::Connect(int timeoutMs, std::string* error) const {
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    redisContext* c = redisConnectWithTimeout(mAddress.Host.c_str(), mAddress.Port, tv);
    if (!c || c->err) {
        if (error) *error = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        return nullptr;
    }
    return c;
}

bool RedisLink::Check(std::string* error) {
    redisContext* c = Connect(1000, error);
    if (!c) return false;
    timeval tv{1, 0};
    redisSetTimeout(c, tv);
    auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
    const bool ok = r && r->type == REDIS_REPLY_STATUS;
    if (!ok && error) *error = r ? std::string(r->str ? r->str : "no answer") : std::string(c->errstr);
    if (r) freeReplyObject(r);
    redisFree(c);
    return ok;
}

void RedisLink::Start() {
    mStop = false;
    mWriter = std::thread([this] { WriterLoop(); });
    mSubscriber = std::thread([this] { SubscriberLoop(); });
}

// Only the first call acts, so the destructor may call it again. Joining means it must not run on
// either thread, hence not from a callback.
void RedisLink::Stop() {
    if (mStop.exchange(true)) return;
    mQueueWake.notify_all();
    {
        // SubscriberLoop clears mSub under this lock before it frees the context, so the
        // descriptor is still open here; shutdown ends its blocking read.
        std::lock_guard lock(mSubMutex);
        if (mSub) ::shutdown(mSub->fd, SHUT_RDWR);
    }
    if (mWriter.joinable()) mWriter.join();
    if (mSubscriber.joinable()) mSubscriber.join();
}

void RedisLink::Send(std::vector<std::string> argv) {
    {
        std::lock_guard lock(mQueueMutex);
        // A Redis that is gone for long must not eat the node's memory.
        if (mQueue.size() >= kMaxQueued) mQueue.pop_front();
        mQueue.push_back(std::move(argv));
    }
    mQueueWake.notify_one();
}

// After a failure, calls return nullopt at once for a second, so a caller does not pay the
// timeouts (200 ms to connect, 300 ms for a reply) each time.
std::optional<RedisReply> RedisLink::Call(const std::vector<std::string>& argv) {
    std::lock_guard lock(mCallMutex);
    if (!mCall) {
        if (Seconds() < mCallRetryAt) return std::nullopt;
        mCall = Connect(200, nullptr);
        if (!mCall) {
            mCallRetryAt = Seconds() + 1.0;
            return std::nullopt;
        }
        timeval tv{0, 300000};
        redisSetTimeout(mCall, tv);
    }
    auto* r = static_cast<redisReply*>(CommandArgv(mCall, argv));
    if (!r) {
        // The connection is dropped even after a mere timeout: a late reply would otherwise be
        // taken for the answer to the next command.
        redisFree(mCall);
        mCall = nullptr;
        mCallRetryAt = Seconds() + 1.0;
        return std::nullopt;
    }
    RedisReply out = Copy(r);
    freeReplyObject(r);
    return out;
}

void RedisLink::Log(const std::string& what, bool* reported, bool up) {
    // Logs only changes: with *reported false, "up" is silent and the first loss is printed;
    // further losses stay silent until the line is back.
    if (up == !*reported) return;
    *reported = !up;
    std::fprintf(stderr, "pavoro-server: redis %s:%d %s\n", mAddress.Host.c_str(), mAddress.Port, what.c_str());
}

void RedisLink::WriterLoop() {
    redisContext* c = nullptr;
    double pause = 0.1;
    bool lost = false;
    while (!mStop) {
        std::deque<std::vector<std::string>> batch;
        {
            std::unique_lock lock(mQueueMutex);
            // The wait ends after 500 ms even with nothing queued, so a lost line is restored
            // while idle.
            mQueueWake.wait_for(lock, std::chrono::milliseconds(500), [this] { return mStop || !mQueue.empty(); });
            if (mStop) break;
            batch.swap(mQueue);
        }
        if (!c) {
            std::string error;
            c = Connect(500, &error);
            if (!c) {
                Log("lost (" + error + "), retrying", &lost, false);
                // Kept for when the line is back (Send bounds the queue).
                {
                    std::lock_guard lock(mQueueMutex);
                    // Older commands go first: a held batch A, B and a newer C become A, B, C, so
                    // Redis sees them in the order of Send.
                    batch.insert(batch.end(), mQueue.begin(), mQueue.end());
                    mQueue.swap(batch);
                    while (mQueue.size() > kMaxQueued) mQueue.pop_front();
                }
                for (double slept = 0; slept < pause && !mStop; slept += 0.05)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Pauses run 0.1, 0.2, 0.4, 0.8, 1.6 and then 2 seconds, slept in slices of 50 ms
                // so that Stop is noticed soon.
                pause = std::min(pause * 2, 2.0);
                continue;
            }
            timeval tv{2, 0};
            redisSetTimeout(c, tv);
            pause = 0.1;
            Log("connected", &lost, true);
        }
        if (batch.empty()) continue;
        // Appending only fills the output buffer; the first redisGetReply writes it out. One reply
        // is read per command, and error replies are freed unread, since only a broken line counts
        // as failed.
        for (const auto& argv : batch) AppendArgv(c, argv);
        bool failed = false;
        for (size_t i = 0; i < batch.size() && !failed; ++i) {
            void* reply = nullptr;
            if (redisGetReply(c, &reply) != REDIS_OK) failed = true;
            if (reply) freeReplyObject(reply);
        }
        if (failed) {
            Log(std::string("lost (") + c->errstr + "), retrying", &lost, false);
            redisFree(c);
            c = nullptr;
        }
    }
    if (c) redisFree(c);
}

void RedisLink::SubscriberLoop() {
    double pause = 0.1;
    bool lost = false;
    while (!mStop) {
        std::string error;
        redisContext* c = Connect(500, &error);
        if (!c) {
            mUp = false;
            Log("lost (" + error + "), retrying", &lost, false);
            for (double slept = 0; slept < pause && !mStop; slept += 0.05)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pause = std::min(pause * 2, 2.0);
            continue;
        }
        {
            std::lock_guard lock(mSubMutex);
            mSub = c;
        }
        std::vector<std::string> argv{"SUBSCRIBE"};
        argv.insert(argv.end(), mChannels.begin(), mChannels.end());
        AppendArgv(c, argv);
        size_t confirmed = 0;
        for (;;) {
            void* raw = nullptr;
            // Stop sets mStop before it looks for mSub, so either it finds the context and shuts
            // it down or this test sees the flag before the read blocks.
            if (mStop || redisGetReply(c, &raw) != REDIS_OK) break;
            auto* r = static_cast<redisReply*>(raw);
            if (r && r->type == REDIS_REPLY_ARRAY && r->elements == 3 && r->element[0]->type == REDIS_REPLY_STRING) {
                const std::string kind(r->element[0]->str, r->element[0]->len);
                if (kind == "message" && r->element[1]->type == REDIS_REPLY_STRING &&
                    r->element[2]->type == REDIS_REPLY_STRING) {
                    mOnMessage(std::string(r->element[1]->str, r->element[1]->len),
                               std::string(r->element[2]->str, r->element[2]->len));
                } else if (kind == "subscribe" && ++confirmed == mChannels.size()) {
                    // Reached once all channels are confirmed, with two channels at the second
                    // confirmation, and again after a reconnect; earlier, messages on an
                    // unconfirmed channel could still be missed.
                    pause = 0.1;
                    mUp = true;
                    Log("subscribed", &lost, true);
                    mOnSubscribed();
                }
            }
            if (r) freeReplyObject(r);
        }
        mUp = false;
        if (!mStop) Log(std::string("lost (") + (c->errstr[0] ? c->errstr : "closed") + "), retrying", &lost, false);
        {
            std::lock_guard lock(mSubMutex);
            mSub = nullptr;
        }
        redisFree(c);
    }
}
