#include "api/cache_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "net/base64.h"
#include "platform/engine/log.h"
#include "platform/services.h"

namespace Kesto {

namespace {

// In minutes: 7 days of 1440.
constexpr int32_t kLocaleCacheTime = 10080;

std::function<void(const std::string&)>& LogSink() {
    static std::function<void(const std::string&)> sink = [](const std::string& line) {
        EngineLog::Warning("[cache] " + line);
    };
    return sink;
}

void Log(const std::string& line) {
    // Installing an empty function as the sink silences the log.
    if (LogSink()) LogSink()(line);
}

// What identifies the file last loaded: a rename, a rewrite or an edit changes one of these.
struct FileStamp {
    // Two stamps of a missing file compare equal, so an absent file is not handled as a change on
    // each load.
    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    int64_t MTimeSec = 0;
    // Seconds alone would miss a same-size edit in place within the same second.
    int64_t MTimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MTimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
    s.MTimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return s;
}

// What a text-cache record costs to write, worked out once per change of the record rather
// than on every rewrite of the file: its bytes stay in the store's image of the file.
struct TextEntryInfo {
    size_t Offset = 0;  // of its key string + record node in the image
    size_t Size = 0;
    int64_t Tick = 0;
    int32_t CacheTime = 0;
    bool Readable = false;  // tick is a number
    bool Fresh = false;     // the fields above and the image's bytes describe the record as it is
};

struct Store {
    Store(const char* fileName, BinaryNode::Kind rootKind, const char* label)
        : FileName(fileName), RootKind(rootKind), Label(label) {}

    const char* FileName;
    BinaryNode::Kind RootKind;
    const char* Label;

    bool Valid = false;  // Root matches the file at Path as last seen (Stamp)
    std::string Path;
    FileStamp Stamp;
    std::optional<BinaryNode> Root;  // nullopt: the file could not be read
    std::string LoadError;
    uint64_t Generation = 0;  // bumped whenever Root is replaced as a whole

    // Text cache only, for Generation IndexedFor: position of each key in Root, its write info, and
    // the bytes of the file as they are written (empty until first built).
    std::unordered_map<std::string, size_t> Pos;
    std::vector<TextEntryInfo> Info;
    std::vector<uint8_t> Image;
    // Starts equal to Generation, but the first load raises Generation to 1 and so forces the
    // index to be built.
    uint64_t IndexedFor = 0;
};

Store& TextStore() {
    static Store s{"/cache_text.kst", BinaryNode::Kind::Object, "text cache"};
    return s;
}
Store& BinStore() {
    // An array, since a full store replaces its oldest record in place; each record carries its
    // own key. The other two stores are objects looked up by key.
    static Store s{"/cache_bin.ksb", BinaryNode::Kind::Array, "data cache"};
    return s;
}
Store& ForeverStore() {
    static Store s{"/forever_bin.ksb", BinaryNode::Kind::Object, "forever store"};
    return s;
}

std::string PathOf(const Store& store) {
    std::string folder = Platform::DataFolder().Path();
    // Without a data folder the path would name the file system's root.
    if (folder.empty()) return {};
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + store.FileName;
}

BinaryNode EmptyRoot(BinaryNode::Kind kind) {
    return kind == BinaryNode::Kind::Array ? BinaryNode::MakeArray() : BinaryNode::MakeObject();
}

// The store's tree as the file holds it now; nullptr (logged) when it cannot be read.
BinaryNode* Load(Store& store) {
    std::string path = PathOf(store);
    if (path.empty()) {
        Log(std::string(store.Label) + ": no data folder");
        store.Valid = false;
        return nullptr;
    }
    FileStamp stamp = StampOf(path);
    // A stamp that differs in any field, for example after another process has renamed its file
    // into place, discards the tree and reads again.
    if (!(store.Valid && store.Path == path && store.Stamp == stamp)) {
        store.Path = path;
        store.Stamp = stamp;
        // Set before the outcome is known, so an unreadable file is remembered with its error and
        // not parsed again until it changes. LoadForWrite also relies on this to tell a bad file
        // from a missing folder.
        store.Valid = true;
        ++store.Generation;
        store.Root.reset();
        store.LoadError.clear();
        // A file that does not exist yet is an empty store, not an error.
        if (!stamp.Exists) {
            store.Root = EmptyRoot(store.RootKind);
        } else {
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string error;
            // A failed open sets the fail bit but not end-of-file, so it is reported here and not
            // parsed as a file of zero bytes.
            if (!in.good() && !in.eof()) {
                store.LoadError = "cannot read the file";
            } else if (auto node = ReadBinaryNode(bytes, &error)) {
                // The callers use the tree as an object or as an array without checking, so a
                // well-formed file of the other kind is refused.
                if (node->GetKind() == store.RootKind) {
                    store.Root = std::move(*node);
                } else {
                    store.LoadError = "unexpected root node";
                }
            } else {
                store.LoadError = error.empty() ? "unreadable file" : error;
            }
        }
    }
    if (!store.Root) {
        Log(std::string(store.Label) + ": " + store.LoadError);
        return nullptr;
    }
    return &*store.Root;
}

// For a store operation: the loaded tree, or a fresh one in place of a file that cannot be
// read (a cache only holds what can be fetched again), or nullptr without a data folder.
BinaryNode* LoadForWrite(Store& store) {
    if (BinaryNode* root = Load(store)) return root;
    // Only the missing data folder leaves Valid false after Load; there is nowhere to write then.
    if (!store.Valid) return nullptr;
    Log(std::string(store.Label) + ": rebuilt");
    // Marks the text index as stale, because its positions belong to the tree being replaced. The
    // bad file itself stays until the caller writes.
    ++store.Generation;
    store.Root = EmptyRoot(store.RootKind);
    return &*store.Root;
}

// Writes `bytes` to a temporary file renamed over the store's file, so a crash leaves either
// the old file or the new one.
bool WriteFile(Store& store, const std::vector<uint8_t>& bytes) {
    const std::string& path = store.Path;
    // Named for this process: two clients sharing a folder never write into one temporary file.
    static uint64_t serial = 0;
    // The serial number keeps apart the writes of one process. The temporary file sits beside its
    // target because a rename replaces a file in one step only within one file system.
    std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    std::error_code ec;
    // An error is ignored here because the open that follows fails too and is reported below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Closed before the check, since buffered bytes may reach the disk only now and a full
            // disk would show up here. The rename must not happen before that is known.
            out.close();
            ok = !out.fail();
        }
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        Log(std::string(store.Label) + ": cannot write the file");
        // The tree in memory holds what was not stored: read the file again next time.
        store.Valid = false;
        return false;
    }
    // The rename gives the file a new identity. Without this stamp the next load would take our
    // own write for a foreign change and parse it again.
    store.Stamp = StampOf(path);
    return true;
}

// Accepts a text only if all of it is a number: "" and "12x" both fail. On failure tick may
// already have been overwritten with a leading part, so callers must not use it.
bool ParseTick(const std::string& text, int64_t& tick) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, tick);
    if (ec == std::errc() && end == last && first != last) return true;
    // Earlier versions stored about one tick in 128 as a double node, which reads back in
    // exponent form ("6.390282240012347E+17"); that double holds the tick exactly.
    double value = 0;
    auto [dend, dec] = std::from_chars(first, last, value);
    if (dec != std::errc() || dend != last || first == last) return false;
    // Casting a double outside the int64 range is undefined, hence the bounds: -2^63 fits, 2^63
    // does not. The negated form also turns away NaN, and the last test rejects fractions such as
    // 1.5.
    if (!(value >= -0x1p63 && value < 0x1p63) || value != std::trunc(value)) return false;
    tick = static_cast<int64_t>(value);
    return true;
}

// Throws on a broken tick. The read operations run inside Guarded, so the caller sees a miss and
// the log gets a line.
int64_t TickOf(const BinaryNode& record) {
    int64_t tick = 0;
    if (!ParseTick(record["tick"].Text(), tick)) throw std::runtime_error("tick is not a number");
    return tick;
}

std::string NowTickText() { return std::to_string(Platform::Clock().NowTicks()); }

// A readable record's content, or nothing once expired.
std::optional<std::string> ContentIfFresh(const BinaryNode& record) {
    int32_t cacheTime = record["cacheTime"].AsInt();
    int64_t tick = TickOf(record);
    if (CacheUtils::IsExpired(tick, cacheTime, Platform::Clock().NowTicks())) return std::nullopt;
    return record["content"].Text();
}

void AppendKey(const std::string& key, std::vector<uint8_t>& out) {
    // The length comes first, then the raw bytes. This has to match what ReadBinaryNode expects
    // for an object's key, since the text file is put together by hand.
    AppendVarUInt(static_cast<uint32_t>(key.size()), out);
    out.insert(out.end(), key.begin(), key.end());
}

constexpr size_t kImageHead = 5;  // the root's tag and record count

void IndexText(Store& store, const BinaryNode& root) {
    if (store.IndexedFor == store.Generation && store.Info.size() == root.Count()) return;
    store.Pos.clear();
    store.Pos.reserve(root.Count());
    for (size_t i = 0; i < root.Count(); ++i) store.Pos.emplace(root.KeyAt(i), i);
    store.Info.assign(root.Count(), TextEntryInfo{});
    store.Image.clear();
    store.IndexedFor = store.Generation;
}

// Appends record i's bytes to `out` and fills in what its info says of it.
void EncodeRecord(const BinaryNode& root, size_t i, TextEntryInfo& info, std::vector<uint8_t>& out) {
    const BinaryNode& record = root.At(i);
    AppendKey(root.KeyAt(i), out);
    AppendBinaryNode(record, out);
    info.Readable = ParseTick(record["tick"].Text(), info.Tick);
    info.CacheTime = record["cacheTime"].AsInt();
    info.Fresh = true;
}

// Brings the image up to the tree. A store changes one record: its new bytes go where the old
// ones stood, so the rest of the file is not copied again; after a load it is built whole.
void SpliceImage(Store& store, const BinaryNode& root) {
    std::vector<TextEntryInfo>& infos = store.Info;
    std::vector<uint8_t>& image = store.Image;
    std::vector<size_t> stale;
    for (size_t i = 0; i < infos.size(); ++i)
        if (!infos[i].Fresh) stale.push_back(i);
    if (stale.empty()) return;
    if (image.size() < kImageHead || stale.size() > 8) {
        std::vector<uint8_t> whole(kImageHead, 0);
        whole.reserve(image.size() + 4096);
        for (size_t i = 0; i < infos.size(); ++i) {
            TextEntryInfo& info = infos[i];
            const size_t at = whole.size();
            if (info.Fresh) {
                const auto from = image.begin() + static_cast<std::ptrdiff_t>(info.Offset);
                whole.insert(whole.end(), from, from + static_cast<std::ptrdiff_t>(info.Size));
            } else {
                EncodeRecord(root, i, info, whole);
            }
            info.Offset = at;
            info.Size = whole.size() - at;
        }
        image = std::move(whole);
        return;
    }
    std::vector<uint8_t> bytes;
    for (size_t i : stale) {
        TextEntryInfo& info = infos[i];
        bytes.clear();
        EncodeRecord(root, i, info, bytes);
        const size_t common = std::min(bytes.size(), info.Size);
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(common),
                  image.begin() + static_cast<std::ptrdiff_t>(info.Offset));
        const auto end = image.begin() + static_cast<std::ptrdiff_t>(info.Offset + common);
        if (bytes.size() > info.Size) {
            const size_t grown = bytes.size() - info.Size;
            image.insert(end, bytes.begin() + static_cast<std::ptrdiff_t>(common), bytes.end());
            for (size_t j = i + 1; j < infos.size(); ++j) infos[j].Offset += grown;
        } else if (bytes.size() < info.Size) {
            const size_t shrunk = info.Size - bytes.size();
            image.erase(end, end + static_cast<std::ptrdiff_t>(shrunk));
            for (size_t j = i + 1; j < infos.size(); ++j) infos[j].Offset -= shrunk;
        }
        info.Size = bytes.size();
    }
}

void RefreshImage(Store& store, const BinaryNode& root) {
    try {
        SpliceImage(store, root);
    } catch (...) {
        // Half-moved offsets must never be written out: build it whole next time.
        store.Image.clear();
        for (TextEntryInfo& info : store.Info) info.Fresh = false;
        throw;
    }
}

// The text cache without the records nobody can read any more (expired, or with a broken tick).
// The tree in memory and the image drop them too, so they stay what the file holds.
const std::vector<uint8_t>& SerializeTextCache(Store& store, BinaryNode& root) {
    IndexText(store, root);
    RefreshImage(store, root);
    int64_t now = Platform::Clock().NowTicks();
    std::vector<size_t> kept;
    kept.reserve(root.Count());
    for (size_t i = 0; i < root.Count(); ++i) {
        const TextEntryInfo& info = store.Info[i];
        if (!info.Readable || CacheUtils::IsExpired(info.Tick, info.CacheTime, now)) continue;
        kept.push_back(i);
    }
    std::vector<uint8_t>& image = store.Image;
    if (kept.size() != root.Count()) {
        BinaryNode pruned = BinaryNode::MakeObject();
        std::vector<TextEntryInfo> infos;
        infos.reserve(kept.size());
        size_t end = kImageHead;
        for (size_t i : kept) {
            pruned.Set(root.KeyAt(i), std::move(root.At(i)));
            TextEntryInfo info = store.Info[i];
            // Records only move towards the front: a forward copy within the image is safe.
            std::memmove(image.data() + end, image.data() + info.Offset, info.Size);
            info.Offset = end;
            end += info.Size;
            infos.push_back(info);
        }
        image.resize(end);
        root = std::move(pruned);
        store.Info = std::move(infos);
        store.Pos.clear();
        for (size_t i = 0; i < root.Count(); ++i) store.Pos.emplace(root.KeyAt(i), i);
    }
    const auto count = static_cast<uint32_t>(kept.size());
    image[0] = static_cast<uint8_t>(BinaryTag::Object);
    for (size_t i = 0; i < 4; ++i) image[1 + i] = static_cast<uint8_t>(count >> (8 * i));
    return image;
}

// Runs the body and turns any exception into a log line, so a cache failure looks to the caller
// like a miss or a write that did not happen.
template <typename F>
void Guarded(const char* what, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Log(std::string(what) + ": " + e.what());
    } catch (...) {
        Log(std::string(what) + ": failed");
    }
}

std::optional<BinaryNode> OpenCopy(Store& store) {
    std::optional<BinaryNode> result;
    Guarded("open", [&] {
        // The caller gets its own copy, or nothing if the file cannot be read.
        if (BinaryNode* root = Load(store)) result = *root;
    });
    return result;
}

}  // namespace

std::string CacheUtils::TEXT_CACHE() { return PathOf(TextStore()); }
std::string CacheUtils::BIN_CACHE() { return PathOf(BinStore()); }
std::string CacheUtils::BIN_4EVER() { return PathOf(ForeverStore()); }

void CacheUtils::SetLogSink(std::function<void(const std::string&)> sink) { LogSink() = std::move(sink); }

void CacheUtils::DropLoadedTrees() {
    for (Store* s : {&TextStore(), &BinStore(), &ForeverStore()}) {
        s->Valid = false;
        s->Root.reset();
        s->Image = {};
    }
}

bool CacheUtils::IsExpired(int64_t tick, int32_t cacheTime, int64_t now) {
    // Zero and negative times never expire. A clock set back to before the record's tick leaves
    // the record fresh and keeps the subtraction below from wrapping.
    if (cacheTime <= 0 || now <= tick) return false;
    // Unsigned: the difference of two int64 always fits.
    uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(tick);
    // Strictly greater: a record kept for 60 minutes is still fresh at exactly 60 and expired one
    // tick later.
    return elapsed > static_cast<uint64_t>(cacheTime) * static_cast<uint64_t>(TicksPerMinute);
}

void CacheUtils::PutText(const std::string& key, const std::string& text, int32_t cacheTimeInMinute) {
    Guarded("PutText", [&] {
        Store& store = TextStore();
        BinaryNode* root = LoadForWrite(store);
        if (!root) return;
        IndexText(store, *root);
        size_t at;
        auto it = store.Pos.find(key);
        if (it == store.Pos.end()) {
            root->Set(key, BinaryNode::MakeObject());
            at = root->Count() - 1;
            store.Pos.emplace(key, at);
            // Spliced in at the image's end (when there is an image).
            store.Info.emplace_back().Offset = store.Image.size();
        } else {
            at = it->second;
        }
        BinaryNode& record = root->At(at);
        if (!record.IsObject()) record = BinaryNode::MakeObject();
        record.Set("content", text);
        record.Set("cacheTime", std::to_string(cacheTimeInMinute));
        record.Set("tick", NowTickText());
        store.Info[at].Fresh = false;
        WriteFile(store, SerializeTextCache(store, *root));
    });
}

// Gives nothing for a missing, expired or unreadable record. Reading does not remove an expired
// one; that waits for the next PutText.
std::optional<std::string> CacheUtils::GetText(const std::string& key) {
    std::optional<std::string> result;
    Guarded("GetText", [&] {
        BinaryNode* root = Load(TextStore());
        if (!root) return;
        const BinaryNode* record = root->Find(key);
        if (!record) return;
        result = ContentIfFresh(*record);
    });
    return result;
}

void CacheUtils::ClearAllTextCache() {
    Guarded("ClearAllTextCache", [&] {
        Store& store = TextStore();
        std::string path = PathOf(store);
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) Log("text cache: cannot delete the file");
        // Done even if the deletion failed, so the next load goes by what is really on disk.
        store.Valid = false;
    });
}

void CacheUtils::ClearTextCacheKeepingLocale() {
    // Read before the file is deleted. If no code was cached, an empty text is stored, which
    // API::GetCountryCode takes as a miss.
    std::string locale = GetText(LocaleCacheKey).value_or(std::string());
    ClearAllTextCache();
    PutText(LocaleCacheKey, locale, kLocaleCacheTime);
}

void CacheUtils::PutData(const std::string& key, const std::vector<uint8_t>& bin, int32_t cacheTimeInMinute) {
    // Only a negative time selects the permanent store. Zero goes to the bounded one, where the
    // record does not expire but can still be replaced.
    if (cacheTimeInMinute < 0) {
        Put4EverData(key, bin);
    } else {
        PutCacheData(key, bin, cacheTimeInMinute);
    }
}

// This store has no limit on its count and drops nothing by age; a record stays until its key is
// written again.
void CacheUtils::Put4EverData(const std::string& key, const std::vector<uint8_t>& bin) {
    Guarded("Put4EverData", [&] {
        Store& store = ForeverStore();
        BinaryNode* root = LoadForWrite(store);
        if (!root) return;
        BinaryNode* record = root->Find(key);
        if (!record || !record->IsObject()) record = &root->Set(key, BinaryNode::MakeObject());
        record->Set("content", Base64Encode(bin));
        record->Set("cacheTime", "-1");
        record->Set("tick", NowTickText());
        WriteFile(store, WriteBinaryNode(*root));
    });
}

// One pass looks for the key and, on the way, finds the oldest record in case a place must be
// freed. A known key is updated in place, which restarts its lifetime.
void CacheUtils::PutCacheData(const std::string& key, const std::vector<uint8_t>& bin, int32_t cacheTimeInMinute) {
    Guarded("PutCacheData", [&] {
        Store& store = BinStore();
        BinaryNode* root = LoadForWrite(store);
        if (!root) return;
        std::string content = Base64Encode(bin);
        std::string tick = NowTickText();
        std::string cacheTime = std::to_string(cacheTimeInMinute);

        size_t oldest = 0;
        int64_t oldestTick = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < root->Count(); ++i) {
            BinaryNode& record = root->At(i);
            if (record.IsObject() && record["key"].Text() == key) {
                record.Set("content", std::move(content));
                record.Set("cacheTime", std::move(cacheTime));
                record.Set("tick", std::move(tick));
                WriteFile(store, WriteBinaryNode(*root));
                return;
            }
            int64_t t = 0;
            // A record whose tick cannot be read is the first to go.
            if (!record.IsObject() || !ParseTick(record["tick"].Text(), t)) t = std::numeric_limits<int64_t>::min();
            // Strictly less, so among equal ticks the earliest position is chosen.
            if (t < oldestTick) {
                oldestTick = t;
                oldest = i;
            }
        }
        BinaryNode fresh = BinaryNode::MakeObject();
        fresh.Set("key", key);
        fresh.Set("content", std::move(content));
        fresh.Set("cacheTime", std::move(cacheTime));
        fresh.Set("tick", std::move(tick));
        if (root->Count() < static_cast<size_t>(MAX_BIN_CACHE_COUNT)) {
            root->Add(std::move(fresh));
        } else {
            // A full store overwrites the record with the smallest tick, expired or not: with
            // ticks 50, 20 and 90 the one at index 1 goes.
            root->At(oldest) = std::move(fresh);
        }
        WriteFile(store, WriteBinaryNode(*root));
    });
}

std::optional<std::vector<uint8_t>> CacheUtils::GetData(const std::string& key, bool is4ever) {
    std::optional<std::vector<uint8_t>> result;
    Guarded("GetData", [&] {
        std::optional<std::string> content;
        if (is4ever) {
            BinaryNode* root = Load(ForeverStore());
            if (!root) return;
            const BinaryNode* record = root->Find(key);
            if (!record) return;
            // Permanent data is returned without a look at its tick or cache time.
            content = (*record)["content"].Text();
        } else {
            BinaryNode* root = Load(BinStore());
            if (!root) return;
            for (size_t i = 0; i < root->Count(); ++i) {
                const BinaryNode& record = root->At(i);
                if (record["key"].Text() != key) continue;
                // The search ends at the first record with the key, even if it has expired; the
                // result is then empty.
                content = ContentIfFresh(record);
                break;
            }
        }
        if (!content) return;
        auto bytes = Base64Decode(*content);
        // Damaged content is logged by Guarded and returned as a miss, so the caller can fetch it
        // again.
        if (!bytes) throw std::runtime_error("content is not Base64");
        result = std::move(*bytes);
    });
    return result;
}

std::optional<BinaryNode> CacheUtils::OpenTextCache() { return OpenCopy(TextStore()); }
std::optional<BinaryNode> CacheUtils::OpenBinCache() { return OpenCopy(BinStore()); }
std::optional<BinaryNode> CacheUtils::OpenBin4Ever() { return OpenCopy(ForeverStore()); }

}  // namespace Kesto
