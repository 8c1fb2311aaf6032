// Arbitrary bytes as each of the three cache files, then every operation on them: nothing may
// crash, read out of bounds or throw, and a store must leave a file that reads back.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/cache_utils.h"
#include "platform/fakes.h"
#include "platform/services.h"

namespace {

struct Env {
    Env() {
        // In the working folder (the build tree): the same path every run, so runs repeat exactly.
        folder.path = (std::filesystem::current_path() / "fuzz_cache_files_work").string();
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        Platform::Install(&folder);
        Platform::Install(&clock);
        Kesto::CacheUtils::SetLogSink(nullptr);
    }
    FakeDataFolder folder;
    FakeClock clock;
};

void Write(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    using Kesto::CacheUtils;
    if (size == 0) return 0;
    // The first byte picks the file and moves the clock; the rest is its content.
    uint8_t pick = data[0];
    ++data;
    --size;
    const std::string paths[3] = {CacheUtils::TEXT_CACHE(), CacheUtils::BIN_CACHE(), CacheUtils::BIN_4EVER()};
    Write(paths[pick % 3], data, size);
    env.clock.ticks += static_cast<int64_t>(pick) * 600'000'000;

    std::string key = size > 0 ? std::string(reinterpret_cast<const char*>(data), size < 8 ? size : 8) : "k";
    (void)CacheUtils::GetText(key);
    (void)CacheUtils::GetText("LocaleCache");
    (void)CacheUtils::GetData(key, false);
    (void)CacheUtils::GetData(key, true);
    (void)CacheUtils::OpenTextCache();

    CacheUtils::PutText(key, "v", 5);
    CacheUtils::PutCacheData(key, {1, 2, 3}, 5);
    CacheUtils::Put4EverData(key, {4});
    if (CacheUtils::GetText(key) != "v") std::abort();
    if (CacheUtils::GetData(key, false) != std::vector<uint8_t>{1, 2, 3}) std::abort();
    if (CacheUtils::GetData(key, true) != std::vector<uint8_t>{4}) std::abort();
    if (pick & 0x80) CacheUtils::ClearTextCacheKeepingLocale();

    for (const auto& p : paths) std::filesystem::remove(p);
    return 0;
}
