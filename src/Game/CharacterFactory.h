#pragma once
// Turns a spawn command (kind key, instance name, arguments) into a new object: the kind key must
// have a model alias, then the first equal key of the fixed kind-key list picks the creator.
#include "Data/TextTable.h"
#include "Game/SpawnParameters.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Character;
class ModelTable;

using CreatorFunction = Character* (*)(const SpawnParameters&);

class CharacterFactory {
public:
    // Null for empty tokens, an unknown key, a key without a model, or a creator that declines.
    static Character* Create(const std::vector<std::string>& tokens, const ModelTable& models);
    // The kind keys in their fixed order and their creators.
    struct Entry {
        TextId key;
        CreatorFunction create;
    };
    static const std::vector<Entry>& Entries();
    // Decodes the pictures that the objects of every kind with a model in `models` load when they
    // are made (their own, their lasers', beams' and shots'), so that the first of a stage does not
    // decode them in its frame; a kind without a model costs nothing.
    static void PreloadPictures(const ModelTable& models);

    // For tests: puts a creator in place of the first entry with the key and returns the one it
    // replaced (null, and nothing changes, for a key that is not in the list).
    static CreatorFunction ReplaceCreator(const std::string& key, CreatorFunction creator);

    // What the factory has made since the process began or the last ClearTally: each enemy class
    // by its name with how many were made, and each kind key asked for with how many objects it
    // made (0 when every request was declined). Counting only, so play is the same with it.
    struct Tally {
        std::map<std::string, std::int64_t> enemyClasses;
        std::map<std::string, std::int64_t> kindsMade;
    };
    static Tally MadeSoFar();
    static void ClearTally();

private:
    static Character* CreateUncounted(const std::vector<std::string>& tokens, const ModelTable& models);
};
