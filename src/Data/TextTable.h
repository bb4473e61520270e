#pragma once
// One block of NUL-terminated texts addressed by byte offset. Named offsets live in the generated
// "Data/TextIds.h"; include that to refer to an entry.
#include <cstddef>
#include <cstdint>

using TextId = std::uint32_t;

// Readable table, null until TextTable::Unscramble has run.
extern const char* gTextTable;

class TextTable {
public:
    // Makes the table readable in place; later calls do nothing.
    static void Unscramble();
    static bool IsReadable();
    static std::size_t Size();
};

inline const char* Txt(TextId id) { return gTextTable + id; }
