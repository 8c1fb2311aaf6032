/*
 * Reads whole files, and writes them so that the target name never shows partial content. Both
 * writers use one helper that creates the folder, fills a temporary file beside the target and
 * flushes it; only then does the file get its final name, by rename to replace or by link to
 * create once. Flushing before naming is what makes the result survive a crash.
 */
#include "platform/desktop/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace desktop {

namespace {

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            // A signal arrived before any byte was written, so the same range is tried again.
            // Short writes are handled by advancing `done`.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool EnsureFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::path p(path);
    // Parents are made first, by recursion; the comparison stops it at the root, whose parent is
    // itself.
    if (p.has_parent_path() && p.parent_path() != p && !EnsureFolder(p.parent_path().string())) return false;
    // EEXIST is accepted because another process may have just made the folder; the last check
    // still rejects a plain file of that name.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return std::filesystem::is_directory(path, ec);
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::filesystem::path target(path);
    return target.has_parent_path() ? target.parent_path().string() : ".";
}

// `content` in a new private file beside `path`, on disk; its name, or nothing (and no file).
std::optional<std::string> WriteTemporaryBeside(const std::string& path, const std::string& content) {
    if (!EnsureFolder(FolderOf(path))) return std::nullopt;
    // mkstemp() fills in the X's in place. Staying in the target's folder keeps both names on one
    // file system, which rename() and link() need.
    std::string tmp = path + ".tmp.XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return std::nullopt;
    ::fchmod(fd, 0600);
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    // close() can report a late write error, and it must run even after a failed write to release
    // the descriptor.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    return tmp;
}

}  // namespace

bool AtomicWriteFile(const std::string& path, const std::string& content) {
    const auto tmp = WriteTemporaryBeside(path, content);
    if (!tmp) return false;
    if (::rename(tmp->c_str(), path.c_str()) != 0) {
        ::unlink(tmp->c_str());
        return false;
    }
    const std::string folder = FolderOf(path);
    // The rename itself must reach the disk too.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool CreateFileOnce(const std::string& path, const std::string& content) {
    const auto tmp = WriteTemporaryBeside(path, content);
    if (!tmp) return false;
    // link() fails when the target exists, unlike rename(): the first writer wins.
    const bool ok = ::link(tmp->c_str(), path.c_str()) == 0;
    ::unlink(tmp->c_str());
    return ok;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file gives an empty string, not a failure: inserting nothing sets the fail bit on
    // `ss`, not on `in`.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

}  // namespace desktop
