/*
 * Moves counts from the running game to a printed report. CurrentCensusCounts copies the tallies
 * kept by CharacterFactory and stagetally, CensusRecordLines turns them into text, and
 * ReadCensusRecordLine adds such text back into a CensusCounts, so several runs can be summed
 * before MakeCensusReport. Visual words keep the type of the visual that handled them until the
 * report, where WordKey moves them to the defining type. Two fixed tables decide which names are
 * reported even at zero. Kinds are carried and summed but have no part in the report.
 */
#include "Census.h"

#include "Game/CharacterFactory.h"
#include "Visual/StageVisualTally.h"

#include <cstdlib>
#include <sstream>

namespace {

// Every enemy class the game can construct (abstract bases left out).
const std::vector<std::string> kEnemyClasses = {
    "EnemyAttacker", "EnemyBeamFrigate", "EnemyBeamFrigateEscort", "EnemyBeamFrigateHeavy",
    "EnemyBeamScout", "EnemyBeamWheel", "EnemyBossDelegator", "EnemyBossFormation",
    "EnemyBossKnight", "EnemyBossParticleTrail", "EnemyBossSixTurrets", "EnemyBossThreeForms",
    "EnemyBossTurret", "EnemyBossTwinUnitA", "EnemyBossTwinUnitB", "EnemyBossTwinUnits",
    "EnemyCarrier", "EnemyCarrierModule", "EnemyCraftHatch", "EnemyCraftLauncher",
    "EnemyDarter", "EnemyDarterPath", "EnemyDarterSmall", "EnemyDasher",
    "EnemyDasherAimed", "EnemyDasherCore", "EnemyDasherRing", "EnemyEscortCarrier",
    "EnemyEscortDecoy", "EnemyEscortGunner", "EnemyEscortHatch", "EnemyEscortLeader",
    "EnemyFighterAimer", "EnemyFighterCruiser", "EnemyFighterGunner", "EnemyFighterLeader",
    "EnemyFighterSplitter", "EnemyFighterStraight", "EnemyFighterSweeper", "EnemyFighterSwooper",
    "EnemyFighterTracker", "EnemyFighterWanderer", "EnemyFormationBeamerA", "EnemyFormationBeamerB",
    "EnemyFormationFighterA", "EnemyFormationFighterB", "EnemyFormationFighterC", "EnemyFormationFighterD",
    "EnemyFormationGuardA", "EnemyFormationGuardB", "EnemyFormationLauncher", "EnemyFormationLeader",
    "EnemyGunPod", "EnemyHatchCarrier", "EnemyHeavyCarrier", "EnemyHeavyGunship",
    "EnemyHeavyLauncher", "EnemyHeavyLauncherB", "EnemyHomingBattleship", "EnemyInterceptor",
    "EnemyInterceptorGunner", "EnemyInterceptorLaser", "EnemyKnightCharger", "EnemyKnightDrone",
    "EnemyKnightEscort", "EnemyKnightGunner", "EnemyKnightLauncher", "EnemyKnightPathFlyer",
    "EnemyLaserAttacker", "EnemyLaserAttackerEscorted", "EnemyLaserBattleship", "EnemyLaserGunship",
    "EnemyLightOrb", "EnemyMiddleBossEscorted", "EnemyMiddleBossStage1A", "EnemyMiddleBossStage1B",
    "EnemyMiddleBossStage3", "EnemyMiddleEscortStage2", "EnemyMiddleEscortStage5", "EnemyMiddlePlayer",
    "EnemyMiddlePodReleaser", "EnemyMissileLauncher", "EnemyMothership", "EnemyOrbPod",
    "EnemyPathRaider", "EnemyPathRaiderHeavy", "EnemyReplicator", "EnemyReplicatorStage0",
    "EnemyScout", "EnemyScoutNeedle", "EnemySeeker", "EnemySeekerPod",
    "EnemySlowTrap", "EnemySmallCraft", "EnemySmallCraftRing", "EnemySniper",
    "EnemySpriteBurst", "EnemySpriteDrone", "EnemySpriteShot", "EnemySpriteShotArmoured",
    "EnemyStageSetBasic", "EnemyStageSetGunner", "EnemyStageSetHeavy", "EnemyStageSetLaser",
    "EnemyStageSetSplitter", "EnemyStriker", "EnemyStrikerSmall", "EnemySwarmAimer",
    "EnemySwarmPath", "EnemySwarmShooter", "EnemySwarmSpray", "EnemyTrailMissileAimed",
    "EnemyTrailMissileBlast", "EnemyTrailMissileGiant", "EnemyTrailMissileLarge", "EnemyTrailMissileSmall",
    "EnemyTrailMissileTurning", "EnemyTwinRotor",
};

// The stage visuals by their script type keyword: the type whose words a visual of this type also
// takes (empty for none the census lists), and the command words the type itself defines.
struct VisualType {
    // Has to be unique in the table, since FindType stops at the first match.
    const char* type;
    // Must be a string and not null, because WordKey reads its first character.
    const char* base;
    // Holds only words the type defines itself. One repeated from the base would be counted here
    // and no longer under the base.
    std::vector<const char*> words;
};

// Row order sets the order of the visual lines in the report; a base may stand before or after the
// types that name it. The same word under two unrelated types, such as fadeangle, gives two
// separate lines.
const std::vector<VisualType> kVisualTypes = {
    {"scenecamera", "", {"attachplayer", "detachplayer", "effecttrails", "effectburst"}},
    {"scenegrid", "scenecamera", {"detachgrid", "fogoff", "hideship", "continue"}},
    {"scenecones", "scenecamera", {"fadeincones", "continue"}},
    {"sceneglow", "scenecamera", {"hideglow"}},
    {"scenevariant", "", {"releasevariant", "sceneloop", "shiftvariantnode", "loopsideways"}},
    {"sceneview4", "scenecamera", {"linkedjoin", "linkedsteer", "linkedloop", "linkedfinish"}},
    {"screengradient", "", {"gradientcolor", "gradientsplit"}},
    {"s1back", "", {"showmodel"}},
    {"skysphere", "", {"show", "hide", "fadeangle", "fadelevel", "fadeflatness", "fadespeed"}},
    {"particles", "", {"show", "stop", "raiseparticles"}},
    {"spinningmodels", "", {"advancemodels", "restartmodels", "stopmodelloop", "fadeangle", "fadelevel", "fadespeed"}},
    {"scenedimmed", "", {}},
    {"scenegraph", "", {"show", "hide"}},
    {"scenegraphflat", "", {"show", "hide"}},
    {"risingparticles", "", {"gradientcolor", "fadeparticlerate", "fadeparticleopacity"}},
    {"scenescroller", "", {"startscroll", "stoprecycle", "fadeoutobjects"}},
    {"nodemarkers", "", {"fadein", "fadeout"}},
    {"targetsphere", "", {}},
    {"turntable", "", {"hide"}},
    {"trackedmodels", "", {"alignrow", "depthto", "plainobjects", "replacetiles", "speedto"}},
    {"stagetimeline", "", {"settimelinestate"}},
    {"tilewall", "", {"loop", "loopsideways"}},
    {"targetaura", "", {"setauramode", "showauramarker"}},
    {"darkness", "", {}},
};

// Returns a pointer into the constant table, so it stays valid, or null for a type that has no
// row.
const VisualType* FindType(const std::string& type) {
    for (const VisualType& entry : kVisualTypes)
        if (type == entry.type)
            return &entry;
    return nullptr;
}

// The census key of a word a visual of the type handled: the nearest type up its bases that
// defines the word; empty for a word none of them defines (the words every visual takes).
std::string WordKey(const std::string& type, const std::string& word) {
    // The table's bases form no cycle; the bound only guards an edit that would make one.
    const VisualType* entry = FindType(type);
    // The nearest definition wins. For "scenegrid" and "effectburst" the first pass finds nothing
    // and the second returns "scenecamera effectburst", while "continue" already matches on the
    // first pass and stays with scenegrid.
    for (std::size_t depth = 0; entry != nullptr && depth < kVisualTypes.size(); ++depth) {
        for (const char* own : entry->words)
            if (word == own)
                return std::string(entry->type) + " " + word;
        // An empty base ends the walk, and so does a base without a row, as FindType then gives
        // null.
        entry = *entry->base != '\0' ? FindType(entry->base) : nullptr;
    }
    return {};
}

// The test for a positive count must agree with the one in MakeCensusReport, or neverMet would
// differ from the number of "never met" lines.
std::string Met(const std::string& name, std::int64_t count) {
    return count > 0 ? name + ": met " + std::to_string(count) : name + ": never met";
}

} // namespace

void CensusCounts::Add(const CensusCounts& other) {
    // Indexing creates a missing name at zero, so names known only to the other side are taken
    // over: 3 here and 2 there give 5.
    for (const auto& [name, count] : other.classes)
        classes[name] += count;
    for (const auto& [name, count] : other.visuals)
        visuals[name] += count;
    for (const auto& [name, count] : other.kinds)
        kinds[name] += count;
}

CensusCounts CurrentCensusCounts() {
    CensusCounts counts;
    const CharacterFactory::Tally made = CharacterFactory::MadeSoFar();
    counts.classes = made.enemyClasses;
    counts.kinds = made.kindsMade;
    // The tally's key is a pair of type and word, with an empty word for a creation. The single
    // blank put between them is what MakeCensusReport later splits at.
    for (const auto& [key, count] : stagetally::Current())
        counts.visuals[key.second.empty() ? key.first : key.first + " " + key.second] += count;
    return counts;
}

// Resets both sources that CurrentCensusCounts reads, so counts still needed have to be fetched
// first.
void ClearCensusCounts() {
    CharacterFactory::ClearTally();
    stagetally::Clear();
}

std::vector<std::string> CensusRecordLines(const CensusCounts& counts) {
    std::vector<std::string> lines;
    // Names hold no blank but the visuals' "TYPE WORD": the count goes first.
    const auto add = [&](const char* what, const std::map<std::string, std::int64_t>& table) {
        // Three of EnemyScout become "census class 3 EnemyScout". The map makes the lines come out
        // sorted by name.
        for (const auto& [name, count] : table)
            lines.push_back(std::string("census ") + what + " " + std::to_string(count) + " " + name);
    };
    // These three tags must match the ones ReadCensusRecordLine tests for, else it rejects the
    // lines.
    add("class", counts.classes);
    add("visual", counts.visuals);
    add("kind", counts.kinds);
    return lines;
}

// Adds to what counts already holds, so reading the same line twice doubles it. On false, counts
// is left unchanged.
bool ReadCensusRecordLine(const std::string& line, CensusCounts& counts) {
    std::istringstream in(line);
    std::string head;
    std::string what;
    long long count = 0;
    // A count that is no number or does not fit fails the extraction; zero is accepted.
    if (!(in >> head >> what >> count) || head != "census" || count < 0)
        return false;
    std::string name;
    // Takes the rest of the line so that the blank inside "TYPE WORD" survives. Anything trailing
    // stays part of the name, and a line that ends after the count leaves it empty.
    std::getline(in >> std::ws, name);
    if (name.empty())
        return false;
    if (what == "class")
        counts.classes[name] += count;
    else if (what == "visual")
        counts.visuals[name] += count;
    else if (what == "kind")
        counts.kinds[name] += count;
    else
        return false;
    return true;
}

const std::vector<std::string>& CensusEnemyClasses() {
    return kEnemyClasses;
}

std::vector<std::string> CensusVisualLines() {
    std::vector<std::string> lines;
    // MakeCensusReport uses these lines as lookup keys, so both prefixes must be spelled the same
    // there. A row without words, such as darkness, gives its creation line only.
    for (const VisualType& entry : kVisualTypes) {
        lines.push_back(std::string("VisualCreate ") + entry.type);
        for (const char* word : entry.words)
            lines.push_back(std::string("VisualCommand ") + entry.type + " " + word);
    }
    return lines;
}

CensusReport MakeCensusReport(const CensusCounts& counts) {
    CensusReport report;
    // Every report line goes through here, which keeps neverMet in step with the text.
    const auto line = [&](const std::string& name, std::int64_t count) {
        report.lines.push_back(Met(name, count));
        if (count <= 0)
            ++report.neverMet;
    };
    for (const std::string& name : kEnemyClasses) {
        const auto it = counts.classes.find(name);
        line(name, it != counts.classes.end() ? it->second : 0);
    }
    // Picks up class names missing from the fixed list; they follow in the map's sorted order.
    for (const auto& [name, count] : counts.classes) {
        bool listed = false;
        for (const std::string& known : kEnemyClasses)
            listed = listed || known == name;
        if (!listed)
            line(name, count);
    }

    // The visuals' counts, each word under the type that defines it.
    std::map<std::string, std::int64_t> visuals;
    // Several keys can fall together: 2 of "scenegrid effectburst" and 3 of "scenecamera
    // effectburst" make 5 under scenecamera, hence the adding.
    for (const auto& [key, count] : counts.visuals) {
        const std::size_t blank = key.find(' ');
        if (blank == std::string::npos) {
            visuals["VisualCreate " + key] += count;
            continue;
        }
        const std::string word = WordKey(key.substr(0, blank), key.substr(blank + 1));
        // Words that no listed type defines are dropped here.
        if (!word.empty())
            visuals["VisualCommand " + word] += count;
    }
    // Walks the table and not the counts, so a creation of an unlisted type gets no line.
    for (const std::string& name : CensusVisualLines()) {
        const auto it = visuals.find(name);
        line(name, it != visuals.end() ? it->second : 0);
    }
    return report;
}
