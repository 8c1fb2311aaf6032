// Tables of two humans at a move every 100 ms each, on real pavoro-server processes: one node
// alone (its SQLite file), one node on PostgreSQL, and 1 and 3 nodes of a cluster (PostgreSQL and
// Redis) with the two players of a table on different nodes. For each setup, growing numbers of
// tables are played for a while and the 99th percentile of a move's round trip (sent to echoed)
// is measured; a setup holds N tables when that stays at 10 ms or less. Across nodes it also
// measures how long a move takes to reach the opponent on another node (the relay) against the
// same on the table's own node.
//   bench_cluster [SECONDS_PER_STEP] [TABLES,TABLES,...]
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rules/move_gen.h"
#include "tests/server/cluster/cluster_fixture.h"
#include "tests/server/proto.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace proto;
using namespace cluster_test;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
    std::vector<double> Echo;      // mover: send to its own echo
    std::vector<double> Opponent;  // send to the opponent's receipt, same node as the table
    std::vector<double> Relayed;   // the same with the opponent on another node
    size_t Failed = 0;
};

double Pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

struct Table;

// One client: a WebSocket on the shared io_context, frames in order, handlers by header.
struct Client : std::enable_shared_from_this<Client> {
    Client(asio::io_context& io) : Ws(io), Timer(io) {}
    websocket::stream<beast::tcp_stream> Ws;
    asio::steady_timer Timer;
    beast::flat_buffer Buffer;
    std::deque<std::vector<uint8_t>> Out;
    bool Writing = false;
    bool Open = false;
    int32_t Id = 0;
    int Node = 0;
    std::function<void(const std::vector<uint8_t>&)> OnFrame;

    void Connect(uint16_t port, std::function<void(bool)> done) {
        auto self = shared_from_this();
        tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
        beast::get_lowest_layer(Ws).async_connect(ep, [self, done](beast::error_code ec) {
            if (ec) return done(false);
            beast::get_lowest_layer(self->Ws).socket().set_option(tcp::no_delay(true));
            self->Ws.binary(true);
            self->Ws.async_handshake("127.0.0.1", "/", [self, done](beast::error_code ec2) {
                self->Open = !ec2;
                if (!ec2) self->Read();
                done(!ec2);
            });
        });
    }
    void Read() {
        auto self = shared_from_this();
        Ws.async_read(Buffer, [self](beast::error_code ec, size_t) {
            if (ec) {
                self->Open = false;
                return;
            }
            auto d = self->Buffer.cdata();
            const auto* p = static_cast<const uint8_t*>(d.data());
            std::vector<uint8_t> frame(p, p + d.size());
            self->Buffer.consume(self->Buffer.size());
            if (!self->Ws.got_text() && self->OnFrame) self->OnFrame(frame);
            self->Read();
        });
    }
    void Send(std::vector<uint8_t> frame) {
        Out.push_back(std::move(frame));
        if (!Writing) Write();
    }
    void Write() {
        if (Out.empty() || !Open) {
            Writing = false;
            return;
        }
        Writing = true;
        auto self = shared_from_this();
        Ws.async_write(asio::buffer(Out.front()), [self](beast::error_code ec, size_t) {
            self->Out.pop_front();
            if (ec) self->Open = false;
            self->Write();
        });
    }
};

uint16_t Header(const std::vector<uint8_t>& f) { return f.size() >= 2 ? static_cast<uint16_t>(f[0] << 8 | f[1]) : 0; }
constexpr uint16_t Head(uint8_t c, uint8_t f) { return static_cast<uint16_t>(c << 8 | f); }

// A table's two players: they ready, play random legal moves 100 ms apart, and ready again after
// each game. Runs on the io thread only.
struct Table {
    std::shared_ptr<Client> A, B;
    Stats* Out = nullptr;
    bool Measuring = false;
    bool Stopping = false;
    std::mt19937 Rng;
    Position Pos;
    PieceColor Side = PieceColor::Red;
    Client* Red = nullptr;
    Client* Blue = nullptr;
    Clock::time_point SentAt;
    int32_t SentMove = 0;
    Client* SentBy = nullptr;
    bool EchoSeen = false, OpponentSeen = false;
    int OwnerNode = 0;
    int Plies = 0;

    void Start() {
        A->OnFrame = [this](const std::vector<uint8_t>& f) { Frame(*A, f); };
        B->OnFrame = [this](const std::vector<uint8_t>& f) { Frame(*B, f); };
        A->Send(Ready());
        B->Send(Ready());
    }
    Client* Mover() { return Side == PieceColor::Red ? Red : Blue; }
    void Frame(Client& c, const std::vector<uint8_t>& f) {
        const uint16_t h = Header(f);
        if (h == Head(C::CategoryGame, C::FlagGameMatch)) {
            MatchStart m = ReadMatchStart(f);
            if (&c != A.get() || !m.Seats[0] || !m.Seats[1] || !m.Seats[0]->Ready || !m.Seats[1]->Ready) return;
            const bool aRed = (m.Seats[0]->Id == A->Id) == (m.Seats[0]->Color == 1);
            Red = aRed ? A.get() : B.get();
            Blue = aRed ? B.get() : A.get();
            Pos = StartPosition(false, false);
            Side = PieceColor::Red;
            Plies = 0;
            ScheduleMove();
        } else if (h == Head(C::CategoryGame, C::FlagGameTurn)) {
            TurnMsg t = ReadTurn(f);
            if (t.Move != SentMove || !SentBy) return;
            const double ms = Ms(Clock::now() - SentAt);
            const bool mine = &c == SentBy;
            if (mine ? EchoSeen : OpponentSeen) return;
            (mine ? EchoSeen : OpponentSeen) = true;
            if (Measuring) {
                if (mine) Out->Echo.push_back(ms);
                else (c.Node == OwnerNode ? Out->Opponent : Out->Relayed).push_back(ms);
            }
            if (!mine) return;
            ApplyMove(Pos, t.Move);
            Side = Opposite(Side);
            ++Plies;
            if (t.Mate == 1 || Plies >= 250) return Again();
            ScheduleMove();
        } else if (h == Head(C::CategoryGame, C::FlagGameForceDraw) || h == Head(C::CategoryGame, C::FlagGameLose)) {
            if (&c == A.get()) Again();
        }
    }
    void Again() {
        if (Stopping) return;
        A->Send(Ready());
        B->Send(Ready());
    }
    void ScheduleMove() {
        Client* mover = Mover();
        mover->Timer.expires_after(std::chrono::milliseconds(100));
        mover->Timer.async_wait([this](beast::error_code ec) {
            if (ec || Stopping) return;
            auto legal = LegalMoves(Pos, Side);
            if (legal.empty()) return Again();
            SentMove = legal[Rng() % legal.size()];
            SentAt = Clock::now();
            SentBy = Mover();
            EchoSeen = OpponentSeen = false;
            SentBy->Send(Turn(SentMove));
        });
    }
};

// Runs `fn` on the io thread and waits for `done` (set by the io thread) up to `wait`.
bool RunUntil(asio::io_context& io, const std::function<bool()>& done, std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (!done()) {
        if (Clock::now() > until) return false;
        io.run_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Setup {
    const char* Name;
    int Nodes;
    bool Cluster;
    bool Postgres;
};

// Seats `count` tables (player A on node i % nodes, B on the next node when there are several)
// and plays them for `seconds`; the stats of the measured part.
Stats Play(asio::io_context& io, const std::vector<uint16_t>& ports, int count, double seconds, int serial) {
    Stats stats;
    std::vector<std::unique_ptr<Table>> tables;
    const int nodes = static_cast<int>(ports.size());
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<Table>();
        t->Out = &stats;
        t->Rng.seed(static_cast<uint32_t>(i * 7919 + serial));
        const int na = i % nodes, nb = (i + (nodes > 1 ? 1 : 0)) % nodes;
        t->A = std::make_shared<Client>(io);
        t->B = std::make_shared<Client>(io);
        t->A->Node = na;
        t->B->Node = nb;
        t->OwnerNode = na;
        int ready = 0;
        bool failed = false;
        auto connected = [&](bool ok) { ok ? ++ready : (failed = true, ++ready); };
        t->A->Connect(ports[na], connected);
        t->B->Connect(ports[nb], connected);
        if (!RunUntil(io, [&] { return ready == 2; }, std::chrono::seconds(5)) || failed) {
            ++stats.Failed;
            continue;
        }
        std::optional<SignInReply> ra, rb;
        std::optional<MatchStart> ma, mb;
        t->A->OnFrame = [&](const std::vector<uint8_t>& f) {
            if (Header(f) == Head(C::CategoryAuth, C::FlagAuthSignIn)) ra = ReadSignIn(f);
            if (Header(f) == Head(C::CategoryGame, C::FlagGameMatch)) ma = ReadMatchStart(f);
        };
        t->B->OnFrame = [&](const std::vector<uint8_t>& f) {
            if (Header(f) == Head(C::CategoryAuth, C::FlagAuthSignIn)) rb = ReadSignIn(f);
            if (Header(f) == Head(C::CategoryGame, C::FlagGameMatch)) mb = ReadMatchStart(f);
        };
        const std::string tag = std::to_string(serial) + "-" + std::to_string(i);
        t->A->Send(SignInGuest("bench-a-" + tag, "Bench" + std::to_string(1000 + i % 9000)));
        t->B->Send(SignInGuest("bench-b-" + tag, "Bench" + std::to_string(1000 + i % 9000)));
        if (!RunUntil(io, [&] { return ra && rb; }, std::chrono::seconds(10))) {
            ++stats.Failed;
            continue;
        }
        t->A->Id = ra->Id;
        t->B->Id = rb->Id;
        t->A->Send(Match(0));
        RunUntil(io, [&] { return ma.has_value(); }, std::chrono::seconds(5));
        // The waiting table is listed for the other nodes a moment after.
        bool seated = false;
        for (int tries = 0; tries < 50 && !seated; ++tries) {
            mb.reset();
            t->B->Send(Match(0));
            RunUntil(io, [&] { return mb.has_value(); }, std::chrono::seconds(5));
            seated = mb && mb->Seats[0] && mb->Seats[1];
            if (!seated) io.run_for(std::chrono::milliseconds(20));
        }
        if (!seated) {
            ++stats.Failed;
            continue;
        }
        tables.push_back(std::move(t));
    }
    for (auto& t : tables) t->Start();
    // A little play before measuring, so every table is in its stride.
    io.run_for(std::chrono::milliseconds(1500));
    for (auto& t : tables) t->Measuring = true;
    io.run_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    for (auto& t : tables) {
        t->Measuring = false;
        t->Stopping = true;
        t->A->Timer.cancel();
        t->B->Timer.cancel();
    }
    for (auto& t : tables) {
        beast::error_code ec;
        beast::get_lowest_layer(t->A->Ws).socket().close(ec);
        beast::get_lowest_layer(t->B->Ws).socket().close(ec);
    }
    io.run_for(std::chrono::milliseconds(300));
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::vector<int> steps = {100, 200, 400, 800};
    if (argc > 2) {
        steps.clear();
        std::stringstream ss(argv[2]);
        for (std::string part; std::getline(ss, part, ',');) steps.push_back(std::atoi(part.c_str()));
    }
    const Setup setups[] = {
        {"1 node, SQLite", 1, false, false},
        {"1 node, PostgreSQL", 1, false, true},
        {"1 node of a cluster", 1, true, true},
        {"3 nodes of a cluster", 3, true, true},
    };
    std::printf("%-24s %7s %9s %9s %9s %9s %7s\n", "setup", "tables", "echo p50", "echo p99", "relay p50",
                "relay p99", "failed");
    std::vector<int> held;
    std::vector<std::pair<double, double>> relay, local;
    int serial = 0;
    for (const Setup& s : setups) {
        int best = 0;
        double relay50 = 0, relay99 = 0, local50 = 0, local99 = 0;
        for (int tables : steps) {
            Cluster c(std::string("bench") + std::to_string(++serial));
            std::string error;
            if (s.Postgres && !c.StartStore(&error)) {
                std::fprintf(stderr, "no PostgreSQL: %s\n", error.c_str());
                return 1;
            }
            if (s.Cluster && !c.StartRedis()) {
                std::fprintf(stderr, "no Redis\n");
                return 1;
            }
            std::vector<uint16_t> ports;
            for (int n = 1; n <= s.Nodes; ++n) {
                std::vector<std::string> args{"--max-connections", "100000"};
                if (s.Cluster)
                    args.insert(args.end(), {"--cluster", "redis://127.0.0.1:" + std::to_string(c.RedisPort),
                                             "--node-id", std::to_string(n)});
                const uint16_t port = c.StartNode(n, args);
                if (!port) {
                    std::fprintf(stderr, "node %d did not start: %s\n", n, c.Node(n).LogText().c_str());
                    return 1;
                }
                ports.push_back(port);
            }
            if (s.Cluster && s.Nodes > 1 && !c.WaitMeshed(s.Nodes)) {
                std::fprintf(stderr, "the nodes did not hear each other\n");
                return 1;
            }
            asio::io_context io;
            Stats st = Play(io, ports, tables, seconds, serial);
            const double p99 = Pct(st.Echo, 0.99);
            std::printf("%-24s %7d %9.2f %9.2f %9.2f %9.2f %7zu\n", s.Name, tables, Pct(st.Echo, 0.5), p99,
                        Pct(st.Relayed, 0.5), Pct(st.Relayed, 0.99), st.Failed);
            std::fflush(stdout);
            if (st.Echo.empty() || p99 > 10.0 || st.Failed > 0) break;
            best = tables;
            if (!st.Relayed.empty()) {
                relay50 = Pct(st.Relayed, 0.5);
                relay99 = Pct(st.Relayed, 0.99);
                local50 = Pct(st.Opponent, 0.5);
                local99 = Pct(st.Opponent, 0.99);
            }
        }
        held.push_back(best);
        relay.emplace_back(relay50, relay99);
        local.emplace_back(local50, local99);
    }
    std::printf("\ntables held at p99 <= 10 ms (of the steps tried):\n");
    for (size_t i = 0; i < held.size(); ++i) std::printf("  %-24s %d\n", setups[i].Name, held[i]);
    if (held[0] > 0) std::printf("PostgreSQL / SQLite, one node: %.2f\n", static_cast<double>(held[1]) / held[0]);
    if (held[2] > 0) std::printf("3 nodes / 1 node of a cluster: %.2f\n", static_cast<double>(held[3]) / held[2]);
    std::printf("a move reaching the opponent, 3 nodes at the most tables held: same node p50 %.2f p99 %.2f ms, "
                "another node p50 %.2f p99 %.2f ms\n",
                local[3].first, local[3].second, relay[3].first, relay[3].second);
    return 0;
}
