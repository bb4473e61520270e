// Collision passes and score items: the items against the player, the player's shots against the
// enemies, and the drops, break-ups and cash-ins that turn values into items.
#include "Data/TextIds.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Item.h"
#include "Game/Character/Player.h"
#include "Game/Character/PlayerShot.h"
#include "Game/Character/ScoreItem.h"
#include "Game/GameSession.h"
#include "Game/ShotTargets.h"
#include "Game/VisualLookup.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualScorePopups.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualWeapon.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kVolume = 100;
constexpr std::int32_t kCollectButton = 5;
constexpr std::int32_t kCollectWindow = 30;
// Three presses of the button within the window are enough to set collectRequest; with fewer it
// goes back to 0 on the next pass.
constexpr std::int32_t kCollectPresses = 3;
constexpr std::int32_t kItemCategory = 2;
// Values from here on count as a large score (cue and popup).
constexpr std::int32_t kLargeScore = 3000;
constexpr std::int32_t kPopupScore = 1;
constexpr std::int32_t kPopupEnergy = 2;
constexpr std::int32_t kPopupOverflow = 3;
constexpr float kPopupDrift = 0.15f;
// Compared per axis and strictly, so the reach is a square around the player: an offset of 14.9 on
// both axes counts, 15.0 on either does not.
constexpr float kHandInReach = 15.0f;
// A scoreRateB of 10000 leaves a value as it is, and 5000 halves it.
constexpr double kRateUnit = 0.0001;
// Goes with scoreRateA: at 10000 a score item is worth about 3.1 times the value passed in.
constexpr double kScaledRate = 0.00031;
constexpr float kDropSpeed = 0.2f;
constexpr float kDropMargin = 120.0f;
constexpr float kSpawnMargin = 100.0f;
constexpr std::int32_t kPlainShot = 0;
constexpr std::int32_t kChargedShot = 1;
constexpr std::uint32_t kDamagedColour = 0xFFC08040u;
constexpr std::uint32_t kUndamagedColour = 0xFF80A0FFu;

constexpr std::int32_t kDenominationCount = 7;
// Must stay in ascending order, since SpawnScoreItems takes the largest first. Each entry is also
// the one before it times its kBreakInto entry (50 = 10 * 5, 200 = 50 * 4), which is what lets a
// break-up keep the total; change both tables together.
constexpr std::int32_t kDenominations[kDenominationCount] = {10, 50, 200, 1000, 5000, 20000, 100000};
// How many of the next smaller denomination one item of a denomination breaks into.
constexpr std::int32_t kBreakInto[kDenominationCount] = {0, 5, 4, 5, 5, 4, 5};
constexpr std::int32_t kBreakBelow = 5;

// Bits, so that the gains of one pass can be merged and each cue plays once however many items
// were taken.
enum GainFlag : std::uint8_t { kGainEnergy = 1, kGainSmall = 2, kGainLarge = 4 };

void PlayCue(TextId cue) {
    gSoundManager.PlaySound(Txt(cue), kVolume);
}

void Popup(float x, float y, std::int32_t value, std::int32_t type, const plat::Vec3& movement) {
    if (VisualScorePopups* popups = FindVisualAs<VisualScorePopups>(txt::VisualNameScorePopups))
        popups->Add(x, y, value, type, movement.x * kPopupDrift, movement.y * kPopupDrift);
}

// The value is 64 bits wide so that the multiplication by 100 cannot overflow, even for the
// largest 32-bit item value.
void AddItemScore(Player& player, std::int64_t value) {
    player.Score().AddScaled(value * 100, kItemCategory);
}

std::uint8_t ScoreGainFlag(std::int64_t value) {
    return value < kLargeScore ? kGainSmall : kGainLarge;
}

// What an item pays: score, or hit points with the excess over the missing ones scored at a tenth.
std::uint8_t PayOut(Player& player, const Item& item) {
    const std::int32_t value = item.GetValue();
    const float x = item.GetX();
    const float y = item.GetY();
    const plat::Vec3 movement = item.GetScreenDelta();
    if (item.IsScore()) {
        AddItemScore(player, value);
        if (value >= kLargeScore)
            Popup(x, y, value, kPopupScore, movement);
        return ScoreGainFlag(value);
    }
    // Widened before subtracting, so the difference cannot wrap.
    const std::int64_t room = static_cast<std::int64_t>(player.GetMaxHitPoints()) - player.GetHitPoints();
    std::int64_t amount = value;
    // With a value of 500 and 200 hit points missing, the excess of 300 scores 30 and the player
    // gains 200. An excess below 10 divides down to 0 and scores nothing.
    if (value > room) {
        const std::int64_t overflow = (value - room) / 10;
        AddItemScore(player, overflow);
        if (overflow >= 10)
            Popup(x, y, static_cast<std::int32_t>(overflow), kPopupOverflow, movement);
        amount = room;
    }
    // At full hit points the whole value has gone to score and nothing is left to add.
    if (amount > 0) {
        player.AddHitPoints(static_cast<std::int32_t>(amount));
        if (amount >= 100)
            Popup(x, y, static_cast<std::int32_t>(amount / 10), kPopupEnergy, movement);
    }
    // Returned even when all of the value became score, so such an item still sounds as energy.
    return kGainEnergy;
}

// Null both without a weapon and when the weapon has no shot, so callers need a single check.
const ChargeShot* HeldShot(const Player& player) {
    const ChargeWeapon* weapon = player.Weapon();
    return weapon != nullptr ? weapon->GetShot() : nullptr;
}

// The two counters go together once the bonus has been turned into an item or score, so that it is
// not paid twice. Read the bonus before calling this.
void EraseHeldBonus(NamedCounters& counters) {
    counters.Erase(Txt(txt::CounterHeldBonus));
    counters.Erase(Txt(txt::CounterHeldItems));
}

// The spark burst of a plain shot on the effects overlay.
void PlainShotSparks(const AttackObject& shot, bool damaged) {
    VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects);
    if (effects == nullptr)
        return;
    // Other kinds of attack object have no heading to read and burst as if it were 0.
    const auto* plain = dynamic_cast<const PlayerShot*>(&shot);
    const float heading = plain != nullptr ? plain->GetHeading() : 0.0f;
    effects->EmitArcBurst(shot.GetPower() * 4, damaged ? kDamagedColour : kUndamagedColour,
                          static_cast<std::int32_t>(shot.GetX() + 15.0f), static_cast<std::int32_t>(shot.GetY()), 5,
                          heading + 1.0f, 0.2f, damaged ? 12.5f : 3.75f, 5.0f);
}

// A charged shot on an enemy: true when it is used up.
bool ChargedShotHits(const AttackObject& shot, const Enemy& enemy, std::int32_t hitPointsBefore,
                     std::int32_t result) {
    VisualWeapon* weapon = FindVisualAs<VisualWeapon>(txt::VisualNameWeapon);
    const auto* charged = dynamic_cast<const PlayerShot*>(&shot);
    const float charge = charged != nullptr ? charged->GetCharge() : 1.0f;
    const plat::Vec3 delta = shot.GetScreenDelta();
    const bool blocked = (result & kHitBlocked) != 0;
    // A shot goes through an enemy that had at most half its power in hit points before the hit:
    // with power 100, one at 50 is pierced and one at 51 stops it. The half is an integer
    // division, and a blocked shot does not pierce, however weak the enemy.
    if (!blocked && hitPointsBefore <= shot.GetPower() / 2) {
        PlayCue(txt::SessionCuePierce);
        if (weapon != nullptr)
            weapon->EmitSparks(charge, delta.x, delta.y, enemy.GetX(), enemy.GetY());
        return false;
    }
    PlayCue(blocked ? txt::SessionCueChargedBlocked : txt::SessionCueChargedHit);
    if (weapon != nullptr)
        weapon->EmitTrailSparks(charge, shot.GetX(), shot.GetY(), delta.x, delta.y, !blocked);
    return true;
}

} // namespace

bool GameSession::DropScoreItem(float x, float y, std::int32_t value, float spreadX, float spreadY, bool isScore,
                                bool flagA, bool keepValue) {
    // Spawning is off during a fast-forward, so skipped stretches of a stage leave no items here.
    if (spawningEnabled == 0 || value <= 0)
        return false;
    double worth = value;
    // While hitFlag is set, a drop becomes an energy item at the energy rate, whatever isScore and
    // keepValue say. Otherwise keepValue spares score items the scaling, but energy items are
    // scaled regardless.
    if (player != nullptr && player->hitFlag != 0) {
        isScore = false;
        worth = worth * scoreRateB * kRateUnit;
    } else if (!isScore) {
        worth = worth * scoreRateB * kRateUnit;
    } else if (!keepValue) {
        worth = worth * scoreRateA * kScaledRate;
    }
    // Written as a negation so that a NaN is turned away too. Anything that passes is cut to a
    // whole number of at least 1.
    if (!(worth >= 1.0))
        return false;
    // A large value at a high rate stays a valid int instead of wrapping.
    const auto whole = static_cast<std::int32_t>(std::fmin(worth, 2147483647.0));
    ScoreItem* item = CreateScoreItem(x, y, whole, kDropSpeed, kDropMargin, spreadX,
                                      spreadY, isScore, flagA, keepValue);
    if (item == nullptr)
        return false;
    // The list owns the item from here; CollectScoreItems deletes it.
    scoreItems.push_back(item);
    return true;
}

// Makes items of fixed denominations, without the rates that DropScoreItem applies. The counts
// come either from the digits or from splitting the value.
bool GameSession::SpawnScoreItems(float x, float y, std::int32_t value, std::int32_t digits, float spreadX,
                                  float spreadY, bool breakUp) {
    if (spawningEnabled == 0)
        return false;
    std::int64_t counts[kDenominationCount] = {};
    // Here each decimal digit is a count, lowest digit for the smallest denomination: 302 gives
    // two items of 10, none of 50 and three of 200. Digits past the seventh are ignored.
    if (value == -1) {
        std::int64_t rest = digits;
        for (std::int32_t d = 0; d < kDenominationCount && rest > 0; ++d) {
            counts[d] = rest % 10;
            rest /= 10;
        }
    } else {
        // Largest first: 1234 becomes one 1000, one 200 and three 10s, and the remaining 4 is
        // lost. A value of 0 or less leaves the counts empty, and the call still returns true.
        std::int64_t rest = value;
        for (std::int32_t d = kDenominationCount - 1; d >= 0 && rest > 0; --d) {
            counts[d] = rest / kDenominations[d];
            rest %= kDenominations[d];
        }
        if (breakUp) {
            // Going downwards lets pieces of a broken item break again. A value of 1000 turns into
            // five 200s, then one of those into four 50s, then one of those into five 10s: four
            // 200s, three 50s and five 10s, still 1000.
            for (std::int32_t d = kDenominationCount - 1; d > 0; --d) {
                if (counts[d] > 0 && counts[d - 1] < kBreakBelow) {
                    --counts[d];
                    counts[d - 1] += kBreakInto[d];
                }
            }
        }
    }
    std::int64_t total = 0;
    for (const std::int64_t n : counts)
        total += n;
    // Bigger bursts get a higher speed: a lone item has 0.2, two have 1.6 and twelve have 2.6.
    const float speed = total == 1 ? 0.2f : static_cast<float>(total - 1) * 0.1f + 1.5f;
    const bool isScore = player == nullptr || player->hitFlag == 0;
    for (std::int32_t d = 0; d < kDenominationCount; ++d) {
        for (std::int64_t k = 0; k < counts[d]; ++k) {
            ScoreItem* item = CreateScoreItem(x, y, kDenominations[d], speed, kSpawnMargin, spreadX, spreadY, isScore,
                                              false, false);
            // Items made before the failure stay in the list.
            if (item == nullptr)
                return false;
            scoreItems.push_back(item);
        }
    }
    return true;
}

// The bonus item is dropped after the loop, so it is not among the items attracted here. Its last
// argument keeps the bonus unscaled unless the player's hitFlag is set, and a bonus of 0 drops
// nothing.
void GameSession::CashInScoreItems() {
    for (Item* item : scoreItems)
        item->Attract();
    const ChargeShot* held = player != nullptr ? HeldShot(*player) : nullptr;
    const float x = held != nullptr ? held->GetX() : 0.0f;
    const float y = held != nullptr ? held->GetY() : 0.0f;
    DropScoreItem(x, y, counters.Get(Txt(txt::CounterHeldBonus)), 0.0f, 0.0f, true, true, true);
    EraseHeldBonus(counters);
}

void GameSession::CollectScoreItems() {
    if (player == nullptr)
        return;
    // Holds for the item loop alone and is set back to 0 right after it; a return added in between
    // would leave it at 1.
    player->SetHitBoxSize(1);
    collectRequest = gInputManager.CountPresses(kCollectButton, kCollectWindow, 1) >= kCollectPresses ? 1 : 0;
    // In these modes touched items still vanish, but pay nothing.
    const bool counts = mode != GameMode::GameOver && mode != GameMode::LeaveToTitle &&
                        mode != GameMode::LeaveToResults;
    std::uint8_t gains = 0;
    for (auto it = scoreItems.begin(); it != scoreItems.end();) {
        Item* item = *it;
        // Step comes first in the condition so that items keep moving while the player is dead;
        // swapping the operands would freeze them.
        const bool touched = item->Step() && !player->IsDead();
        if (touched && counts)
            gains |= PayOut(*player, *item);
        // PayOut has to come before this, as it reads the item that is deleted here. The erase
        // supplies the next iterator, so the loop advances by itself only when the item stays.
        if (touched || item->IsDead()) {
            delete item;
            it = scoreItems.erase(it);
        } else {
            ++it;
        }
    }
    player->SetHitBoxSize(0);

    const std::int32_t bonus = counters.Get(Txt(txt::CounterHeldBonus));
    const ChargeShot* held = HeldShot(*player);
    // Bringing the held shot back to the player pays the bonus directly as score, with no item in
    // between.
    if (held != nullptr && std::fabs(held->GetX() - player->GetX()) < kHandInReach &&
        std::fabs(held->GetY() - player->GetY()) < kHandInReach && !player->IsDead() && bonus > 0) {
        gains |= ScoreGainFlag(bonus);
        AddItemScore(*player, bonus);
        EraseHeldBonus(counters);
    }
    if ((gains & kGainEnergy) != 0)
        PlayCue(txt::SessionCueEnergyGain);
    if ((gains & kGainSmall) != 0)
        PlayCue(txt::SessionCueSmallScoreGain);
    if ((gains & kGainLarge) != 0)
        PlayCue(txt::SessionCueLargeScoreGain);
}

// Steps each shot and tests it against the enemies near it. Hit results are gathered over all
// shots, so the two cues at the end play at most once per pass.
void GameSession::CollideShots() {
    std::int32_t frameResult = 0;
    VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus);
    bool begun = false;
    for (auto it = playerShots.begin(); it != playerShots.end();) {
        AttackObject* shot = *it;
        shot->Step();
        bool consumed = false;
        // The targets are set up at the first shot, so a pass without shots costs nothing. For
        // later shots a refresh suffices, picking up what earlier hits did to the enemies.
        if (!begun) {
            shotTargets_->Begin(enemies);
            begun = true;
        } else {
            shotTargets_->Refresh(enemies);
        }
        std::vector<std::uint32_t>& near = shotCandidates_;
        near.clear();
        // A copy, because the bounds are compared after each hit with the shot's current ones; a
        // reference would follow the shot and hide the change.
        HitBounds searched = shot->GetHitArea().Bounds();
        shotTargets_->Find(searched, 0, near);
        CheckLeftOut(*shot, 0, near);
        // The enemies whose boxes do not meet the shot's would miss it; the others are tested in
        // list order, as a pass over every enemy would.
        for (std::size_t k = 0; k < near.size(); ++k) {
            const std::uint32_t index = near[k];
            Enemy* enemy = shotTargets_->At(index);
            // Taken before HitTest, since ChargedShotHits judges piercing by the hit points the
            // enemy had before this hit.
            const std::int32_t before = enemy->GetHitPoints();
            Enemy* gauge = nullptr;
            std::int32_t result = 0;
            if (enemy->HitTest(true, shot, &gauge, &result)) {
                const std::int32_t kind = shot->GetShotKind();
                if (kind == kPlainShot) {
                    PlainShotSparks(*shot, (result & kHitDamaged) != 0);
                    // Marks the shot without ending the loop: it is still tested against its
                    // remaining candidates and is deleted after them.
                    consumed = true;
                } else if (kind == kChargedShot && ChargedShotHits(*shot, *enemy, before, result)) {
                    consumed = true;
                }
            }
            if (gauge != nullptr && status != nullptr) {
                const StatusGaugeTarget target = gauge->GaugeTarget();
                status->SetTargetGauge(1, &target);
            }
            frameResult |= result;
            // A hit ran the enemy's reactions, which may have moved or added enemies or reshaped the
            // shot: then the rest of the list is searched again.
            const HitBounds& now = shot->GetHitArea().Bounds();
            // Refresh runs only after a non-zero result. When it reports a change, the bounds need
            // no comparison, as the search is repeated anyway.
            if (result != 0 && (shotTargets_->Refresh(enemies) || !SameBounds(now, searched))) {
                searched = now;
                near.clear();
                // Starts behind the current enemy, so that those already tested are not hit a
                // second time by this shot. The index was copied out of the list before the list
                // was cleared.
                shotTargets_->Find(searched, index + 1, near);
                CheckLeftOut(*shot, index + 1, near);
                // The loop's increment wraps this to 0, so the new list is read from its first
                // entry.
                k = static_cast<std::size_t>(-1);
            }
        }
        if (shot->IsOffScreen() || shot->IsDead() || consumed) {
            delete shot;
            it = playerShots.erase(it);
        } else {
            ++it;
        }
    }
    if ((frameResult & kHitBlocked) != 0)
        PlayCue(txt::SessionCuePassBlocked);
    if ((frameResult & kHitDamaged) != 0)
        PlayCue(txt::SessionCuePassDamage);
}

// Walks the target indices and the found list side by side, so the list must be in ascending order
// and come from a search with the same first index.
void GameSession::CheckLeftOut(const AttackObject& shot, std::uint32_t first,
                               const std::vector<std::uint32_t>& near) const {
#ifdef NDEBUG
    (void)shot;
    (void)first;
    (void)near;
#else
    // Checked builds test the enemies the search left out as the pass over every enemy would.
    std::size_t k = 0;
    for (std::uint32_t i = first; i < shotTargets_->Size(); ++i) {
        if (k < near.size() && near[k] == i) {
            ++k;
            continue;
        }
        Enemy* enemy = shotTargets_->At(i);
        // Enemies without hit points are exempt, so the search may leave them out even where they
        // overlap the shot.
        if (enemy->GetHitPoints() <= 0)
            continue;
        // The area is brought up to date first, so that the assertion does not judge an old
        // position.
        enemy->UpdateHitArea();
        assert(enemy->GetHitArea().HitTest(shot.GetHitArea(), true) == kHitNoId);
    }
#endif
}
