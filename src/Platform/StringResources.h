#pragma once

namespace plat {

enum class Language { Japanese, English };

// The program's user messages by id (106..133), UTF-8. Null when the id has
// no text in that language; the caller then uses its default text.
const char* ResourceString(unsigned id, Language language);

} // namespace plat
