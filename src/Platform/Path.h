#pragma once

// Paths as the data layer names them: '\' separated, compared ignoring ASCII case, rooted at the
// file system root. Disk access converts '\' to '/'.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

enum class PathKind { None = 0, File = 1, Directory = 2 };

// Byte-wise compare ignoring the case of ASCII letters.
bool PathEqualNoCase(std::string_view a, std::string_view b);
std::string PathLower(std::string_view path);

// The process's current directory in '\' form ("\home\x"), or false.
bool CurrentDirectory(std::string& out);

// Makes a path absolute ('/' accepted as a separator, a leading separator means the root,
// anything else joins the current directory) and resolves "." and "..". One trailing separator
// is dropped and empty components stay. False when ".." climbs above the root.
bool PathMakeFull(std::string_view path, std::string& out);
// The normalisation step alone, on an already absolute '\' path.
bool PathNormalise(std::string_view rest, std::string& out);

// The text after the last '.' that follows the last '\' ("" when there is none).
std::string_view PathExtension(std::string_view path);
// The path cut at the last '.' after the last '\' (unchanged when there is none).
std::string_view PathWithoutExtension(std::string_view path);
// The text before the last '\'; false when there is none or it would be the bare root.
bool PathParent(std::string_view path, std::string_view& parent);

std::string PathToDisk(std::string_view path);
PathKind PathGetKind(std::string_view path);
// Opens a file for binary reading, or null.
std::FILE* PathOpenRead(std::string_view path);
// The size of a regular file; false when it cannot be had or does not fit 32 bits.
bool PathFileSize(std::string_view path, uint32_t& size);

} // namespace plat
