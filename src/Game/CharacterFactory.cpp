// Placeholder bodies; being built.
#include "Game/CharacterFactory.h"

Character* CharacterFactory::Create(const std::vector<std::string>&, const ModelTable&) { return {}; }
const std::vector<CharacterFactory::Entry>& CharacterFactory::Entries() {
    static const std::vector<Entry> entries;
    return entries;
}
