/*
 * Makes characters from spawn tokens. The first token names both a model and a kind: it must be
 * found in the model table, and is then compared with the kind keys in order until one matches,
 * whose creator gets the model index and the tokens. The creator table and the counts of what was
 * made are single shared objects, built on first use; ReplaceCreator changes the same table that
 * Create searches. PreloadPictures goes through a second table of kinds and is meant for the time
 * before spawning, as it loads pictures for the kinds whose models are present.
 */
#include "Game/CharacterFactory.h"

#include "Data/TextIds.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/EnemyAttacker.h"
#include "Game/Character/Enemy/EnemyBeamFrigate.h"
#include "Game/Character/Enemy/EnemyBeamScout.h"
#include "Game/Character/Enemy/EnemyBeamWheel.h"
#include "Game/Character/Enemy/EnemyBossParticleTrail.h"
#include "Game/Character/Enemy/EnemyCarrier.h"
#include "Game/Character/Enemy/EnemyCarrierModule.h"
#include "Game/Character/Enemy/EnemyCraftHatch.h"
#include "Game/Character/Enemy/EnemyCraftLauncher.h"
#include "Game/Character/Enemy/EnemyDarter.h"
#include "Game/Character/Enemy/EnemyDasher.h"
#include "Game/Character/Enemy/EnemyEscort.h"
#include "Game/Character/Enemy/EnemyEscortCarrier.h"
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Game/Character/Enemy/EnemyHeavyCarrier.h"
#include "Game/Character/Enemy/EnemyHeavyGunship.h"
#include "Game/Character/Enemy/EnemyHeavyLauncher.h"
#include "Game/Character/Enemy/EnemyHomingBattleship.h"
#include "Game/Character/Enemy/EnemyInterceptor.h"
#include "Game/Character/Enemy/EnemyLaserBattleship.h"
#include "Game/Character/Enemy/EnemyLaserGunship.h"
#include "Game/Character/Enemy/EnemyMiddleBossEscorted.h"
#include "Game/Character/Enemy/EnemyMiddleEscort.h"
#include "Game/Character/Enemy/EnemyMiddlePodReleaser.h"
#include "Game/Character/Enemy/EnemyMissileLauncher.h"
#include "Game/Character/Enemy/EnemyMothership.h"
#include "Game/Character/Enemy/EnemyPod.h"
#include "Game/Character/Enemy/EnemyReplicator.h"
#include "Game/Character/Enemy/EnemyScout.h"
#include "Game/Character/Enemy/EnemySeeker.h"
#include "Game/Character/Enemy/EnemySeekerPod.h"
#include "Game/Character/Enemy/EnemySmallCraft.h"
#include "Game/Character/Enemy/EnemySniper.h"
#include "Game/Character/Enemy/EnemyLightOrb.h"
#include "Game/Character/Enemy/EnemySlowTrap.h"
#include "Game/Character/Enemy/EnemySpriteBurst.h"
#include "Game/Character/Enemy/EnemySpriteDrone.h"
#include "Game/Character/Enemy/EnemySpriteShot.h"
#include "Game/Character/Enemy/EnemyStageSet.h"
#include "Game/Character/Enemy/EnemyStriker.h"
#include "Game/Character/Enemy/EnemySwarm.h"
#include "Game/Character/Enemy/EnemyTrailMissile.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"
#include "Game/Character/Enemy/MiddlePlayer/EnemyMiddlePlayer.h"
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossSixTurrets.h"
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossTurret.h"
#include "Game/Character/Enemy/Delegator/EnemyBossDelegator.h"
#include "Game/Character/Enemy/Formation/EnemyBossFormation.h"
#include "Game/Character/Enemy/Formation/EnemyFormationBeamer.h"
#include "Game/Character/Enemy/Formation/EnemyFormationFighter.h"
#include "Game/Character/Enemy/Formation/EnemyFormationGuard.h"
#include "Game/Character/Enemy/Formation/EnemyFormationLauncher.h"
#include "Game/Character/Enemy/Formation/EnemyFormationLeader.h"
#include "Game/Character/Enemy/Knight/EnemyBossKnight.h"
#include "Game/Character/Enemy/Knight/EnemyKnightCharger.h"
#include "Game/Character/Enemy/Knight/EnemyKnightDrone.h"
#include "Game/Character/Enemy/Knight/EnemyKnightEscort.h"
#include "Game/Character/Enemy/Knight/EnemyKnightGunner.h"
#include "Game/Character/Enemy/Knight/EnemyKnightLauncher.h"
#include "Game/Character/Enemy/Knight/EnemyKnightPathFlyer.h"
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitA.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitB.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnits.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/HomingTrailShot.h"
#include "Game/Character/Shockwave.h"
#include "Game/Character/SparkBeam.h"
#include "Game/ModelTable.h"

#include <cstddef>
#include <cstdlib>
#include <cxxabi.h>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace {

// The kind keys in the order token 0 is compared with them, and their creators. An enemy kind
// comes in by including its class's header above and naming its creator in place of the null;
// the comment names the creator each row is for.
std::vector<CharacterFactory::Entry>& Table() {
    // Built on the first call and kept for the whole run, and not constant because ReplaceCreator
    // writes to it. The first row whose text matches wins, so a later row with the same text would
    // never be reached. Several keys may share one creator, as the two swarm keys do.
    static std::vector<CharacterFactory::Entry> table = {
        {txt::KindPod, &EnemyPod::Create},
        {txt::KindMiddleBoss, &CreateEnemyMiddleBoss},
        {txt::KindMiddleBossSecond, &CreateEnemyMiddleBoss},
        {txt::KindStageSet, &EnemyStageSet::Create},
        {txt::KindTrailMissile, &EnemyTrailMissile::Create},
        {txt::KindReplicator, &CreateEnemyReplicator},
        {txt::KindInterceptor, &EnemyInterceptor::Create},
        {txt::KindSniper, &EnemySniper::Create},
        {txt::KindFighter, &EnemyFighter::Create},
        {txt::KindEscort, &EnemyEscort::Create},
        {txt::KindSwarm, &EnemySwarm::Create},
        {txt::KindSwarmSecond, &EnemySwarm::Create},
        {txt::KindBossParticleTrail, &CreateEnemyBossParticleTrail},
        {txt::KindStriker, &EnemyStriker::Create},
        {txt::KindBossSixTurrets, &CreateEnemyBossSixTurrets},
        {txt::KindBossTurret, &CreateEnemyBossTurret},
        {txt::KindLaserBattleship, &EnemyLaserBattleship::Create},
        {txt::KindHomingBattleship, &EnemyHomingBattleship::Create},
        {txt::KindBeamFrigate, &EnemyBeamFrigate::Create},
        {txt::KindMiddleEscort, &CreateEnemyMiddleEscort},
        {txt::KindDarter, &EnemyDarter::Create},
        {txt::KindAttacker, &EnemyAttacker::Create},
        {txt::KindMiddleBossEscorted, &CreateEnemyMiddleBossEscorted},
        {txt::KindBossKnight, &CreateEnemyBossKnight},
        {txt::KindKnightGunner, &CreateEnemyKnightGunner},
        {txt::KindKnightLauncher, &CreateEnemyKnightLauncher},
        {txt::KindKnightPathFlyer, &CreateEnemyKnightPathFlyer},
        {txt::KindKnightDrone, &CreateEnemyKnightDrone},
        {txt::KindKnightEscort, &CreateEnemyKnightEscort},
        {txt::KindKnightCharger, &CreateEnemyKnightCharger},
        {txt::KindHeavyCarrier, &EnemyHeavyCarrier::Create},
        {txt::KindMissileLauncher, &EnemyMissileLauncher::Create},
        {txt::KindMothership, &EnemyMothership::Create},
        {txt::KindHeavyLauncher, &CreateEnemyHeavyLauncher},
        {txt::KindCraftHatch, &EnemyCraftHatch::Create},
        {txt::KindSmallCraft, &EnemySmallCraft::Create},
        {txt::KindCarrier, &CreateEnemyCarrier},
        {txt::KindCarrierModule, &CreateEnemyCarrierModule},
        {txt::KindBossDelegator, &CreateEnemyBossDelegator},
        {txt::KindCraftLauncher, &EnemyCraftLauncher::Create},
        {txt::KindHeavyGunship, &EnemyHeavyGunship::Create},
        {txt::KindLaserGunship, &EnemyLaserGunship::Create},
        {txt::KindLaserGunshipLaser, &EnemyLaserGunship::Create},
        {txt::KindEscortCarrier, &EnemyEscortCarrier::Create},
        {txt::KindBossFormation, &CreateEnemyBossFormation},
        {txt::KindFormationFighter, &CreateEnemyFormationFighter},
        {txt::KindFormationLauncher, &CreateEnemyFormationLauncher},
        {txt::KindFormationBeamer, &CreateEnemyFormationBeamer},
        {txt::KindFormationGuard, &CreateEnemyFormationGuard},
        {txt::KindFormationLeader, &CreateEnemyFormationLeader},
        {txt::KindBossTwinUnits, &CreateEnemyBossTwinUnits},
        {txt::KindBossTwinUnitA, &CreateEnemyBossTwinUnitA},
        {txt::KindBossTwinUnitB, &CreateEnemyBossTwinUnitB},
        {txt::KindSeekerPod, &EnemySeekerPod::Create},
        {txt::KindSeeker, &EnemySeeker::Create},
        {txt::KindBeamScout, &EnemyBeamScout::Create},
        {txt::KindMiddlePodReleaser, &CreateEnemyMiddlePodReleaser},
        {txt::KindMiddlePlayer, &CreateEnemyMiddlePlayer},
        {txt::KindSpriteDrone, &EnemySpriteDrone::Create},
        {txt::KindDasher, &EnemyDasher::Create},
        {txt::KindBossThreeForms, &CreateEnemyBossThreeForms},
        {txt::KindSpriteBurst, &EnemySpriteBurst::Create},
        {txt::KindSpriteShot, &EnemySpriteShot::Create},
        {txt::KindLightOrb, &EnemyLightOrb::Create},
        {txt::KindScout, &EnemyScout::Create},
        {txt::KindBeamWheel, &EnemyBeamWheel::Create},
        {txt::KindSlowTrap, &EnemySlowTrap::Create},
    };
    return table;
}

// The kinds whose objects (or what they fire) load pictures when made, and the preloads of those.
struct KindPictures {
    // Turned into text with Txt at each use, and matched against model names just as the first
    // spawn token is.
    TextId key;
    // Takes no arguments, so a kind that needs two sets of pictures either gets a function that
    // calls both preloads or has two rows.
    void (*preload)();
};

// For kinds that need both sets of pictures in a single row.
void PreloadLaserAndBeam() {
    BendingLaser::PreloadTextures();
    SparkBeam::PreloadTextures();
}

// One trail-missile class bursts into a shockwave.
void PreloadTrailMissile() {
    EnemyTrailMissile::PreloadTextures();
    Shockwave::PreloadTextures();
}

// Keys may repeat here, unlike a creator row where only the first match counts: the knight boss
// has one row for homing shots and one for energy orbs, and both run. Many kinds also share a
// preload, so one function can be called several times in a single pass and has to bear that. A
// kind that starts to use another picture-loading attack needs a row here too.
constexpr KindPictures kKindPictures[] = {
    {txt::KindMiddlePodReleaser, &HomingTrailShot::PreloadTextures},
    {txt::KindHomingBattleship, &HomingTrailShot::PreloadTextures},
    {txt::KindKnightPathFlyer, &HomingTrailShot::PreloadTextures},
    {txt::KindBossKnight, &HomingTrailShot::PreloadTextures},
    {txt::KindAttacker, &BendingLaser::PreloadTextures},
    {txt::KindStageSet, &BendingLaser::PreloadTextures},
    {txt::KindInterceptor, &BendingLaser::PreloadTextures},
    {txt::KindEscortCarrier, &BendingLaser::PreloadTextures},
    {txt::KindFormationBeamer, &BendingLaser::PreloadTextures},
    {txt::KindBossSixTurrets, &BendingLaser::PreloadTextures},
    {txt::KindBossTurret, &BendingLaser::PreloadTextures},
    {txt::KindLaserGunship, &BendingLaser::PreloadTextures},
    {txt::KindLaserGunshipLaser, &BendingLaser::PreloadTextures},
    {txt::KindLaserBattleship, &BendingLaser::PreloadTextures},
    {txt::KindBeamFrigate, &SparkBeam::PreloadTextures},
    {txt::KindBeamScout, &SparkBeam::PreloadTextures},
    {txt::KindBossTwinUnitA, &SparkBeam::PreloadTextures},
    {txt::KindBossDelegator, &PreloadLaserAndBeam},
    {txt::KindBossTwinUnits, &PreloadLaserAndBeam},
    {txt::KindDasher, &EnemyDasher::PreloadTextures},
    {txt::KindSlowTrap, &EnemySlowTrap::PreloadTextures},
    {txt::KindBossParticleTrail, &EnemyBossParticleTrail::PreloadTextures},
    {txt::KindTrailMissile, &PreloadTrailMissile},
    {txt::KindKnightLauncher, &Shockwave::PreloadTextures},
    {txt::KindFormationGuard, &Shockwave::PreloadTextures},
    {txt::KindBossTwinUnitA, &Shockwave::PreloadTextures},
    {txt::KindPod, &EnergyOrb::PreloadTextures},
    {txt::KindBossKnight, &EnergyOrb::PreloadTextures},
    {txt::KindBossSixTurrets, &EnergyOrb::PreloadTextures},
    {txt::KindBossDelegator, &EnergyOrb::PreloadTextures},
    {txt::KindBossTwinUnits, &EnergyOrb::PreloadTextures},
};

// Keyed by type, so that a spawn costs a hash lookup; names are spelled out only when asked for.
struct MadeCounts {
    // Counts enemies by their actual class, whichever key made them.
    std::unordered_map<std::type_index, std::int64_t> classes;
    // Counts by the first spawn token, including characters that are not enemies.
    std::unordered_map<std::string, std::int64_t> kinds;
};

// The one set of counts, shared by the counting, reading and clearing functions; it is made on
// first use, so it does not depend on the order in which other files' globals are set up.
MadeCounts& Made() {
    static MadeCounts counts;
    return counts;
}

std::string ClassName(const std::type_index& type) {
    int status = 0;
    // With no buffer passed in, the function allocates the result with malloc, so it has to be
    // released with free and not delete.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Copied into the string before the buffer is freed. When the name can't be made readable, the
    // raw type name is used, so a class still gets an entry.
    std::string name = status == 0 && readable != nullptr ? readable : type.name();
    // Freeing null is allowed, so the failed case needs no branch of its own.
    std::free(readable);
    return name;
}

// Counts what a kind key made: the request, and the enemy's class when one was made.
Character* Counted(const std::string& key, Character* made) {
    MadeCounts& counts = Made();
    // Looking the key up creates its entry at 0 before the null test below. A kind that was asked
    // for but made nothing therefore shows up in the tally with 0, which sets it apart from one
    // never asked for.
    std::int64_t& kind = counts.kinds[key];
    if (made == nullptr)
        return nullptr;
    ++kind;
    // Characters that are not enemies are counted by kind only. The typeid of the dereferenced
    // pointer gives the object's real class, so an enemy made through a shared creator is counted
    // under what it turned out to be.
    if (const Enemy* enemy = dynamic_cast<const Enemy*>(made))
        ++counts.classes[std::type_index(typeid(*enemy))];
    return made;
}

} // namespace

// Returns a copy of the counts with readable class names; the running counts go on unchanged.
CharacterFactory::Tally CharacterFactory::MadeSoFar() {
    Tally tally;
    // Adds rather than assigns, because two different types can have the same readable name, such
    // as classes of one name in the unnamed namespaces of two files. With 2 of one and 3 of the
    // other, the tally shows 5. Kind keys are already unique texts, so they are simply copied.
    for (const auto& [type, count] : Made().classes)
        tally.enemyClasses[ClassName(type)] += count;
    for (const auto& [key, count] : Made().kinds)
        tally.kindsMade[key] = count;
    return tally;
}

// Also drops the zero entries of kinds that made nothing. Creators put in by ReplaceCreator stay
// in place.
void CharacterFactory::ClearTally() {
    Made().classes.clear();
    Made().kinds.clear();
}

// Tests for the model just as creation does: a kind without a model can't be made from this table,
// so its pictures are not loaded. The result holds only for the model table passed in; with
// another table, other kinds may need their pictures.
void CharacterFactory::PreloadPictures(const ModelTable& models) {
    for (const KindPictures& kind : kKindPictures)
        if (models.Find(Txt(kind.key)) != -1)
            kind.preload();
}

// Refers to the live table, so creators replaced later show through the same reference.
const std::vector<CharacterFactory::Entry>& CharacterFactory::Entries() {
    return Table();
}

// Swaps the creator of the first row whose text equals the key, the same row that creation would
// choose. The old creator is returned so that the caller can put it back: a call with null
// switches the kind off, and a second call with the returned value restores it. A null result
// means either an unknown key or a row that had no creator.
CreatorFunction CharacterFactory::ReplaceCreator(const std::string& key, CreatorFunction creator) {
    for (Entry& entry : Table()) {
        if (key == Txt(entry.key)) {
            const CreatorFunction previous = entry.create;
            entry.create = creator;
            return previous;
        }
    }
    return nullptr;
}

Character* CharacterFactory::Create(const std::vector<std::string>& tokens, const ModelTable& models) {
    // Without a first token there is no kind to look up or count, so an empty list leaves the
    // tally untouched.
    if (tokens.empty()) {
        return nullptr;
    }
    // The character is made before the counting starts, so whatever its creator makes through this
    // function is counted ahead of it. A failed request still passes through Counted, which
    // records the kind with no increase.
    return Counted(tokens[0], CreateUncounted(tokens, models));
}

// Reads the first token without testing for an empty list; Create does that test, and another
// caller would have to do the same.
Character* CharacterFactory::CreateUncounted(const std::vector<std::string>& tokens, const ModelTable& models) {
    // The model is looked up before the kind, so a name without a model makes nothing even when it
    // has a creator. The index found is handed on below, which spares the creator the search.
    const std::int32_t node = models.Find(tokens[0]);
    if (node == -1) {
        return nullptr;
    }
    const std::vector<Entry>& table = Table();
    // A plain search in table order, comparing texts. It runs once per spawn, and its cost grows
    // with the row of the kind.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (tokens[0] != Txt(table[i].key)) {
            continue;
        }
        // Tests may take a creator away for a while.
        if (table[i].create == nullptr) {
            // The search ends here instead of going on to later rows, so a kind that is switched
            // off makes nothing.
            return nullptr;
        }
        SpawnParameters params;
        params.modelIndex = node;
        // The whole list goes along, kind key included, so a creator shared by several keys can
        // tell which one was asked for, and its own values start at index 1.
        params.tokens = tokens;
        // The creator's result is passed on as it is, null included, and no later row is tried.
        return table[i].create(params);
    }
    // Reached when the name has a model but no row in the table.
    return nullptr;
}
