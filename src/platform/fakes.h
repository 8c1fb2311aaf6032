/*
 * Each class answers one service interface from public fields: a test sets the inputs, runs the
 * code that uses the service, then reads back what was recorded. Nothing here reaches the disk,
 * the network, the system clock or a browser. Failure paths are switched on by flags such as
 * failSave, available and refuse. The classes share no state and take no locks.
 */
#pragma once
// In-memory stand-ins for the platform services, for tests and for running without a desktop.
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/services.h"

// The setters keep a key in at most one of the two maps by erasing it from the other. After
// SetInt("a", 1), GetString("a") returns its fallback, even if a string was stored there before.
class FakePreferences : public IPreferences {
public:
    bool HasKey(const std::string& key) const override { return strings.count(key) || ints.count(key); }
    std::string GetString(const std::string& key, const std::string& fallback = "") const override {
        auto it = strings.find(key);
        return it == strings.end() ? fallback : it->second;
    }
    int GetInt(const std::string& key, int fallback = 0) const override {
        auto it = ints.find(key);
        return it == ints.end() ? fallback : it->second;
    }
    void SetString(const std::string& key, const std::string& value) override { ints.erase(key); strings[key] = value; }
    void SetInt(const std::string& key, int value) override { strings.erase(key); ints[key] = value; }
    void DeleteKey(const std::string& key) override { strings.erase(key); ints.erase(key); }
    // Failed saves are counted too, so a test can see that an attempt was made.
    bool Save() override { ++saveCount; return !failSave; }

    std::map<std::string, std::string> strings;
    std::map<std::string, int> ints;
    int saveCount = 0;
    bool failSave = false;
};

class FakeCredentialStore : public ICredentialStore {
public:
    bool Available() const override { return available; }
    std::optional<std::string> Load() override {
        // While unavailable, the secret is hidden but kept: setting available again brings it
        // back.
        if (!available || !secret) return std::nullopt;
        return secret;
    }
    bool Store(const std::string& s) override {
        if (!available) return false;
        // Storing an empty string removes the secret, so the next Load gives nullopt.
        if (s.empty()) secret.reset(); else secret = s;
        return true;
    }
    bool available = true;
    std::optional<std::string> secret;
};

class FakeClock : public IClock {
public:
    int64_t NowTicks() const override { return ticks; }
    double RealtimeSeconds() const override { return seconds; }
    // Moves both clocks together, at 10,000,000 ticks a second: 0.5 adds 5,000,000 ticks. Time
    // stands still between calls.
    void AdvanceSeconds(double s) { seconds += s; ticks += static_cast<int64_t>(s * 10'000'000.0); }
    // 2026-01-01 00:00 local.
    int64_t ticks = 639'028'224'000'000'000;
    double seconds = 0;
};

class FakeRandom : public IRandom {
public:
    // Scripted values first (clamped into the range), then a seeded generator.
    int Range(int minInclusive, int maxExclusive) override {
        // An empty range gives its lower bound and uses up no scripted value.
        if (maxExclusive <= minInclusive) return minInclusive;
        if (!script.empty()) {
            int v = script.front();
            script.pop_front();
            if (v < minInclusive) v = minInclusive;
            // The upper bound is exclusive: a scripted 9 in Range(0, 6) becomes 5.
            if (v >= maxExclusive) v = maxExclusive - 1;
            return v;
        }
        std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
        return d(gen);
    }
    std::deque<int> script;
    std::mt19937 gen{12345};
};

class FakeDeviceId : public IDeviceId {
public:
    std::string Get() override { return id; }
    std::string id = "test-device-0001";
};

class FakeUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override { opened.push_back(url); return true; }
    std::vector<std::string> opened;
};

// A clipboard in memory: headless runs and tests read what was copied.
class FakeClipboard : public IClipboard {
public:
    bool SetText(const std::string& t) override {
        // A refused copy leaves the earlier text and the count as they were.
        if (refuse) return false;
        text = t;
        ++copies;
        return true;
    }
    std::string GetText() override { return text; }
    std::string text;
    int copies = 0;
    bool refuse = false;
};

class FakeDataFolder : public IDataFolder {
public:
    explicit FakeDataFolder(std::string p = "") : path(std::move(p)) {}
    std::string Path() const override { return path; }
    std::string path;
};

class FakeAssets : public IAssets {
public:
    std::string Root() const override { return root; }
    std::optional<std::string> ReadText(const std::string& relativePath) const override {
        auto it = files.find(relativePath);
        // Paths match by exact key; root plays no part in the lookup.
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::string root;
    std::map<std::string, std::string> files;
};
