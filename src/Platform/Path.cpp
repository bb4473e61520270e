/*
 * Handles '\' separated paths as text and turns them into '/' form only when the disk is touched.
 * PathMakeFull unifies the separators, puts the current directory before relative paths and leaves
 * "." and ".." to PathNormalise. The functions that split a path return views into the caller's
 * text, so that text must outlive them. PathGetKind, PathOpenRead and PathFileSize go through
 * PathToDisk and treat an empty path as naming nothing.
 */
#include "Platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

namespace plat {
namespace {

// Independent of the locale; bytes of 0x80 and above pass unchanged, so UTF-8 sequences stay
// intact.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool PathEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string PathLower(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        c = LowerAscii(c);
    }
    return out;
}

bool CurrentDirectory(std::string& out) {
    std::vector<char> buffer(4096);
    // The buffer doubles from 4096 bytes up to 2 MiB while getcwd reports ERANGE; other errors
    // give up at once.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    out = buffer.data();
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return true;
}

// Walks the components from right to left, and each ".." cancels the next ordinary component to
// its left. For "\a\b\..\c", "c" is kept, ".." raises skip to 1, "b" uses it up and "a" is kept,
// giving "\a\c". The bare root "\" comes out as an empty string.
bool PathNormalise(std::string_view rest, std::string& out) {
    if (!rest.empty() && rest.back() == '\\') {
        rest.remove_suffix(1);
    }
    std::string result;
    int skip = 0;
    std::string_view remaining = rest;
    std::size_t cut;
    while ((cut = remaining.rfind('\\')) != std::string_view::npos) {
        const std::string_view component = remaining.substr(cut + 1);
        remaining = remaining.substr(0, cut);
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            ++skip;
            continue;
        }
        // An empty component counts here too: in "\a\\..\b" the ".." cancels the empty one, and
        // the result is "\a\b".
        if (skip > 0) {
            --skip;
            continue;
        }
        // Both inserts go to the front, so the separator ends up before its component.
        result.insert(0, component);
        result.insert(0, 1, '\\');
    }
    // Text before the first separator: only a relative remainder has any, and it counts as a
    // component too.
    if (!remaining.empty()) {
        if (remaining == "..") {
            ++skip;
        } else if (remaining != ".") {
            if (skip > 0) {
                --skip;
            } else {
                result.insert(0, remaining);
            }
        }
    }
    // A ".." is left with nothing to cancel, as in "\..". out keeps its old value.
    if (skip > 0) {
        return false;
    }
    out = std::move(result);
    return true;
}

bool PathMakeFull(std::string_view path, std::string& out) {
    std::string joined(path);
    for (char& c : joined) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (joined.empty() || joined[0] != '\\') {
        std::string cwd;
        if (!CurrentDirectory(cwd)) {
            return false;
        }
        // At the root the directory already ends in a separator; a second one would stay in the
        // result as an empty component.
        if (cwd.empty() || cwd.back() != '\\') {
            cwd.push_back('\\');
        }
        joined.insert(0, cwd);
    }
    return PathNormalise(joined, out);
}

std::string_view PathExtension(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory name, so "\a.b\c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return path.substr(dot + 1);
}

std::string_view PathWithoutExtension(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return path;
    }
    return path.substr(0, dot);
}

bool PathParent(std::string_view path, std::string_view& parent) {
    const std::size_t slash = path.rfind('\\');
    // "\a\b" has the parent "\a", but "\a" has none, and parent is then left untouched.
    if (slash == std::string_view::npos || slash == 0) {
        return false;
    }
    parent = path.substr(0, slash);
    return true;
}

std::string PathToDisk(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

PathKind PathGetKind(std::string_view path) {
    if (path.empty()) {
        return PathKind::None;
    }
    struct stat info {};
    if (stat(PathToDisk(path).c_str(), &info) != 0) {
        return PathKind::None;
    }
    // File here means anything that is not a directory, so PathOpenRead can still refuse it.
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::File;
}

std::FILE* PathOpenRead(std::string_view path) {
    if (path.empty()) {
        return nullptr;
    }
    // Never waits on open (a FIFO would block for a writer) and takes only regular files.
    const int fd = ::open(PathToDisk(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* stream = nullptr;
    // The checks use the open descriptor, so they describe the very file that will be read.
    // Non-blocking mode was only wanted for the open and is cleared before the stream is made.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 &&
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        stream = ::fdopen(fd, "rb");
    }
    // On success the stream owns the descriptor and the caller's fclose closes it; otherwise it
    // must be closed here.
    if (stream == nullptr) {
        ::close(fd);
    }
    return stream;
}

bool PathFileSize(std::string_view path, uint32_t& size) {
    struct stat info {};
    if (path.empty() || stat(PathToDisk(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // A size of 4294967295 still passes; one byte more is refused rather than wrapped to 0.
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > 0xFFFFFFFFu) {
        return false;
    }
    size = static_cast<uint32_t>(info.st_size);
    return true;
}

} // namespace plat
