/*
 * Sent frames and texts pile up in order for a test to inspect, while posted work waits in a queue
 * until RunPosted runs it on the caller's thread.
 */
#pragma once
// A recording connection and a hand-driven clock, to drive GameServer without sockets.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/core/connection.h"

struct FakeConnection : Connection {
    std::vector<std::vector<uint8_t>> Binary;
    std::vector<std::string> Texts;
    bool Closed = false;
    void SendBinary(std::vector<uint8_t> frame) override { Binary.push_back(std::move(frame)); }
    void SendText(std::string text) override { Texts.push_back(std::move(text)); }
    // Only sets the flag; frames sent afterwards are still recorded.
    void Close() override { Closed = true; }

    size_t Count(uint8_t cat, uint8_t flag) const {
        size_t n = 0;
        // Frames under two bytes have no full header and are skipped.
        for (const auto& f : Binary)
            if (f.size() >= 2 && f[0] == cat && f[1] == flag) ++n;
        return n;
    }
    // The last frame with this header, or empty.
    std::vector<uint8_t> Last(uint8_t cat, uint8_t flag) const {
        for (auto it = Binary.rbegin(); it != Binary.rend(); ++it)
            if (it->size() >= 2 && (*it)[0] == cat && (*it)[1] == flag) return *it;
        return {};
    }
};

struct FakeHost : ServerHost {
    // Independent of Unix: advancing one leaves the other where it was.
    double Time = 1000.0;
    int64_t Unix = 1'800'000'000;
    std::deque<std::function<void()>> Posted;
    double Now() override { return Time; }
    int64_t UnixNow() override { return Unix; }
    void Post(std::function<void()> fn) override { Posted.push_back(std::move(fn)); }
    void RunPosted() {
        // Checked again after each job, so work posted by a job runs in the same call.
        while (!Posted.empty()) {
            auto fn = std::move(Posted.front());
            // Removed before it runs, so a nested RunPosted cannot run it twice.
            Posted.pop_front();
            fn();
        }
    }
};
