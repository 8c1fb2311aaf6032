/*
 * Puts a paced load on game servers at the loopback address: pairs of WebSocket clients play
 * random legal moves at a fixed interval while latencies are recorded. RunPacedLoad gives each io
 * thread its own io_context and deals the tables out among them, so a table's state needs no
 * locks. A table signs in its two players, waits for its turn to be seated, then loops through
 * ready, moves and game end, driven by incoming frames and one move timer. The main thread steers
 * through atomic flags and posted calls, and merges the per-thread samples after joining the
 * threads.
 */
#include "bench/server/paced_load.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <thread>
#include <time.h>

#include "rules/move_gen.h"
#include "tests/server/proto.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// One WebSocket connection: one read always pending, one write in flight with a queue behind it.
class Player : public std::enable_shared_from_this<Player> {
public:
    // Instances must be owned by a shared_ptr, because the async operations call shared_from_this
    // to keep the connection alive until their handlers have run.
    Player(asio::io_context& io, std::function<void(std::vector<uint8_t>)> onMessage,
           std::function<void(const std::string&)> onError)
        : mWs(io), mOnMessage(std::move(onMessage)), mOnError(std::move(onError)) {}

    void Connect(uint16_t port, std::function<void()> onOpen) {
        auto self = shared_from_this();
        const tcp::endpoint to(asio::ip::make_address("127.0.0.1"), port);
        mWs.next_layer().async_connect(to, [self, port, onOpen](beast::error_code ec) {
            if (ec) return self->Fail("connect", ec);
            // Without this option Nagle's algorithm could hold back small frames and the delay
            // would show up as turn latency. The error code is not looked at, so a failure here
            // does not end the connection.
            self->mWs.next_layer().set_option(tcp::no_delay(true), ec);
            self->mWs.async_handshake("127.0.0.1:" + std::to_string(port), "/", [self, onOpen](beast::error_code ec2) {
                if (ec2) return self->Fail("handshake", ec2);
                // Must precede the first write, which onOpen may start, since a stream sends text
                // messages by default.
                self->mWs.binary(true);
                onOpen();
                self->Read();
            });
        });
    }
    // Call on the connection's io thread, as the queue has no lock. With a write in flight the
    // frame just waits in mOut, and the write handler picks it up.
    void Send(std::vector<uint8_t> frame) {
        mOut.push_back(std::move(frame));
        if (!mWriting) Write();
    }
    void Close() {
        // Set before the socket closes, so that the aborted read or write reaches Fail as an
        // expected end and is not reported. No WebSocket closing handshake takes place.
        mClosed = true;
        beast::error_code ec;
        mWs.next_layer().close(ec);
    }

private:
    // Reports at most one error per connection: when the read and the write both fail, the second
    // finds mClosed set.
    void Fail(const char* stage, beast::error_code ec) {
        if (!mClosed) mOnError(std::string(stage) + ": " + ec.message());
        mClosed = true;
    }
    void Read() {
        auto self = shared_from_this();
        mWs.async_read(mIn, [self](beast::error_code ec, size_t) {
            if (ec) return self->Fail("read", ec);
            const auto data = self->mIn.cdata();
            // The bytes are copied out because consume gives up the buffer's contents. Without the
            // consume, the next message would be appended after this one.
            std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data.data()),
                                       static_cast<const uint8_t*>(data.data()) + data.size());
            self->mIn.consume(self->mIn.size());
            if (self->mWs.got_binary()) self->mOnMessage(std::move(bytes));
            self->Read();
        });
    }
    // A Beast stream allows one outstanding write, hence mWriting. The buffer points into
    // mOut.front(), which has to stay in place until the handler pops it; push_back on a deque
    // does not move existing elements. After a failed write mWriting stays true, so later frames
    // queue up and are never sent.
    void Write() {
        mWriting = true;
        auto self = shared_from_this();
        mWs.async_write(asio::buffer(mOut.front()), [self](beast::error_code ec, size_t) {
            self->mOut.pop_front();
            if (ec) return self->Fail("write", ec);
            if (self->mOut.empty()) self->mWriting = false;
            else self->Write();
        });
    }

    websocket::stream<tcp::socket> mWs;
    beast::flat_buffer mIn;
    std::deque<std::vector<uint8_t>> mOut;
    bool mWriting = false;
    bool mClosed = false;
    std::function<void(std::vector<uint8_t>)> mOnMessage;
    std::function<void(const std::string&)> mOnError;
};

// What one io thread measured (touched on that thread only).
struct Samples {
    // Milliseconds from sending a move. Echo covers both players' moves and OwnerEcho those of
    // player 0. Opponent and Relayed time player 0's move reaching player 1, on the same port and
    // on different ports respectively.
    std::vector<double> Echo, OwnerEcho, Opponent, Relayed;
    int64_t Games = 0;
};

// State common to the main thread and the io threads. Options and SeatNext are set before the
// threads start and stay unchanged while they run, so they need no lock; the flags and counters
// are atomic.
struct Shared {
    PacedLoadOptions Options;
    std::atomic<bool> Measuring{false};
    std::atomic<bool> Stopping{false};
    std::atomic<int> Playing{0};
    std::atomic<int> Errors{0};
    std::mutex ErrorMutex;
    std::string FirstError;
    // Tables are seated one after another, so each pair meets at its own table.
    std::function<void(int)> SeatNext;
};

// Two players at one table, on one io thread; all of its state is touched only there.
class Table {
public:
    Table(int index, asio::io_context& io, Shared& shared, Samples& samples)
        : mIndex(index),
          mIo(io),
          mShared(shared),
          mSamples(samples),
          mTimer(io),
          mRetry(io),
          mRng(static_cast<uint32_t>(index) * 7919u + 1) {
        // Ports are dealt out in turn, two per table, and wrap around. With three ports, table 0
        // gets 0 and 1, table 1 gets 2 and 0, table 2 gets 1 and 2; with one port both players
        // share it. The list must not be empty.
        const auto& ports = mShared.Options.Ports;
        for (int i = 0; i < 2; ++i) mPorts[i] = ports[static_cast<size_t>(2 * mIndex + i) % ports.size()];
    }

    // Runs on the table's io thread. The callbacks hold a bare pointer to the table, so it must
    // outlive the handlers of its io_context.
    void Start() {
        for (int i = 0; i < 2; ++i) {
            mPlayers[i] = std::make_shared<Player>(
                mIo, [this, i](std::vector<uint8_t> m) { OnMessage(i, std::move(m)); },
                [this](const std::string& why) { OnError(why); });
            mPlayers[i]->Connect(mPorts[i], [this, i] {
                const std::string device = "paced-" + std::to_string(mIndex) + (i ? "-b" : "-a");
                mPlayers[i]->Send(proto::SignInGuest(device, "Paced" + std::to_string(mIndex % 1000)));
            });
        }
    }
    // Its turn to be seated (after the table before it).
    void Seat() {
        mSeatTurn = true;
        TrySeat();
    }
    void Stop() {
        mTimer.cancel();
        mRetry.cancel();
        for (auto& p : mPlayers)
            if (p) p->Close();
    }

private:
    void OnError(const std::string& why) {
        if (mShared.Stopping) return;
        // The old value of the counter picks the one caller that writes FirstError; later errors
        // are just counted.
        if (mShared.Errors++ == 0) {
            std::lock_guard lock(mShared.ErrorMutex);
            mShared.FirstError = "table " + std::to_string(mIndex) + ": " + why;
        }
        if (mSeatTurn && !mSeatedNext) {  // the tables behind it are not held up
            mSeatedNext = true;
            mShared.SeatNext(mIndex + 1);
        }
    }
    // Called on the seating turn and after each sign-in, because these can come in either order.
    // The step check keeps the first player's request from being sent twice.
    void TrySeat() {
        if (!mSeatTurn || mSignedIn < 2 || mSeatStep != 0) return;
        mSeatStep = 1;
        mPlayers[0]->Send(proto::Match(0));
    }
    void OnMessage(int who, std::vector<uint8_t> m) {
        if (m.size() < 2) return;
        // Copied out now, because the handlers below take the frame by move.
        const uint8_t cat = m[0], flag = m[1];
        if (cat == C::CategoryAuth && flag == C::FlagAuthSignIn) {
            const proto::SignInReply r = proto::ReadSignIn(std::move(m));
            if (r.Result != 0) return OnError("sign-in refused");
            mIds[who] = r.Id;
            ++mSignedIn;
            return TrySeat();
        }
        if (cat != C::CategoryGame) return;
        if (flag == C::FlagGameMatch) return OnMatchFrame(who, std::move(m));
        if (flag == C::FlagGameTurn && who == mMover && mAwaitingEcho) return OnEcho(std::move(m));
        if (flag == C::FlagGameTurn && who != mMover && mAwaitingOpponent) return OnOpponent(std::move(m));
        // Acting on player 0's copy alone counts the resigned game once and sends one round of
        // readies. mResigned keeps a loss frame from any other ending from starting an extra
        // round.
        if (flag == C::FlagGameLose && who == 0 && mResigned) {
            mResigned = false;
            if (mShared.Measuring) ++mSamples.Games;
            return ReadyBoth();
        }
    }
    void OnMatchFrame(int who, std::vector<uint8_t> m) {
        // Seating: the first player's own seat, then the second's; after that each frame the
        // first player gets is a game's start.
        ++mMatchFrames[who];
        // The second player asks only after the first has its seat, so that there is a waiting
        // table to join.
        if (mSeatStep == 1 && who == 0) {
            mSeatStep = 2;
            return mPlayers[1]->Send(proto::Match(0));
        }
        if (mSeatStep == 2 && who == 1) {
            // On another server the first player's waiting table is listed for it a moment
            // later: until then the second player gets a table of its own, and asks again.
            const proto::MatchStart seat = proto::ReadMatchStart(m);
            if (!seat.Seats[0] || !seat.Seats[1]) {
                // 250 retries of 20 ms give the listing at least 5 seconds to appear; the 251st
                // miss gives the table up, and OnError passes the seating turn on.
                if (++mSeatTries > 250) return OnError("not seated with the first player");
                mRetry.expires_after(std::chrono::milliseconds(20));
                mRetry.async_wait([this](beast::error_code ec) {
                    if (!ec) mPlayers[1]->Send(proto::Match(0));
                });
                return;
            }
            mSeatStep = 3;
            if (!mSeatedNext) {
                mSeatedNext = true;
                mShared.SeatNext(mIndex + 1);
            }
            return ReadyBoth();
        }
        // Frames are counted during seating too, so it does not matter whether player 0 hears of
        // the second seat before or after step 3. The first game starts on its frame 3 (3 + 0
        // games), the second on frame 4 (3 + 1).
        if (mSeatStep != 3 || who != 0 || mMatchFrames[0] < 3 + mGamesStarted) return;
        const proto::MatchStart start = proto::ReadMatchStart(std::move(m));
        if (!start.Seats[0] || !start.Seats[1]) return;
        if (mGamesStarted++ == 0) ++mShared.Playing;
        // Seat 0 of the frame is this table's first player when its id is the first player's.
        const bool firstIsSeat0 = start.Seats[0]->Id == mIds[0] || mIds[0] == 0;
        const uint8_t firstColor = firstIsSeat0 ? start.Seats[0]->Color : start.Seats[1]->Color;
        // mRed is an index into mPlayers, and blue is 1 - mRed. If the first player's colour is 1,
        // mRed is 0 and player 1 plays blue.
        mRed = firstColor == 1 ? 0 : 1;
        mPos = StartPosition(false, false);
        mSide = PieceColor::Red;
        mPly = 0;
        mAwaitingEcho = false;
        mDue = false;
        // The first game ends at a random ply, so that the tables' game ends spread out in time
        // instead of coming all at once.
        mResignAt =
            mGamesStarted == 1 ? 1 + static_cast<int>(mRng() % static_cast<uint32_t>(mShared.Options.MaxMoves)) : 0;
        SendMove();
    }
    void ReadyBoth() {
        for (auto& p : mPlayers) p->Send(proto::Ready());
    }
    void SendMove() {
        if (mShared.Stopping) return;
        // The side to move resigns. With mResignAt 38, 38 moves are played and red, due to move at
        // the even ply, sends the loss. No timer is armed here: the next game's start frame
        // resumes play. A value equal to MaxMoves never gets here, as OnEcho ends that game first.
        if (mResignAt > 0 && mPly >= mResignAt) {
            mResignAt = 0;
            mResigned = true;  // both ready again once the loss is announced
            return mPlayers[mSide == PieceColor::Red ? mRed : 1 - mRed]->Send(
                proto::Plain(C::CategoryGame, C::FlagGameLose));
        }
        auto legal = LegalMoves(mPos, mSide);
        if (legal.empty()) return;  // the server has ended the game already
        const int32_t move = legal[mRng() % legal.size()];
        mMover = mSide == PieceColor::Red ? mRed : 1 - mRed;
        mPending = move;
        // Taken before Send, so time spent in the outgoing queue counts as latency.
        mSentAt = Clock::now();
        mAwaitingEcho = true;
        mAwaitingOpponent = true;
        mPlayers[mMover]->Send(proto::Turn(move));
        // The next move is due a fixed time after this one was sent, however late its echo.
        mTimer.expires_at(mSentAt + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(mShared.Options.MoveSeconds)));
        mTimer.async_wait([this](beast::error_code ec) {
            // A wait that was cancelled by Stop, or by the end of a game, ends here with an error
            // and must not send a move.
            if (ec) return;
            // A late echo postpones the move, as the position is not up to date yet. With a 1 s
            // interval and an echo after 1.2 s, the timer sets mDue at 1.0, OnEcho sends at 1.2,
            // and the following move is due at 2.2.
            if (mAwaitingEcho) mDue = true;
            else SendMove();
        });
    }
    void OnEcho(std::vector<uint8_t> m) {
        const proto::TurnMsg turn = proto::ReadTurn(std::move(m));
        // The opponent's copy of the previous move may arrive after the sides have swapped and
        // then look like an echo; comparing with the pending move filters it out.
        if (turn.Move != mPending) return;
        mAwaitingEcho = false;
        if (mShared.Measuring) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - mSentAt).count();
            mSamples.Echo.push_back(ms);
            if (mMover == 0) mSamples.OwnerEcho.push_back(ms);
        }
        // Both players share one position, so it advances on the mover's echo alone; OnOpponent
        // just measures.
        ApplyMove(mPos, turn.Move);
        mSide = Opposite(mSide);
        ++mPly;
        // The pending timer has to be cancelled, or it would send a move into the finished game.
        if (turn.Mate || mPly >= mShared.Options.MaxMoves) {
            mTimer.cancel();
            if (mShared.Measuring) ++mSamples.Games;
            return ReadyBoth();
        }
        if (mDue) {
            mDue = false;
            SendMove();
        }
    }

    // A move of the table's first player (on the server that holds the table) reaching the other.
    void OnOpponent(std::vector<uint8_t> m) {
        const proto::TurnMsg turn = proto::ReadTurn(std::move(m));
        if (turn.Move != mPending) return;
        // Cleared even outside the measured window, so that one move is matched at most once.
        mAwaitingOpponent = false;
        if (!mShared.Measuring || mMover != 0) return;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - mSentAt).count();
        (mPorts[0] == mPorts[1] ? mSamples.Opponent : mSamples.Relayed).push_back(ms);
    }

    const int mIndex;
    asio::io_context& mIo;
    Shared& mShared;
    Samples& mSamples;
    std::array<uint16_t, 2> mPorts{};
    asio::steady_timer mTimer;
    asio::steady_timer mRetry;
    int mSeatTries = 0;
    std::mt19937 mRng;
    std::array<std::shared_ptr<Player>, 2> mPlayers;
    std::array<int32_t, 2> mIds{};
    int mSignedIn = 0;
    bool mSeatTurn = false;
    bool mSeatedNext = false;
    // 0: nothing asked yet; 1: the first player has asked for a seat; 2: the second has asked,
    // perhaps repeatedly; 3: both sit at one table and games may start.
    int mSeatStep = 0;
    std::array<int, 2> mMatchFrames{};
    int mGamesStarted = 0;
    int mRed = 0;
    Position mPos;
    PieceColor mSide = PieceColor::Red;
    int mPly = 0;
    int mMover = 0;
    int32_t mPending = 0;
    bool mAwaitingEcho = false;
    bool mAwaitingOpponent = false;
    bool mDue = false;
    int mResignAt = 0;
    bool mResigned = false;
    Clock::time_point mSentAt;
};

double At(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

// Pools the raw samples of the threads before sorting, because percentiles taken per thread could
// not be combined into an overall one.
LatencyFigures Figures(const std::vector<Samples>& all, std::vector<double> Samples::*which) {
    std::vector<double> v;
    for (const Samples& s : all) v.insert(v.end(), (s.*which).begin(), (s.*which).end());
    std::sort(v.begin(), v.end());
    LatencyFigures f;
    f.Count = static_cast<int64_t>(v.size());
    f.P50Ms = At(v, 0.50);
    f.P99Ms = At(v, 0.99);
    f.MaxMs = v.empty() ? 0 : v.back();
    return f;
}

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

// Blocks for the whole run: seating, warm-up, measuring and shutdown. Without ports or tables it
// returns a default result at once.
PacedLoadResult RunPacedLoad(const PacedLoadOptions& options) {
    PacedLoadResult result;
    if (options.Ports.empty() || options.Tables <= 0) return result;
    Shared shared;
    shared.Options = options;
    const int threads = std::max(1, options.Threads);
    std::vector<std::unique_ptr<asio::io_context>> ios;
    // Sized once and never resized, since the tables keep references to the elements.
    std::vector<Samples> samples(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) ios.push_back(std::make_unique<asio::io_context>(1));
    std::vector<std::unique_ptr<Table>> tables;
    for (int i = 0; i < options.Tables; ++i) {
        const size_t t = static_cast<size_t>(i % threads);
        tables.push_back(std::make_unique<Table>(i, *ios[t], shared, samples[t]));
    }
    // Posts to the io thread that owns the next table, which may differ from the caller's. The
    // chain ends once the index reaches the table count.
    shared.SeatNext = [&](int next) {
        if (next >= options.Tables) return;
        asio::post(*ios[static_cast<size_t>(next % threads)], [&, next] { tables[static_cast<size_t>(next)]->Seat(); });
    };
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    // The guards keep run() from returning while a context has no work, such as before the first
    // Start is posted.
    for (auto& io : ios) guards.push_back(asio::make_work_guard(*io));
    std::vector<std::thread> runners;
    for (auto& io : ios) runners.emplace_back([&io] { io->run(); });
    std::vector<clockid_t> clocks(runners.size());
    for (size_t i = 0; i < runners.size(); ++i) {
        pthread_getcpuclockid(runners[i].native_handle(), &clocks[i]);
        if (options.Cpus.empty()) continue;
        cpu_set_t set;
        CPU_ZERO(&set);
        // CPUs are reused in turn: four threads on a list of 2 and 3 are pinned to 2, 3, 2, 3.
        CPU_SET(options.Cpus[i % options.Cpus.size()], &set);
        pthread_setaffinity_np(runners[i].native_handle(), sizeof set, &set);
    }

    for (int i = 0; i < options.Tables; ++i)
        asio::post(*ios[static_cast<size_t>(i % threads)], [&, i] { tables[static_cast<size_t>(i)]->Start(); });
    shared.SeatNext(0);
    // Every table playing (or lost), within a bound.
    const auto seatedBy = Clock::now() + std::chrono::seconds(30 + options.Tables / 20);
    while (shared.Playing + shared.Errors < options.Tables && Clock::now() < seatedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::duration<double>(options.WarmSeconds));
    std::vector<double> cpuBefore;
    for (clockid_t c : clocks) cpuBefore.push_back(CpuSeconds(c));
    const auto measuredFrom = Clock::now();
    if (options.OnMeasure) options.OnMeasure(true);
    shared.Measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(options.MeasureSeconds));
    shared.Measuring = false;
    if (options.OnMeasure) options.OnMeasure(false);
    const double wall = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    for (size_t i = 0; i < clocks.size(); ++i) {
        const double used = CpuSeconds(clocks[i]) - cpuBefore[i];
        // CPU time over wall time gives cores: 1.5 s used in 10 s is 0.15. A thread near 1 is
        // saturated, and its own lag then inflates the latencies. The clocks are read before the
        // join, while the threads still exist.
        result.LoadCores += used / wall;
        result.BusiestLoadThread = std::max(result.BusiestLoadThread, used / wall);
    }
    // Set before the sockets close, so that errors caused by the shutdown are not counted and
    // timers send no further moves.
    shared.Stopping = true;

    for (int i = 0; i < options.Tables; ++i)
        asio::post(*ios[static_cast<size_t>(i % threads)], [&, i] { tables[static_cast<size_t>(i)]->Stop(); });
    // Order matters: dropping the guards lets run() return once the cancelled operations have
    // finished, the join waits for that, and only then may the tables that the handlers point to
    // be destroyed.
    guards.clear();
    for (auto& r : runners) r.join();
    tables.clear();

    const LatencyFigures echo = Figures(samples, &Samples::Echo);
    result.TablesPlaying = shared.Playing;
    result.Moves = echo.Count;
    for (const Samples& s : samples) result.Games += s.Games;
    result.P50Ms = echo.P50Ms;
    result.P99Ms = echo.P99Ms;
    result.MaxMs = echo.MaxMs;
    result.OwnerEcho = Figures(samples, &Samples::OwnerEcho);
    result.Opponent = Figures(samples, &Samples::Opponent);
    result.Relayed = Figures(samples, &Samples::Relayed);
    result.Errors = shared.Errors;
    result.Error = shared.FirstError;
    return result;
}
