/*
 * Reads and writes whole files and edits INI text on top of that. Writers put the bytes in a
 * temporary file beside the target and then rename or hard-link it into place, with an exclusive
 * create as fallback where links are not supported. INI calls split the text into parsed lines,
 * look up a section and then a key inside it, and an edit joins the lines again. The state shared
 * between calls is the counter behind temporary names and the list of background flush threads,
 * which is joined on request or at exit.
 */
#include "Platform/IniFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// Keeps the temporary names of threads in one process apart; the process id in the name does so
// between processes.
std::atomic<unsigned> gTempCounter{0};

// A write may take only part of the bytes, so the loop moves on by what was taken until none are
// left. An interrupted call is simply repeated.
bool WriteAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Later skips only the fsync; write and close errors still count as failure.
enum class Flush { Now, Later };

// Every write, the flush to disk (unless it is left for later) and the close must succeed.
bool WriteAndClose(int fd, const void* data, size_t size, Flush flush) {
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size);
    ok = ok && (flush == Flush::Later || ::fsync(fd) == 0);
    // The close comes first in the expression so that the descriptor is released even when a write
    // or the flush has failed.
    return (::close(fd) == 0) && ok;
}

// Writes the bytes to a new temporary file beside the path, closed; empty on failure.
std::string WriteTemporary(const std::string& path, const void* data, size_t size, Flush flush) {
    char suffix[48];
    // Needs at most 1 + 20 + 1 + 10 + 4 = 36 characters and a terminator, which fits the 48 bytes.
    // TemporaryOwner parses this same pattern, so the two must change together.
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()), gTempCounter.fetch_add(1));
    const std::string temp = path + suffix;
    // O_EXCL makes a name already in use fail the call instead of overwriting another writer's
    // file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::string();
    }
    if (!WriteAndClose(fd, data, size, flush)) {
        ::unlink(temp.c_str());
        return std::string();
    }
    return temp;
}

// Opens the file again by its path, because the descriptor that wrote it is closed by then. If the
// path can no longer be opened there is nothing to flush and the call returns quietly.
void FlushFile(const std::string& path) {
    const int fd = file_open_regular(path);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The workers of the flushes left for later; joined at the latest when the program exits.
class BackgroundFlushes {
public:
    // Destroying a std::thread that is still joinable ends the program, so the workers must be
    // joined before the vector goes.
    ~BackgroundFlushes() { JoinAll(); }

    void Start(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        try {
            // Room first, so that a started worker always finds its place.
            workers_.reserve(workers_.size() + 1);
            // The path is captured by value, since the worker may outlive the caller's string.
            workers_.emplace_back([path] { FlushFile(path); });
        } catch (const std::exception&) {
            // No thread to be had: the flush is still owed, so it runs here.
            FlushFile(path);
        }
    }

    void JoinAll() {
        // The list is taken over under the lock but joined outside it, so Start can add a new
        // worker while this call waits for slow disks.
        std::vector<std::thread> running;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            running.swap(workers_);
        }
        for (std::thread& worker : running) {
            worker.join();
        }
    }

private:
    std::mutex mutex_;
    // Guarded by mutex_. A finished worker stays here until JoinAll collects it.
    std::vector<std::thread> workers_;
};

// Built on first use, and destroyed at normal program exit, where the destructor waits for the
// remaining workers.
BackgroundFlushes& Flushes() {
    static BackgroundFlushes flushes;
    return flushes;
}

// Tests the half-open range from..to. An empty range is false, which rejects names with nothing
// between two dots.
bool AllDigits(const std::string& s, size_t from, size_t to) {
    if (from >= to) {
        return false;
    }
    for (size_t i = from; i < to; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
    }
    return true;
}

// The process id of a temporary name "NAME.PID.N.tmp" with NAME ending in `suffix`, or -1.
long TemporaryOwner(const std::string& name, const std::string& suffix) {
    // Works from the end of the name. For "a.ini.812.3.tmp" and suffix ".ini" the counter ends at
    // 11, its dot is at 9 and the dot before the id is at 5; the four characters before that are
    // ".ini", so the result is 812.
    static const std::string kTail = ".tmp";
    if (name.size() <= kTail.size() || name.compare(name.size() - kTail.size(), kTail.size(), kTail) != 0) {
        return -1;
    }
    const size_t counterEnd = name.size() - kTail.size();
    const size_t counterDot = name.rfind('.', counterEnd - 1);
    if (counterDot == std::string::npos || counterDot == 0 || !AllDigits(name, counterDot + 1, counterEnd)) {
        return -1;
    }
    const size_t pidDot = name.rfind('.', counterDot - 1);
    if (pidDot == std::string::npos || !AllDigits(name, pidDot + 1, counterDot) || counterDot - pidDot - 1 > 10) {
        return -1;
    }
    if (pidDot < suffix.size() || name.compare(pidDot - suffix.size(), suffix.size(), suffix) != 0) {
        return -1;
    }
    // strtol stops at the dot after the id, so the rest of the name does no harm.
    return std::strtol(name.c_str() + pidDot + 1, nullptr, 10);
}

} // namespace

// A folder that cannot be opened counts as having nothing to remove and gives 0.
int remove_stale_temporaries(const std::string& folder, const std::string& suffix) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone lets the
        // file go, as EPERM means a process is there under another user. Ids of 0 or below are
        // skipped because kill would take them for process groups, and this process's own files
        // because another thread may be writing them.
        const long owner = TemporaryOwner(name, suffix);
        // A process that still runs may be writing it (a reused id keeps a file, which is harmless).
        if (owner <= 0 || owner == self || ::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat st{};
        // The entry itself is examined, not what a link points to, so symbolic links stay.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

bool file_replace(const std::string& path, const void* data, size_t size) {
    if (path.empty()) {
        return false;
    }
    const std::string temp = WriteTemporary(path, data, size, Flush::Now);
    if (temp.empty()) {
        return false;
    }
    // The temporary file lies in the target's folder, which lets rename swap the entry in one step
    // rather than needing a copy across file systems.
    const bool ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

namespace {

// Common part of the two file_create_new functions. The temporary file gets the final name as a
// second link and then loses its first one, so the contents are never copied.
NewFile CreateNew(const std::string& path, const void* data, size_t size, Flush flush) {
    if (path.empty()) {
        return NewFile::Failed;
    }
    const std::string temp = WriteTemporary(path, data, size, flush);
    if (temp.empty()) {
        return NewFile::Failed;
    }
    // A hard link never replaces an existing entry, so the complete file appears at once or not at all.
    const int linked = ::link(temp.c_str(), path.c_str());
    // Saved at once, because the unlink that follows may overwrite errno.
    const int error = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
        return NewFile::Created;
    }
    if (error == EEXIST) {
        return NewFile::Exists;
    }
    // These two errors are how link reports that the file system does not support it; with any
    // other error the fallback would not help.
    if (error != EPERM && error != EOPNOTSUPP) {
        return NewFile::Failed;
    }
    // A file system without hard links: created exclusively in place, removed again when incomplete.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno == EEXIST ? NewFile::Exists : NewFile::Failed;
    }
    // Removing the path is allowed here because O_EXCL proved that this call created it. In this
    // fallback the name is visible before its contents are complete.
    if (!WriteAndClose(fd, data, size, flush)) {
        ::unlink(path.c_str());
        return NewFile::Failed;
    }
    return NewFile::Created;
}

} // namespace

NewFile file_create_new(const std::string& path, const void* data, size_t size) {
    return CreateNew(path, data, size, Flush::Now);
}

NewFile file_create_new_flush_later(const std::string& path, const void* data, size_t size) {
    const NewFile result = CreateNew(path, data, size, Flush::Later);
    // With Exists or Failed there is no new file of this call at the path, so no flush is owed.
    if (result == NewFile::Created) {
        Flushes().Start(path);
    }
    return result;
}

void wait_for_background_flushes() {
    Flushes().JoinAll();
}

int file_open_regular(const std::string& path) {
    // O_NONBLOCK is for the open itself: without it a FIFO would hold the caller until a writer
    // came. The type is checked on the open descriptor, so the entry cannot be exchanged between
    // check and use.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which could change errno; file_read_regular tells Missing from
        // Unusable by this value.
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait; cleared anyway so the descriptor behaves as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

// The contents are filled only when the result is Read; otherwise they are left empty.
RegularRead file_read_regular(const std::string& path, std::string& contents, size_t maxBytes) {
    contents.clear();
    const int fd = file_open_regular(path);
    if (fd < 0) {
        // ENOTDIR means that a leading part of the path is not a folder, so nothing can exist at
        // the path either.
        return errno == ENOENT || errno == ENOTDIR ? RegularRead::Missing : RegularRead::Unusable;
    }
    struct stat st;
    // Turns an oversized file away before any of it is read; the loop repeats the test on the
    // bytes that really arrive.
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return RegularRead::Unusable;
    }
    // One byte past the limit shows a file that grew since fstat.
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // With a limit of 100, a file that grew to 101 bytes after fstat gives 0 + 101 > 100 and
        // is refused, not cut short.
        if (contents.size() + static_cast<size_t>(n) > maxBytes) {
            ok = false;
            break;
        }
        contents.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) {
        contents.clear();
        return RegularRead::Unusable;
    }
    return RegularRead::Read;
}

// Has no size limit. After a read error the contents may hold the part read so far, so callers
// must look at the result first.
bool file_read_all(const std::string& path, std::string& contents) {
    contents.clear();
    const int fd = file_open_regular(path);
    if (fd < 0) {
        return false;
    }
    // From here on the stream owns the descriptor and fclose closes it; only a failed fdopen
    // leaves the close to this function.
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        contents.append(chunk, n);
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Follows symbolic links, so a link whose target is gone counts as missing.
bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// A fixed set rather than isspace, so the locale has no say and bytes of UTF-8 characters are not
// taken for blanks.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Trims the half-open range begin..end, where begin may equal the length of s. A range of blanks
// alone gives an empty string.
std::string Trim(const std::string& s, size_t begin, size_t end) {
    while (begin < end && IsBlank(s[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

bool EqualNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

enum class LineKind { Other, Section, Key };

// Join writes only the text; kind, name and value serve the lookups. An edit must therefore change
// the text to have any effect on the file.
struct Line {
    std::string text; // without its line end
    LineKind kind = LineKind::Other;
    std::string name;  // section or key name, trimmed
    std::string value; // key value, trimmed
};

// A line break at the very end adds no empty line after it, while an empty line in the middle is
// kept as an entry of kind Other.
std::vector<Line> Split(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > pos && text[end - 1] == '\r') {
            --end;
        }
        Line line;
        line.text = text.substr(pos, end - pos);
        // A UTF-8 byte-order mark written by some editors is kept in the text but not parsed.
        const size_t skip = (pos == 0 && line.text.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0;
        const std::string trimmed = Trim(line.text, skip, line.text.size());
        if (!trimmed.empty() && trimmed[0] == '[') {
            // Without a closing bracket the rest of the line is the name; anything after the
            // bracket is ignored.
            const size_t close = trimmed.find(']');
            line.kind = LineKind::Section;
            line.name = Trim(trimmed, 1, close == std::string::npos ? trimmed.size() : close);
        } else if (!trimmed.empty() && trimmed[0] != ';') {
            // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A ';' starts
            // a comment only at the beginning of a line: "k=5 ; x" has the value "5 ; x".
            const size_t eq = trimmed.find('=');
            if (eq != std::string::npos) {
                line.kind = LineKind::Key;
                line.name = Trim(trimmed, 0, eq);
                line.value = Trim(trimmed, eq + 1, trimmed.size());
            }
        }
        lines.push_back(std::move(line));
        pos = next;
    }
    return lines;
}

// Index of the first section line of that name, or -1.
long FindSection(const std::vector<Line>& lines, const char* section) {
    // When a section name occurs twice only the first one is used, for reading and for editing.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && EqualNoCase(lines[i].name, section)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// One past the last line that belongs to the section starting at index s.
size_t SectionEnd(const std::vector<Line>& lines, size_t s) {
    size_t i = s + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) {
        ++i;
    }
    return i;
}

// Index s must be that of a section line. The search stops at the next section, and the first of
// several equal keys wins.
long FindKey(const std::vector<Line>& lines, size_t s, const char* key) {
    const size_t end = SectionEnd(lines, s);
    for (size_t i = s + 1; i < end; ++i) {
        if (lines[i].kind == LineKind::Key && EqualNoCase(lines[i].name, key)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// A value is one line: anything from a line break on is dropped so that a value cannot
// inject further keys or sections.
std::string OneLine(const char* value) {
    std::string v(value);
    const size_t cut = v.find_first_of("\r\n");
    if (cut != std::string::npos) {
        v.resize(cut);
    }
    return v;
}

// Ends each line with a single newline, so rewritten text loses its carriage returns and gains a
// final newline if it had none.
std::string Join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}

} // namespace

// The value is assigned only when the key is found; on false it keeps what the caller had in it.
bool IniFile::FindValue(const std::string& text, const char* section, const char* key, std::string& value) {
    if (!section || !key) {
        return false;
    }
    const std::vector<Line> lines = Split(text);
    const long s = FindSection(lines, section);
    if (s < 0) {
        return false;
    }
    const long k = FindKey(lines, static_cast<size_t>(s), key);
    if (k < 0) {
        return false;
    }
    value = lines[static_cast<size_t>(k)].value;
    // Blanks were trimmed before this, so quotes preserve the blanks inside them. The length test
    // keeps a lone quote character from matching itself as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

// A null value means delete, and text with nothing to delete comes back unchanged, which
// WriteString uses to avoid a write. On empty text, section "s", key "k" and value "1" give "[s]",
// then "k=1".
std::string IniFile::Edit(const std::string& text, const char* section, const char* key, const char* value) {
    if (!section || !key) {
        return text;
    }
    std::vector<Line> lines = Split(text);
    const long s = FindSection(lines, section);
    if (s < 0) {
        if (!value) {
            return text;
        }
        // Sets the new section apart with one empty line, unless the text is empty or already ends
        // with a blank line.
        if (!lines.empty() && !Trim(lines.back().text, 0, lines.back().text.size()).empty()) {
            lines.push_back(Line{});
        }
        lines.push_back(Line{std::string("[") + section + "]", LineKind::Section, section, {}});
        lines.push_back(Line{std::string(key) + "=" + OneLine(value), LineKind::Key, key, {}});
        return Join(lines);
    }
    const long k = FindKey(lines, static_cast<size_t>(s), key);
    if (k >= 0) {
        if (value) {
            // The whole line is replaced, so the key takes the caller's spelling and blanks around
            // '=' disappear.
            lines[static_cast<size_t>(k)].text = std::string(key) + "=" + OneLine(value);
        } else {
            lines.erase(lines.begin() + k);
        }
        return Join(lines);
    }
    if (!value) {
        return text;
    }
    // After the section's last non-blank line, so blank separators stay before the next section.
    size_t at = SectionEnd(lines, static_cast<size_t>(s));
    // For "[a]", "x=1", "", "[b]" the section ends at index 3, the blank line moves the position
    // to 2, and the key goes right after "x=1". The lower bound keeps the key below its header
    // when the section holds only blanks.
    while (at > static_cast<size_t>(s) + 1 &&
           Trim(lines[at - 1].text, 0, lines[at - 1].text.size()).empty()) {
        --at;
    }
    lines.insert(lines.begin() + static_cast<long>(at),
                 Line{std::string(key) + "=" + OneLine(value), LineKind::Key, key, {}});
    return Join(lines);
}

// A key that is present but holds no number gives 0, not the default. Only '-' is accepted as a
// sign, so "+5" is 0 as well.
int IniFile::IntFromText(const std::string& text, const char* section, const char* key, int defaultValue) {
    std::string value;
    if (!FindValue(text, section, key, value)) {
        return defaultValue;
    }
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && value[i] == '-') {
        negative = true;
        ++i;
    }
    // For example, 4294967297 comes out as 1.
    uint32_t magnitude = 0; // wraps like a 32-bit register instead of overflowing
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10u + static_cast<uint32_t>(value[i] - '0');
    }
    if (negative) {
        // Negated while unsigned, where wrapping is defined: 12 becomes 4294967284, which converts
        // to -12.
        magnitude = 0u - magnitude;
    }
    return static_cast<int>(magnitude);
}

// The default replaces a missing key only; a line "k=" yields the empty string.
std::string IniFile::StringFromText(const std::string& text, const char* section, const char* key,
                                    const char* defaultValue) {
    std::string value;
    if (!FindValue(text, section, key, value)) {
        value = defaultValue ? defaultValue : "";
    }
    return value;
}

int IniFile::ReadInt(const std::string& path, const char* section, const char* key, int defaultValue) {
    std::string text;
    if (!file_read_all(path, text)) {
        return defaultValue;
    }
    return IntFromText(text, section, key, defaultValue);
}

size_t IniFile::ReadString(const std::string& path, const char* section, const char* key,
                           const char* defaultValue, char* buffer, size_t size) {
    // Nothing is written in this case, not even a terminator. It also keeps size - 1 below from
    // wrapping.
    if (!buffer || size == 0) {
        return 0;
    }
    std::string text;
    // A failed read may have left part of the file in the text; clearing it makes the lookup end
    // in the default.
    if (!file_read_all(path, text)) {
        text.clear();
    }
    const std::string value = StringFromText(text, section, key, defaultValue);
    // The count leaves out the terminator: "hello" with a size of 4 is stored as "hel" and returns
    // 3.
    const size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return n;
}

// Reads, edits and replaces the whole file without locking it in between, so of two writes at the
// same time the last rename stands.
bool IniFile::WriteString(const std::string& path, const char* section, const char* key, const char* value) {
    if (!section || !key) {
        return false;
    }
    std::string text;
    if (!file_read_all(path, text)) {
        // Only a file that does not exist yet may start empty; any other failure must not
        // replace a file we could not read.
        if (file_exists(path)) {
            return false;
        }
        text.clear();
    }
    const std::string edited = Edit(text, section, key, value);
    // Unchanged text needs no write. Deleting a key from a file that does not exist ends here too,
    // and succeeds without creating the file.
    if (edited == text && (!value || file_exists(path))) {
        return true;
    }
    return file_replace(path, edited.data(), edited.size());
}

} // namespace plat
