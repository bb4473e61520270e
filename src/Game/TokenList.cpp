// Placeholder bodies; being built.
#include "Game/TokenList.h"

TokenList& TokenList::AddFloat(float) { static std::remove_reference_t<TokenList&> value{}; return value; }
TokenList& TokenList::AddInt(std::int32_t) { static std::remove_reference_t<TokenList&> value{}; return value; }
TokenList& TokenList::AddText(const char*) { static std::remove_reference_t<TokenList&> value{}; return value; }
TokenList& TokenList::AddString(const std::string&) { static std::remove_reference_t<TokenList&> value{}; return value; }
