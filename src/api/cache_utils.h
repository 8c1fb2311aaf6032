#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/binary_node.h"

namespace Kesto {

// A small persistent key-value store with lifetimes, in the private data folder:
//  the text cache  (object: key -> {content, cacheTime, tick}),
//  the data cache  (array of {key, content (Base64), cacheTime, tick}),
//  the forever store (object: key -> {content (Base64), cacheTime -1, tick}).
// Each store is one file holding one binary node. `tick` is the local wall clock in 100-ns
// units since 0001-01-01; a lifetime above 0 is in minutes, 0 or below never expires.
//
// The loaded tree of each file is kept in memory and reloaded only when the file on disk is
// not the one last seen (another size, time or inode), so a lookup costs a stat, not a parse.
// Every store rewrites the whole file through a temporary file renamed over the old one.
// Errors are logged and behave as a miss or as a store that did not happen. Main thread only.
class CacheUtils {
public:
    static constexpr int MAX_BIN_CACHE_COUNT = 100;
    static constexpr const char* LocaleCacheKey = "LocaleCache";
    static constexpr int64_t TicksPerMinute = 600'000'000;

    // File paths inside the current data folder ("" when the platform names no data folder).
    static std::string TEXT_CACHE();
    static std::string BIN_CACHE();
    static std::string BIN_4EVER();

    static void PutText(const std::string& key, const std::string& text, int32_t cacheTimeInMinute);
    static std::optional<std::string> GetText(const std::string& key);
    static void ClearAllTextCache();
    // What signing out leaves: the text cache emptied except for the country code, which is
    // stored again (empty when there was none) with a fresh 7-day lifetime.
    static void ClearTextCacheKeepingLocale();

    static void PutData(const std::string& key, const std::vector<uint8_t>& bin, int32_t cacheTimeInMinute);
    static void Put4EverData(const std::string& key, const std::vector<uint8_t>& bin);
    static void PutCacheData(const std::string& key, const std::vector<uint8_t>& bin, int32_t cacheTimeInMinute);
    static std::optional<std::vector<uint8_t>> GetData(const std::string& key, bool is4ever);

    // The loaded roots (copies); an empty object / array / object when the file is missing,
    // nothing when it cannot be read.
    static std::optional<BinaryNode> OpenTextCache();
    static std::optional<BinaryNode> OpenBinCache();
    static std::optional<BinaryNode> OpenBin4Ever();

    // Whether a record stored at `tick` with `cacheTime` minutes has expired at `now`.
    static bool IsExpired(int64_t tick, int32_t cacheTime, int64_t now);

    // Where caught errors go; the engine's log unless set.
    static void SetLogSink(std::function<void(const std::string&)> sink);
    // Forgets the loaded trees (tests that switch data folders or edit files by hand).
    static void DropLoadedTrees();
};

}  // namespace Kesto
