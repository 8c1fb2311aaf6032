#pragma once
// Whole-file writes that a crash cannot leave half done: a temporary file in the same folder,
// flushed to disk, then renamed over the target (and the folder flushed).
#include <optional>
#include <string>

namespace desktop {
bool AtomicWriteFile(const std::string& path, const std::string& content);
// Like AtomicWriteFile, but never replaces an existing file: false when `path` exists
// (another process made it first) or the write failed.
bool CreateFileOnce(const std::string& path, const std::string& content);
std::optional<std::string> ReadWholeFile(const std::string& path);
// Creates the folder and its parents (mode 0700 for the ones it creates).
bool EnsureFolder(const std::string& path);
}  // namespace desktop
