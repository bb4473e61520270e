// Placeholder bodies; being built.
#include "Game/ModelTable.h"

bool ModelTable::Register(const std::string&, const std::string&, const std::string&) { return {}; }
std::int32_t ModelTable::Find(const std::string&) const { return {}; }
void ModelTable::ReleaseAll() {}
