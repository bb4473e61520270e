// Placeholder bodies; being built.
#include "Game/StageScript.h"

#include "Data/TextTable.h"

StageScript::StageScript() {
    TextTable::Unscramble();
}
bool StageScript::Load(const std::string&, std::uint8_t, bool) { return {}; }
bool StageScript::LoadText(const std::string&, const std::string&, std::uint8_t) { return {}; }
void StageScript::Reset() {}
ScriptEvent StageScript::NextEventAt(std::int32_t, std::int32_t) { return {}; }
std::int32_t StageScript::FindLabel(const std::string&) const { return {}; }
bool StageScript::InsertCommand(std::int32_t, const std::vector<std::string>&, std::uint8_t) { return {}; }
void StageScript::RemoveInserted() {}
std::int32_t StageScript::KeywordIndex(const std::string&) const { return {}; }
void StageScript::SortEvents() {}
