#pragma once
// Paced load on running servers, as people play: tables of two guests on loopback, each side
// moving (a random legal move) a fixed time after the previous move was sent, whatever the
// server's delay, and a new game at each game's end. Every client runs on a few io threads of
// the load's own (asynchronous WebSocket), so thousands of players cost few threads. The turn
// latency is the time from a move's send to its echo at the mover. Across several servers (a
// cluster) a table's two players are on different ones, and the time a move takes to reach the
// opponent is counted apart from the echo.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PacedLoadOptions {
    // The servers' loopback ports; player k of the load connects to Ports[k % size].
    std::vector<uint16_t> Ports;
    int Tables = 100;
    double MoveSeconds = 0.1;
    double WarmSeconds = 2;     // after every table is playing, before latencies count
    double MeasureSeconds = 8;  // latencies counted
    int Threads = 3;            // io threads of the load
    int MaxMoves = 300;         // the servers' move cap, where a game ends drawn
    // Cores the io threads run on (thread i on Cpus[i % size]); empty: wherever the system puts them.
    std::vector<int> Cpus;
    // Called on the caller's thread as latencies start (true) and stop (false) counting, so that
    // what the servers spend meanwhile can be read alongside.
    std::function<void(bool)> OnMeasure;
};

struct LatencyFigures {
    int64_t Count = 0;
    double P50Ms = 0, P99Ms = 0, MaxMs = 0;
};

struct PacedLoadResult {
    int TablesPlaying = 0;  // tables whose first game started
    int64_t Moves = 0;      // echoes measured
    int64_t Games = 0;      // games ended while measuring
    double P50Ms = 0, P99Ms = 0, MaxMs = 0;
    // The echoes of moves made on the server that holds the table (the first player's), and the
    // same moves reaching the opponent: on that server too, or relayed from it to another one.
    LatencyFigures OwnerEcho, Opponent, Relayed;
    // CPU the load's io threads used while measuring, in cores, and the busiest thread's share of
    // its core (near 1: the load itself, not the servers, may set the pace).
    double LoadCores = 0;
    double BusiestLoadThread = 0;
    int Errors = 0;     // connections lost or refused
    std::string Error;  // the first of them
};

PacedLoadResult RunPacedLoad(const PacedLoadOptions& options);
