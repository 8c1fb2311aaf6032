/*
 * SetUp points the process-wide platform services and the log sink at this object's own members,
 * so whatever the cache reads, writes or logs during a test lands in them. TearDown resets static
 * state first and deletes the folder last, while those members are still alive.
 */
#pragma once
// A private data folder and a hand-set clock for each test, the cache's log captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/cache_utils.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/kit/static_state.h"

class CacheFixture : public ::testing::Test {
protected:
    // Declared first, so it is constructed before and destroyed after the folder, clock and log
    // below it.
    kit::StaticStateGuard statics;
    void SetUp() override {
        static std::atomic<int> counter{0};
        folder = std::filesystem::temp_directory_path() /
                 ("pavoro_cache_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dataFolder.path = folder.string();
        Platform::Install(&dataFolder);
        Platform::Install(&clock);
        Kesto::CacheUtils::SetLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        kit::ResetStaticState();
        std::filesystem::remove_all(folder);
    }

    // One minute is 600,000,000 ticks of 100 ns, so 10.5 minutes adds 6,300,000,000. The cast
    // drops fractions of a tick, and a negative m moves the clock back.
    void AdvanceMinutes(double m) { clock.ticks += static_cast<int64_t>(m * 600'000'000.0); }

    static std::vector<uint8_t> ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path folder;
    FakeDataFolder dataFolder;
    FakeClock clock;
    std::vector<std::string> log;
};
