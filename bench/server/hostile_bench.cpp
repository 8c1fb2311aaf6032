// Hostile clients against the local server, each case bounded in time:
//  - password guessing: 50 connections guess one account's password from another address,
//    reconnecting after each batch, while a player signs in to their own account: seconds to
//    the answer of the correct sign-in, and the guesses answered per second;
//  - clients that ask for large replies and never read them: growth of the resident memory;
//  - a ping flood from 20 connections: pongs answered per second, and the turn latency at a
//    table meanwhile;
//  - a storm of 20 connections from one address that ping and reconnect as soon as they are
//    closed: the turn latency at another table, with the per-address rations and without.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "rules/move_gen.h"
#include "server/store/sqlite_storage.h"
#include "server/ws/ws_server.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

using namespace proto;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy. The index is size * p / 100, limited to the last element: of 8 values, 50
// picks the fifth smallest and 100 the largest. An empty list gives 0.
double Percentile(std::vector<double> v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// Resident memory of this process (server and clients), in megabytes.
double RssMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // The second field of statm counts resident pages, taken here as 4096 bytes each: 2560 pages
    // give about 10.49 MB. If the file cannot be read the result is 0.
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / 1e6;
}

// A server on loopback for the length of one case, with production settings but the key.
struct Served {
    SqliteStorage storage;
    std::unique_ptr<WsServer> server;
    std::thread io;
    std::atomic<pid_t> ioThread{0};  // the server's thread, for its CPU time
    uint16_t port = 0;
    explicit Served(ServerSettings settings = {}) {
        settings.EncryptKey = proto::kKey;
        settings.BotWaitSeconds = 0;
        if (!storage.Open(":memory:")) return;
        server = std::make_unique<WsServer>(settings, storage);
        std::string error;
        port = server->Listen(0, &error);
        if (port) io = std::thread([this] {
            ioThread = static_cast<pid_t>(syscall(SYS_gettid));
            server->Run();
        });
        while (port && ioThread == 0) std::this_thread::yield();
    }
    ~Served() {
        if (!io.joinable()) return;
        server->Stop();
        io.join();
    }
};

// 0xFF stands for no answer within the wait, so callers can tell silence from a refusal.
uint8_t Result(TestClient& c, std::chrono::milliseconds wait = std::chrono::seconds(60)) {
    auto f = c.Expect(C::CategoryAuth, C::FlagAuthSignIn, wait);
    return f ? ReadSignIn(*f).Result : 0xFF;
}

void BM_CorrectSignInDuringGuessing(benchmark::State& state) {
    constexpr int kGuessers = 50;
    constexpr int kBatch = 5;  // what one connection is allowed before its own ration bites
    for (auto _ : state) {
        Served s;
        if (!s.port) return state.SkipWithError("server");
        for (const char* account : {"victim1", "player1"}) {
            TestClient c(s.port);
            c.Send(CreateAccount(std::string("dev-") + account, account, "secret1"));
            // Waits for the reply, so both accounts have been dealt with before the guessing
            // starts.
            c.Expect(C::CategoryAuth, C::FlagAuthCreateAccount, std::chrono::seconds(10));
        }
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::vector<std::thread> guessers;
        for (int g = 0; g < kGuessers; ++g)
            guessers.emplace_back([&, g] {
                TestClientOptions from;
                // Another loopback address, so the guesses and the player's own sign-ins reach the
                // server from different sources.
                from.From = "127.0.0.2";
                for (int round = 0; !stop; ++round) {
                    TestClient c(s.port, from);
                    for (int i = 0; i < kBatch && !stop; ++i) {
                        // The number keeps guesses apart between threads, rounds and tries: thread
                        // 3, round 2, try 1 sends "guess300011".
                        c.Send(SignInAccount("victim1", "guess" + std::to_string(g * 100000 + round * kBatch + i)));
                        // After five seconds of silence the connection is dropped and a new one
                        // made; only guesses that got an answer are counted.
                        if (Result(c, std::chrono::seconds(5)) == 0xFF) break;
                        ++answered;
                    }
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the attack under way
        std::vector<double> signIns;
        auto attackStart = Clock::now();
        for (int i = 0; i < 8; ++i) {
            TestClient c(s.port);
            auto t0 = Clock::now();
            c.Send(SignInAccount("player1", "secret1"));
            const uint8_t r = Result(c);
            // A refused or unanswered sign-in is entered as 999 seconds, so it stands out in the
            // maximum instead of passing for a quick answer.
            signIns.push_back(r == 0 ? Ms(Clock::now() - t0) / 1000.0 : 999);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        // The 2 added is the lead time slept before attackStart, since guesses answered in that
        // time are in the count too.
        const double seconds = std::chrono::duration<double>(Clock::now() - attackStart).count() + 2;
        stop = true;
        for (auto& t : guessers) t.join();
        state.counters["signin_median_s"] = Percentile(signIns, 50);
        state.counters["signin_max_s"] = Percentile(signIns, 100);
        state.counters["guesses_answered_per_s"] = answered / seconds;
    }
}
BENCHMARK(BM_CorrectSignInDuringGuessing)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ClientsThatNeverRead(benchmark::State& state) {
    constexpr int kHogs = 20;
    constexpr auto kFor = std::chrono::seconds(40);
    for (auto _ : state) {
        Served s;
        if (!s.port) return state.SkipWithError("server");
        // A ranking of a hundred players with long names: about 11 kB a reply.
        for (int i = 0; i < 100; ++i) {
            // Each player signs in, waits for the answer and disconnects as the client leaves
            // scope, so these connections are not held open during the flood.
            TestClient c(s.port);
            c.Send(SignInGuest("dev-rank" + std::to_string(i), "A player with a long name " + std::to_string(1000 + i)));
            Result(c);
        }
        // Taken after the ranking is filled, so the players' own records are not counted as
        // growth.
        const double before = RssMb();
        double peak = before;
        {
            TestClientOptions deaf;
            // With reading off and a small receive buffer, the client's side can hold little, so
            // replies back up towards the server.
            deaf.Read = false;
            deaf.ReceiveBuffer = 4096;
            std::vector<std::unique_ptr<TestClient>> hogs;
            for (int i = 0; i < kHogs; ++i) {
                hogs.push_back(std::make_unique<TestClient>(s.port, deaf));
                // No answer is awaited here, because these clients do not read.
                hogs.back()->Send(SignInGuest("dev-hog" + std::to_string(i), "Hog" + std::to_string(1000 + i)));
            }
            // At the rate the flood allowance lets through.
            const auto end = Clock::now() + kFor;
            while (Clock::now() < end) {
                // One request per client every 50 ms is at most 20 a second, or 800 in 40 seconds.
                // At about 11 kB a reply, twenty clients could ask for some 176 MB.
                for (auto& h : hogs) h->SendText("Ranking?board=pro&type=0");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                peak = std::max(peak, RssMb());
            }
            // Measured while the clients are still connected. They are destroyed at the end of
            // this block, and the figure after closing is taken a second later.
            state.counters["rss_end_of_flood_mb"] = RssMb() - before;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["rss_growth_peak_mb"] = peak - before;
        state.counters["rss_after_close_mb"] = RssMb() - before;
    }
}
BENCHMARK(BM_ClientsThatNeverRead)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two guests at a running table (from 127.0.0.1), moves played at random until a mate or the
// plies asked for: the time from each move sent to its echo.
struct TimedTable {
    TestClient a, b;
    TestClient* red = nullptr;
    TestClient* blue = nullptr;
    explicit TimedTable(uint16_t port, const TestClientOptions& from = {}) : a(port, from), b(port, from) {
        a.Send(SignInGuest("dev-pa", "Alice"));
        b.Send(SignInGuest("dev-pb", "Bobby"));
        Result(a);
        Result(b);
        a.Send(Match(0));
        a.Expect(C::CategoryGame, C::FlagGameMatch);
        b.Send(Match(0));
        a.Expect(C::CategoryGame, C::FlagGameMatch);
        b.Expect(C::CategoryGame, C::FlagGameMatch);
        a.Send(Ready());
        b.Send(Ready());
        auto start = a.Expect(C::CategoryGame, C::FlagGameMatch);
        b.Expect(C::CategoryGame, C::FlagGameMatch);
        if (!start) return;
        MatchStart m = ReadMatchStart(*start);
        const bool aRed = m.Seats[0] && m.Seats[0]->Color == 1 ? m.Seats[0]->Name == "Alice"
                                                                : m.Seats[1] && m.Seats[1]->Name == "Alice";
        red = aRed ? &a : &b;
        blue = aRed ? &b : &a;
    }
    std::vector<double> Play(int plies = 120) {
        std::vector<double> latencies;
        Position pos = StartPosition(false, false);
        PieceColor side = PieceColor::Red;
        size_t seed = 7;
        for (int ply = 0; ply < plies; ++ply) {
            auto legal = LegalMoves(pos, side);
            if (legal.empty()) break;
            seed = seed * 31 + 17;
            const int32_t move = legal[seed % legal.size()];
            TestClient* mover = side == PieceColor::Red ? red : blue;
            TestClient* other = side == PieceColor::Red ? blue : red;
            auto t0 = Clock::now();
            mover->Send(Turn(move));
            auto echo = mover->Expect(C::CategoryGame, C::FlagGameTurn);
            if (!echo) break;
            latencies.push_back(Ms(Clock::now() - t0));
            other->Expect(C::CategoryGame, C::FlagGameTurn);
            ApplyMove(pos, move);
            side = Opposite(side);
            if (ReadTurn(*echo).Mate == 1) break;
        }
        return latencies;
    }
};

void BM_TurnLatencyDuringPingFlood(benchmark::State& state) {
    const bool flood = state.range(0) != 0;
    constexpr int kFlooders = 20;
    for (auto _ : state) {
        Served s;
        if (!s.port) return state.SkipWithError("server");
        TimedTable table(s.port);
        if (!table.red) return state.SkipWithError("no game");

        std::atomic<bool> stop{false};
        std::atomic<int> closed{0};
        std::atomic<size_t> pongs{0};
        std::vector<std::thread> flooders;
        for (int f = 0; flood && f < kFlooders; ++f)
            flooders.emplace_back([&] {
                TestClient c(s.port);
                while (!stop && !c.WaitClosed(std::chrono::milliseconds(0))) {
                    for (int i = 0; i < 200; ++i) c.Ping();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (c.WaitClosed(std::chrono::milliseconds(0))) ++closed;
                pongs += c.Pongs();
            });
        const auto begin = Clock::now();
        const std::vector<double> latencies = table.Play();
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        stop = true;
        for (auto& t : flooders) t.join();
        state.counters["pongs_per_s"] = static_cast<double>(pongs) / seconds;
        state.counters["turns"] = static_cast<double>(latencies.size());
        state.counters["p50_turn_ms"] = Percentile(latencies, 50);
        state.counters["p99_turn_ms"] = Percentile(latencies, 99);
        state.counters["flooders_closed"] = closed.load();
    }
}
// Argument: 1 = with the flood, 0 = without.
BENCHMARK(BM_TurnLatencyDuringPingFlood)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// CPU seconds a thread of this process has used (user and system).
double ThreadCpuSeconds(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One hostile connection on a bare socket, cheap on this side: from `from`, the WebSocket
// upgrade, then masked pings as fast as the socket takes them until the server ends it.
// Returns whether the server took the connection at all.
bool StormOnce(uint16_t port, const char* from, const std::atomic<bool>& stop) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    bool served = false;
    const std::string upgrade =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    char buf[4096];
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0 &&
        send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(upgrade.size())) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        served = n > 12 && std::string(buf, 12).find("101") != std::string::npos;
        // A masked ping with no payload, 200 at a time.
        std::string pings;
        for (int i = 0; i < 200; ++i) pings += std::string("\x89\x80\x01\x02\x03\x04", 6);
        while (served && !stop) {
            if (send(fd, pings.data(), pings.size(), MSG_NOSIGNAL) <= 0) break;
            const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
        }
    }
    close(fd);
    return served;
}

// 20 connections from one address (127.0.0.3) that ping as fast as they can and connect again
// as soon as they are closed, while two players from another address play: the turn latency at
// their table, and the CPU the server's thread spent meanwhile. Argument: 0 = no per-address
// rations, 1 = the rations as shipped, 2 = the same with the two players behind the storm's own
// address (connected before it began, as players sharing a school's address would be).
void BM_TurnLatencyDuringReconnectStorm(benchmark::State& state) {
    const bool rationed = state.range(0) != 0;
    const bool shared = state.range(0) == 2;
    constexpr int kStormers = 20;
    for (auto _ : state) {
        ServerSettings settings;
        if (!rationed) {
            settings.ConnectBurst = 0;
            settings.SignInBurst = 0;
            settings.MaxConnectionsPerAddress = 0;
        }
        Served s(settings);
        if (!s.port) return state.SkipWithError("server");
        TestClientOptions players;
        if (shared) players.From = "127.0.0.3";
        TimedTable table(s.port, players);
        if (!table.red) return state.SkipWithError("no game");

        std::atomic<bool> stop{false};
        std::atomic<size_t> connects{0}, served{0};
        std::vector<std::thread> stormers;
        for (int f = 0; f < kStormers; ++f)
            stormers.emplace_back([&] {
                while (!stop) {
                    ++connects;
                    if (StormOnce(s.port, "127.0.0.3", stop)) ++served;
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the storm under way
        const double cpu0 = ThreadCpuSeconds(s.ioThread);
        const auto begin = Clock::now();
        const std::vector<double> latencies = table.Play(290);  // short of the move limit
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        const double cpu = ThreadCpuSeconds(s.ioThread) - cpu0;
        stop = true;
        for (auto& t : stormers) t.join();
        state.counters["connects_per_s"] = static_cast<double>(connects) / (seconds + 1);
        state.counters["served_per_s"] = static_cast<double>(served) / (seconds + 1);
        state.counters["server_cpu_pct"] = 100 * cpu / seconds;
        state.counters["turns"] = static_cast<double>(latencies.size());
        state.counters["p50_turn_ms"] = Percentile(latencies, 50);
        state.counters["p99_turn_ms"] = Percentile(latencies, 99);
    }
}
BENCHMARK(BM_TurnLatencyDuringReconnectStorm)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
