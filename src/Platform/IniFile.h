#pragma once

#include <cstddef>
#include <string>

namespace plat {

// Replaces the file's contents so that a failure at any point leaves the old file untouched:
// the bytes go to a new temporary file in the same folder, every write, the flush to disk and
// the close are checked, and only then is the temporary file renamed over the path.
bool file_replace(const std::string& path, const void* data, size_t size);

// Writes a file that must not exist yet, written whole and checked as file_replace does; an
// existing entry at the path is never touched.
enum class NewFile { Created, Exists, Failed };
NewFile file_create_new(const std::string& path, const void* data, size_t size);
// The same, but returns once the whole file is in place and leaves its flush to disk to a worker
// thread, for a file made on the way to the title. Until the flush has run a power loss may leave
// the new file short; it never damages an older file, as there is none.
NewFile file_create_new_flush_later(const std::string& path, const void* data, size_t size);
// Returns once every flush that file_create_new_flush_later left to a worker has run.
void wait_for_background_flushes();

// Removes from the folder the temporary files that file_replace and file_create_new leave when
// their process dies before renaming them ("NAME.PID.N.tmp"), for NAME ending in `suffix` and PID
// no longer a running process. Only regular files go; returns how many.
int remove_stale_temporaries(const std::string& folder, const std::string& suffix);

// Reads the whole file; false when it cannot be opened or read.
bool file_read_all(const std::string& path, std::string& contents);

// Opens for reading without ever waiting (a FIFO does not block for a writer) and keeps only a
// regular file of at most maxBytes. Missing: nothing is there; Unusable: something is there that
// is not such a file (a FIFO, a device, a folder, an oversized file) or it cannot be read.
enum class RegularRead { Read, Missing, Unusable };
RegularRead file_read_regular(const std::string& path, std::string& contents, size_t maxBytes);
// The open descriptor of a regular file (never blocking on open), or -1 with errno set
// (ENOENT when nothing is there, EINVAL when it is not a regular file).
int file_open_regular(const std::string& path);

// True when the path names an existing file system entry of any kind.
bool file_exists(const std::string& path);

// Initialisation files with the private-profile rules the settings code relies on: "[section]"
// lines, "key=value" lines, section and key names compared without regard to ASCII case,
// blanks around names and values trimmed, other lines kept as they are when the file is
// rewritten. Every call reads the file afresh; every write replaces it atomically.
class IniFile {
public:
    // The value as an integer: an optional '-' then decimal digits up to the first non-digit
    // ("12ab" is 12, "abc" is 0); the default when the file, section or key is missing.
    static int ReadInt(const std::string& path, const char* section, const char* key, int defaultValue);

    // Copies the value (one pair of surrounding quotes removed) or the default (null reads as "")
    // into the buffer, cut to size - 1 bytes and terminated; returns the number of bytes copied.
    static size_t ReadString(const std::string& path, const char* section, const char* key,
                             const char* defaultValue, char* buffer, size_t size);

    // Sets the key, creating the file and the section as needed; a null value deletes the key.
    // The new contents go to a temporary file in the same folder that is renamed over the old
    // one only after every write and the close succeeded; false when anything failed.
    static bool WriteString(const std::string& path, const char* section, const char* key, const char* value);

    // The readers above on text already in memory.
    static int IntFromText(const std::string& text, const char* section, const char* key, int defaultValue);
    static std::string StringFromText(const std::string& text, const char* section, const char* key,
                                      const char* defaultValue);

    // The same edits on text in memory (the file's contents), for the readers above and tests.
    static bool FindValue(const std::string& text, const char* section, const char* key, std::string& value);
    static std::string Edit(const std::string& text, const char* section, const char* key, const char* value);
};

} // namespace plat
