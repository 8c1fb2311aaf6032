#pragma once
// Paced load on running servers, as people play: tables of two guests on loopback, each side
// moving (a random legal move) a fixed time after the previous move was sent, whatever the
// server's delay, and a new game at each game's end. Every client runs on a few io threads of
// the load's own (asynchronous WebSocket), so thousands of players cost few threads. The turn
// latency is the time from a move's send to its echo at the mover.
#include <cstdint>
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
};

struct PacedLoadResult {
    int TablesPlaying = 0;  // tables whose first game started
    int64_t Moves = 0;      // echoes measured
    int64_t Games = 0;      // games ended while measuring
    double P50Ms = 0, P99Ms = 0, MaxMs = 0;
    int Errors = 0;     // connections lost or refused
    std::string Error;  // the first of them
};

PacedLoadResult RunPacedLoad(const PacedLoadOptions& options);
