// Cost of one text-cache operation with 1,000 and 10,000 records in the file: a lookup is a
// stat and a hash probe, a store encodes the one record and replaces the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/cache_utils.h"
#include "platform/fakes.h"
#include "platform/services.h"

namespace {

struct BenchFolder {
    explicit BenchFolder(int records) {
        folder.path = (std::filesystem::temp_directory_path() / ("pavoro_bench_cache_" + std::to_string(::getpid())))
                          .string();
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        Platform::Install(&folder);
        Platform::Install(&clock);
        Kesto::CacheUtils::DropLoadedTrees();
        // Replies of a realistic size (a profile is a few hundred bytes of JSON), written as
        // one file the way the store writes it.
        BinaryNode root = BinaryNode::MakeObject();
        const std::string tick = std::to_string(clock.ticks);
        for (int i = 0; i < records; ++i) {
            BinaryNode record = BinaryNode::MakeObject();
            record.Set("content", std::string(200, 'x'));
            record.Set("cacheTime", "60");
            record.Set("tick", tick);
            root.Set(Key(i), std::move(record));
        }
        std::vector<uint8_t> bytes = WriteBinaryNode(root);
        std::ofstream(Kesto::CacheUtils::TEXT_CACHE(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~BenchFolder() {
        Kesto::CacheUtils::DropLoadedTrees();
        Platform::ResetToFakes();
        std::filesystem::remove_all(folder.path);
    }
    static std::string Key(int i) {
        std::string k = "PlayerInfo?id=";
        k += std::to_string(i);
        return k;
    }
    FakeDataFolder folder;
    FakeClock clock;
};

void BM_GetText(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchFolder env(n);
    int i = 0;
    for (auto _ : state) {
        auto v = Kesto::CacheUtils::GetText(BenchFolder::Key(i));
        benchmark::DoNotOptimize(v);
        i = (i + 7919) % n;
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(Kesto::CacheUtils::TEXT_CACHE()));
}

void BM_PutText(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchFolder env(n);
    const std::string reply(200, 'y');
    int i = 0;
    for (auto _ : state) {
        Kesto::CacheUtils::PutText(BenchFolder::Key(i), reply, 60);
        i = (i + 7919) % n;
    }
}

// Replies of another length than the record they replace, so that the rest of the file moves.
void BM_PutTextResized(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchFolder env(n);
    int i = 0;
    for (auto _ : state) {
        Kesto::CacheUtils::PutText(BenchFolder::Key(i), std::string(static_cast<size_t>(150 + i % 101), 'y'), 60);
        i = (i + 7919) % n;
    }
}

// The file read again from disk on every call, as after another process changed it.
void BM_GetTextColdLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchFolder env(n);
    for (auto _ : state) {
        Kesto::CacheUtils::DropLoadedTrees();
        auto v = Kesto::CacheUtils::GetText(BenchFolder::Key(1));
        benchmark::DoNotOptimize(v);
    }
}

}  // namespace

BENCHMARK(BM_GetText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PutText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PutTextResized)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTextColdLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
