/*
 * Holds preferences in a map that is filled from a text file at construction and written back
 * whole by Save(). Serialize and Parse mirror each other: fields are escaped, joined by tabs and
 * followed by a checksum of that exact text. A change to the escaping, the hash or its hex form
 * makes existing lines fail the check and be dropped. Getters and setters touch only the map.
 */
#include "platform/desktop/file_preferences.h"

#include <charconv>
#include <cstdio>

#include "platform/desktop/atomic_file.h"
#include "platform/engine/log.h"

namespace {

constexpr const char* kHeader = "pavoro-preferences 1\n";

uint32_t Fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned matters: a sign-extended byte above 127 would alter the upper bits
    // of the hash.
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Tabs and newlines separate fields and lines, so they may not appear raw in a key or text. The
// backslash is escaped too, which keeps a real tab distinct from a typed backslash and t.
std::string Escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') { out += s[i]; continue; }
        // Escape never produces a trailing backslash or an unknown escape, so either one marks the
        // line as damaged.
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

std::string Hex8(uint32_t v) {
    char buf[9];
    // Eight digits and the terminator fill the buffer. Padding and lower case count, because Parse
    // compares the checksum as text.
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

}  // namespace

FilePreferences::FilePreferences(std::string path) : mPath(std::move(path)) {
    if (auto text = desktop::ReadWholeFile(mPath)) {
        mEntries = Parse(*text, &mDamaged);
        if (mDamaged > 0)
            EngineLog::Warning("preferences: skipped " + std::to_string(mDamaged) + " damaged line(s) in " + mPath);
    }
}

// One line per entry: type, key, value, checksum of the first three, tab-separated.
std::string FilePreferences::Serialize(const std::map<std::string, Entry>& entries) {
    std::string out = kHeader;
    for (const auto& [key, e] : entries) {
        // An int 80 under "volume" becomes i, volume and 80 joined by tabs. The checksum covers
        // type and key as well, so damage there is caught too.
        std::string body = std::string(e.isInt ? "i" : "s") + "\t" + Escape(key) + "\t" +
                           (e.isInt ? std::to_string(e.number) : Escape(e.text));
        out += body + "\t" + Hex8(Fnv1a(body)) + "\n";
    }
    return out;
}

std::map<std::string, FilePreferences::Entry> FilePreferences::Parse(const std::string& text, int* damaged) {
    std::map<std::string, Entry> entries;
    int bad = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            ++bad;  // a line cut short by a torn write
            break;
        }
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        // The header carries no checksum and is not required; an altered one has no tab and counts
        // as a damaged line.
        if (line + "\n" == kHeader) continue;
        // The checksum follows the last tab. Escaping leaves no raw tabs inside fields, so a good
        // line has exactly three.
        const size_t t3 = line.rfind('\t');
        if (t3 == std::string::npos) { ++bad; continue; }
        const std::string body = line.substr(0, t3);
        if (line.substr(t3 + 1) != Hex8(Fnv1a(body))) { ++bad; continue; }
        const size_t t1 = body.find('\t');
        const size_t t2 = t1 == std::string::npos ? t1 : body.find('\t', t1 + 1);
        // The type is a single character, so the first tab must be at 1. In the "volume" example
        // t2 is 8: the key is the 6 characters from 2, the value starts at 9.
        if (t2 == std::string::npos || t1 != 1) { ++bad; continue; }
        std::string key, value;
        if (!Unescape(body.substr(2, t2 - 2), key) || !Unescape(body.substr(t2 + 1), value)) { ++bad; continue; }
        Entry e;
        if (body[0] == 'i') {
            e.isInt = true;
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), e.number);
            // from_chars stops at the first non-digit without an error, so the end is checked too;
            // otherwise "80x" would read as 80. Overflow shows up in `ec`.
            if (ec != std::errc() || ptr != value.data() + value.size()) { ++bad; continue; }
        } else if (body[0] == 's') {
            e.text = std::move(value);
        } else {
            ++bad;
            continue;
        }
        // If a key occurs twice, the later line wins.
        entries[key] = std::move(e);
    }
    if (damaged) *damaged = bad;
    return entries;
}

bool FilePreferences::HasKey(const std::string& key) const { return mEntries.count(key) > 0; }

std::string FilePreferences::GetString(const std::string& key, const std::string& fallback) const {
    auto it = mEntries.find(key);
    // An entry of the other type counts as absent, so the fallback can come back even when HasKey
    // is true.
    return it == mEntries.end() || it->second.isInt ? fallback : it->second.text;
}

int FilePreferences::GetInt(const std::string& key, int fallback) const {
    auto it = mEntries.find(key);
    return it == mEntries.end() || !it->second.isInt ? fallback : it->second.number;
}

// Replaces the whole entry, so a key that held an int becomes a string.
void FilePreferences::SetString(const std::string& key, const std::string& value) {
    Entry e;
    e.text = value;
    mEntries[key] = std::move(e);
}

void FilePreferences::SetInt(const std::string& key, int value) {
    Entry e;
    e.isInt = true;
    e.number = value;
    mEntries[key] = std::move(e);
}

void FilePreferences::DeleteKey(const std::string& key) { mEntries.erase(key); }

// After a failed write the changes stay in memory, and a later call can try again.
bool FilePreferences::Save() {
    if (desktop::AtomicWriteFile(mPath, Serialize(mEntries))) return true;
    EngineLog::Error("preferences: could not write " + mPath);
    return false;
}
