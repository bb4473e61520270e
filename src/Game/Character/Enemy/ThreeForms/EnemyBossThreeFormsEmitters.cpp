// What the three-form boss fires: pattern bullets (with form 2's choice of pattern kinds), the two
// counter bursts, dot-matrix glyphs, the form-2 trail and the chain lattice of form 3.
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/PatternBullet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Bullets, glyphs and chains are launched here from the boss or one of its named parts, and angles
// count half turns, so 1 is 180 degrees and 2 a full circle. Pattern shots all end in
// FirePatternBullet, while glyph cells go to FireBullet. Chains work on slots: BuildLattice fills
// them, then each UpdateChains call ages a slot, rebuilds its path and either feeds the running
// chain or starts a new one. counterA is shared: it is the sub-phase in state 16, the ring size
// after FireRingBurst and the clock of the chains.
constexpr float kPi = std::numbers::pi_v<float>;

// Position in the table is the glyph index. GlyphOffsets reads each entry as seven rows and tests
// only the low seven bits of a row, so the eighth bit has no effect.
constexpr std::array<std::array<std::uint8_t, 7>, EnemyBossThreeForms::kGlyphCount> kGlyphFont = {{
    {0x7F, 0x43, 0x45, 0x49, 0x51, 0x61, 0x7F}, // 0
    {0x18, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // 1
    {0x7F, 0x01, 0x01, 0x7F, 0x40, 0x40, 0x7F}, // 2
    {0x7F, 0x01, 0x01, 0x7F, 0x01, 0x01, 0x7F}, // 3
    {0x41, 0x41, 0x41, 0x7F, 0x01, 0x01, 0x01}, // 4
    {0x7F, 0x40, 0x40, 0x7F, 0x01, 0x01, 0x7F}, // 5
    {0x40, 0x40, 0x40, 0x7F, 0x41, 0x41, 0x7F}, // 6
    {0x7F, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, // 7
    {0x7F, 0x41, 0x41, 0x7F, 0x41, 0x41, 0x7F}, // 8
    {0x7F, 0x41, 0x41, 0x7F, 0x01, 0x01, 0x01}, // 9
    {0x7F, 0x41, 0x41, 0x7F, 0x41, 0x41, 0x41}, // A
    {0x7E, 0x41, 0x41, 0x7E, 0x41, 0x41, 0x7E}, // B
    {0x7F, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7F}, // C
    {0x7E, 0x41, 0x41, 0x41, 0x41, 0x41, 0x7E}, // D
    {0x7F, 0x40, 0x40, 0x7F, 0x40, 0x40, 0x7F}, // E
    {0x7F, 0x40, 0x40, 0x7F, 0x40, 0x40, 0x40}, // F
    {0x7F, 0x40, 0x40, 0x4F, 0x41, 0x41, 0x7F}, // G
    {0x41, 0x41, 0x41, 0x7F, 0x41, 0x41, 0x41}, // H
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // I
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x7F}, // J
    {0x41, 0x42, 0x44, 0x78, 0x44, 0x42, 0x41}, // K
    {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7F}, // L
    {0x7F, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49}, // M
    {0x41, 0x61, 0x51, 0x49, 0x45, 0x43, 0x41}, // N
    {0x7F, 0x41, 0x41, 0x41, 0x41, 0x41, 0x7F}, // O
    {0x7F, 0x41, 0x41, 0x7F, 0x40, 0x40, 0x40}, // P
    {0x7F, 0x41, 0x41, 0x41, 0x45, 0x42, 0x7D}, // Q
    {0x7F, 0x41, 0x41, 0x4F, 0x44, 0x42, 0x41}, // R
    {0x3F, 0x40, 0x40, 0x7F, 0x01, 0x01, 0x7E}, // S
    {0x7F, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // T
    {0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x7F}, // U
    {0x41, 0x42, 0x44, 0x48, 0x50, 0x60, 0x40}, // V
    {0x49, 0x49, 0x49, 0x49, 0x49, 0x49, 0x7F}, // W
    {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41}, // X
    {0x41, 0x41, 0x41, 0x7F, 0x08, 0x08, 0x08}, // Y
    {0x7F, 0x02, 0x04, 0x08, 0x10, 0x20, 0x7F}, // Z
}};

} // namespace

// Out-of-range indices are clamped to the first or last glyph instead of failing. The reference
// points into the constant table, so it stays valid for as long as the program runs.
const std::array<std::uint8_t, 7>& EnemyBossThreeForms::Glyph(std::int32_t index) {
    return kGlyphFont[static_cast<std::size_t>(std::clamp(index, 0, kGlyphCount - 1))];
}

// Turns a roll r from 0 to 100 into a pattern kind. Type 227 splits the roll into fixed thirds;
// type 228 uses 2 to 5 equal bands depending on subPhase; other types give -1.
std::int32_t EnemyBossThreeForms::TrailPatternKind(std::int32_t type, std::int32_t subPhase, std::int32_t r) {
    if (type == 227)
        return r <= 33 ? 3 : (r <= 66 ? 1 : 2);
    if (type != 228)
        return -1;
    // Each sub-phase splits 0..100 into one more band than the one before.
    const std::int32_t bands = std::clamp(subPhase, 0, 3) + 2;
    std::int32_t kind = 0;
    for (std::int32_t k = bands - 1; k >= 1; --k) {
        // Multiplying instead of dividing keeps the test in whole numbers, and the strict
        // comparison leaves a boundary roll in the lower band. With 3 bands, r = 67 gives 201 >
        // 200 and kind 2, while r = 66 gives kind 1; with 2 bands, r = 50 stays at 0.
        if (r * bands > 100 * k) {
            kind = k;
            break;
        }
    }
    return kind;
}

// point is in the same space as the boss position, but the bullet receives its start as an offset
// from the boss. The result is never null, because a failed new throws.
PatternBullet* EnemyBossThreeForms::FirePatternBullet(const plat::Vec3& point, std::int32_t type, std::int32_t mode,
                                                      float aim, float angle, float speed, float acceleration,
                                                      float limit, float margin, std::int32_t kind,
                                                      std::int32_t value) {
    // Only the sign of aim matters: zero or more makes angle relative to the line from the firing
    // point to the player, negative leaves it absolute.
    if (aim >= 0.0f)
        angle += DirectionTo(point.x, point.y, enemykind::PlayerX(), enemykind::PlayerY());
    // In state 16 the caller's kind is discarded for these two types and rolled afresh, with
    // counterA choosing the number of bands.
    if (state == 16 && (type == 227 || type == 228))
        kind = TrailPatternKind(type, counterA, gGameRandom.NextInt(0, 100));
    auto* bullet = new PatternBullet(this, point.x - position.x, point.y - position.y, type, mode, angle, speed,
                                     acceleration, limit, margin, kind, value);
    AddChild(bullet);
    return bullet;
}

// Null means the part or its position could not be found and nothing was fired, so callers that
// use the bullet must check for it.
PatternBullet* EnemyBossThreeForms::FirePatternBulletFromPart(const std::string& partName, std::int32_t type,
                                                              std::int32_t mode, float aim, float angle, float speed,
                                                              float acceleration, float limit, float margin,
                                                              std::int32_t kind, std::int32_t value) {
    if (FindPart(partName) == -1)
        return nullptr;
    UpdateHitArea();
    plat::Vec3 p;
    if (!GetPartPositionVec(partName, &p))
        return nullptr;
    return FirePatternBullet(p, type, mode, aim, angle, speed, acceleration, limit, margin, kind, value);
}

// All 50 bullets share one angle and speed and differ only in value, 0 to 49. The shared angle
// misses the player's direction by 0.05 to 0.3 half turns, or 9 to 54 degrees, on a random side.
void EnemyBossThreeForms::FireLineBurst() {
    const float s = gGameRandom.NextInt(0, 1) != 0 ? -1.0f : 1.0f;
    const float a = s * gGameRandom.NextFloat(0.05f, 0.3f);
    for (std::int32_t i = 0; i < 50; ++i)
        FirePatternBulletFromPart(Txt(txt::ThreeFormsCore), 1045, 0, 1.0f, a, 30.0f, 0.0f, 0.0f, 10.0f, 5, i);
    PlaySound(Txt(txt::LineBurstCue));
}

void EnemyBossThreeForms::FireRingBurst() {
    const std::int32_t n = ByDifficulty(12, 16, 20);
    // Stored before the part lookup, so counterA holds the ring size even when the lookup fails
    // and no bullet appears.
    counterA = n;
    plat::Vec3 p;
    if (!GetPartPositionVec(Txt(txt::ThreeFormsCore), &p))
        return;
    // Measured from the boss position rather than the firing point, and passed with aim -1 so that
    // FirePatternBullet does not add the player direction a second time.
    const float d = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    const float radius = ByDifficulty(33.75f, 45.0f, 56.25f);
    const float speed = ByDifficulty(3.0f, 3.3f, 3.5f);
    // Every bullet gets the same heading d. For this type the acceleration argument carries the
    // ring radius and the limit argument the place on the ring: with n = 16, bullet 4 gets 2 * 4 /
    // 16 = 0.5, a quarter of the circle.
    for (std::int32_t j = 0; j < n; ++j)
        FirePatternBullet(p, 1033, 0, -1.0f, d, speed, radius, 2.0f * static_cast<float>(j) / static_cast<float>(n),
                          radius + 30.0f, 10, 0);
}

// Fires one bullet per lit cell of a random glyph turned to face direction. A rigid glyph starts
// spread out and shares one motion; otherwise all cells start at the core and their differing
// motion opens the shape as it flies.
void EnemyBossThreeForms::FireGlyph(float direction, bool rigid) {
    const std::int32_t g = gGameRandom.NextInt(0, kGlyphCount - 1);
    float px = 0.0f;
    float py = 0.0f;
    if (!GetPartXY(Txt(txt::ThreeFormsCore), &px, &py))
        return;
    UpdateHitArea();
    // For a rigid glyph u is both the cell spacing and the motion of every bullet, so changing the
    // speed also changes the size: a length of 10 gives a glyph 60 wide. Otherwise u is only the
    // small difference in motion between neighbouring cells.
    const plat::Vec3 u = PolarToVec3(direction, rigid ? ByDifficulty(8.0f, 10.0f, 12.0f)
                                                     : ByDifficulty(0.03f, 0.06f, 0.06f));
    const plat::Vec3 v = PolarToVec3(direction, ByDifficulty(3.0f, 2.5f, 2.5f));
    for (const plat::Vec3& o : GlyphOffsets(g, u)) {
        if (rigid)
            FireBullet(px + o.x, py + o.y, 1053, 2, -1.0f, u.x, u.y, 0.0f, 0.0f, 100.0f);
        else
            FireBullet(px, py, 1010, 2, -1.0f, v.x + o.x, v.y + o.y, 0.0f, 0.0f, 100.0f);
    }
}

// Returns the lit cells relative to the glyph's centre, with columns laid along u and rows at
// right angles to it. The length of u is the distance between neighbouring cells.
std::vector<plat::Vec3> EnemyBossThreeForms::GlyphOffsets(std::int32_t index, const plat::Vec3& u) {
    std::vector<plat::Vec3> offsets;
    const std::array<std::uint8_t, 7>& rows = Glyph(index);
    for (std::int32_t r = 3; r >= -3; --r) {
        // The first table row belongs to r = 3 and the last to r = -3, while bit 0 is column -3
        // and bit 6 column 3.
        const std::uint8_t bits = rows[static_cast<std::size_t>(3 - r)];
        for (std::int32_t c = -3; c <= 3; ++c) {
            if ((bits & (1u << static_cast<unsigned>(c + 3))) == 0)
                continue;
            const auto fc = static_cast<float>(c);
            const auto fr = static_cast<float>(r);
            // This rotates and scales (c, r) by u in one step. With u = (0, 10), the cell c = 1, r
            // = 0 lands at (0, 10) and c = 0, r = 1 at (-10, 0).
            offsets.push_back({fc * u.x - fr * u.y, fr * u.x + fc * u.y, 0.0f});
        }
    }
    return offsets;
}

// Fires one bullet for each full spacing e that progress has gained since the last call. If
// progress has not moved past emittedProgress, nothing is fired and the mark stays.
void EnemyBossThreeForms::EmitTrailBullets(bool burst) {
    if (!(emittedProgress < progress))
        return;
    const float e = ByDifficulty(0.75f, 0.35f, 0.25f);
    const auto n = static_cast<std::int32_t>((progress - emittedProgress) / e);
    const float lo = ByDifficulty(2.0f, 1.5f, 1.2f);
    const float hi = ByDifficulty(3.0f, 4.0f, 4.0f);
    for (std::int32_t k = 0; k < n; ++k) {
        const float speed = gGameRandom.NextFloat(lo, hi);
        // A spread of one half turn to either side covers the full circle, so the aimed shot can
        // leave in any direction.
        const float angle = gGameRandom.NextFloat(-1.0f, 1.0f);
        PatternBullet* bullet = FirePatternBulletFromPart(Txt(txt::ThreeFormsCore), burst ? 227 : 228, 0, 1.0f, angle,
                                                          speed, 0.0f, 0.0f, 1000.0f, 0, 0);
        if (bullet == nullptr)
            continue;
        // Burst bullets are created in one call but given staggered times: with e = 0.35, bullet 2
        // is offset by -0.7.
        if (burst)
            bullet->SetTimeOffset(-static_cast<float>(k) * e);
        trail.emplace_back(bullet);
        PlaySound(Txt(txt::TrailBulletCue));
    }
    emittedProgress = progress;
}

// Refills list with independently jittered copies of heading, one for each step of distance
// between the boss and the coordinate origin, and returns their number. At distance 500 with step
// 100, n is 6 and the list gets 7 entries; it never gets fewer than 2.
std::int32_t EnemyBossThreeForms::FillChainHeadings(std::vector<float>& list, float heading) {
    list.clear();
    // AimedChainPath uses the same three lengths for its radial legs, so both sets must change
    // together.
    const float step = ByDifficulty(120.0f, 100.0f, 80.0f);
    const auto n = static_cast<std::int32_t>(std::hypot(position.x, position.y) / step + 1.0f);
    const float j = ByDifficulty(0.06f, 0.07f, 0.08f);
    for (std::int32_t i = 0; i <= n; ++i)
        list.push_back(heading + gGameRandom.NextFloat(-j, j));
    return n + 1;
}

// Directions above 1 lose a full turn, so 1.75 becomes -0.25 and headings on either side of zero
// stay close in value when they are blended.
float EnemyBossThreeForms::FoldedDirectionToPlayer(float fromX, float fromY) {
    float d = DirectionTo(fromX, fromY, enemykind::PlayerX(), enemykind::PlayerY());
    if (d > 1.0f)
        d -= 2.0f;
    return d;
}

// Slot order is a contract with UpdateChains: aimed slots come first, then the 16, 21 or 26 slots
// of the main fan, then ten more on difficulty 3.
void EnemyBossThreeForms::BuildLattice() {
    chains.clear();
    const std::int32_t aimed = ByDifficulty(1, 2, 3);
    const float h = FoldedDirectionToPlayer(position.x, position.y);
    const float g = ByDifficulty(0.25f, 0.2f, 0.15f);
    for (std::int32_t r = 0; r < aimed; ++r) {
        ChainSlot slot;
        // Integer division places the fan: three chains get offsets -1, 0 and 1, two get -1 and 0,
        // and a single chain points straight at the player.
        slot.heading = h + g * static_cast<float>(r - aimed / 2);
        FillChainHeadings(slot.headingsA, slot.heading);
        FillChainHeadings(slot.headingsB, slot.heading);
        chains.push_back(std::move(slot));
    }
    // These slots are left with empty heading lists; UpdateChains gives each its single heading
    // when it starts the chain.
    const std::int32_t plain = ByDifficulty(16, 21, 26) + (enemykind::Difficulty() == 3 ? 10 : 0);
    chains.resize(chains.size() + static_cast<std::size_t>(plain));
}

// Builds a path of radial legs joined by arcs around the boss, stepping outward by step each time.
// Both kinds of leg run at 2 units per unit of time, which is why lengths are halved to get times.
void EnemyBossThreeForms::AimedChainPath(ChainSlot& slot, float t) {
    const float step = ByDifficulty(120.0f, 100.0f, 80.0f);
    MotionTrack& path = slot.params.path;
    path.Clear();
    // The lists are refilled at different times while the boss moves, so they may differ in length.
    const std::size_t count = std::min(slot.headingsA.size(), slot.headingsB.size());
    // t = 0 follows list A alone and t = 1 list B alone, with a straight blend between them.
    const auto m = [&](std::size_t k) { return (1.0f - t) * slot.headingsA[k] + t * slot.headingsB[k]; };
    const plat::Vec3 boss{position.x, position.y, 0.0f};
    float time = 0.0f;
    if (count > 0) {
        path.AddPositionTangentKeyAt(0.0f, boss, PolarToVec3(m(0), 2.0f));
        float radius = 0.0f;
        const float half = step / 2.0f;
        plat::Vec3 q = boss;
        for (std::size_t k = 0; k + 1 < count; ++k) {
            const float a = m(k);
            const float b = m(k + 1);
            const plat::Vec3 v = PolarToVec3(a, step);
            const plat::Vec3 pace = v * (1.0f / half);
            path.AddPositionTangentKeyAt(time + 0.1f, q, pace);
            path.AddPositionTangentKeyAt(time + half - 0.1f, q + v, pace);
            // The last leg has no arc after it; the window runs 3 beyond its end. With two
            // headings and step 100 the path has one leg and ends at 53.
            if (k + 2 == count) {
                time += half + 3.0f;
                break;
            }
            // Two keys at the same point with zero tangents bring the path to rest at the corner,
            // so the radial tangent does not bend the start of the arc.
            path.AddPositionTangentKeyAt(time + half, q + v, {});
            path.AddPositionTangentKeyAt(time + half + 0.01f, q + v, {});
            time += half + 0.01f;
            radius += step;
            q = q + v;
            const float w = b - a > 0.0f ? 1.0f : -1.0f;
            // Angle difference times pi is radians, so this is the true arc length at the current
            // radius.
            const float arc = std::fabs(b - a) * radius * kPi;
            path.AddPositionTangentKeyAt(time + 0.1f, q, PolarToVec3(a + 0.5f * w, 2.0f));
            // Three points at quarter steps of the arc hold the curve to the circle; arc * 0.125
            // is a quarter of the arc's time, arc / 2.
            for (std::int32_t i = 1; i <= 3; ++i)
                path.AddPositionKeyAt(time + static_cast<float>(i) * arc * 0.125f,
                                      boss + PolarToVec3(a + 0.25f * static_cast<float>(i) * (b - a), radius));
            time += arc / 2.0f;
            q = boss + PolarToVec3(b, radius);
            path.AddPositionTangentKeyAt(time - 0.1f, q, PolarToVec3(b + 0.5f * w, 2.0f));
            path.AddPositionTangentKeyAt(time, q, {});
            path.AddPositionTangentKeyAt(time + 0.01f, q, {});
            time += 0.01f;
        }
    }
    slot.params.windowEnd = time;
    slot.params.ribbonLead = time;
}

// Ages the slot by one call and sets the chain's look from its age. StartChain sets the timer to
// minus fadeIn, so the two sets of fade lengths must match.
void EnemyBossThreeForms::StepChainTimer(ChainSlot& slot) {
    const std::int32_t fadeIn = ByDifficulty(60, 50, 45);
    ++slot.timer;
    // With fadeIn = 50 the scale climbs from 0.04 at timer -49 to 0.4 at -40, holds there until 0,
    // then grows by 0.01 a call to 1.0 at 60.
    if (slot.timer <= 0)
        slot.params.spriteScale =
            0.4f * std::min(1.0f, static_cast<float>(slot.timer + fadeIn) / 10.0f);
    else if (slot.timer <= 60)
        slot.params.spriteScale = 0.4f + 0.01f * static_cast<float>(slot.timer);
    // hitHalfSize keeps the -1 from StartChain until full size is reached; the new value then
    // persists in the slot's parameters.
    if (slot.timer == 60)
        slot.params.hitHalfSize = 2;
}

// Hands the slot's parameters to its chain and drops a chain that has finished; true when the slot
// still holds a chain.
bool EnemyBossThreeForms::FeedChain(ChainSlot& slot, bool first) {
    BulletChain* chain = slot.chain.Get();
    if (chain == nullptr) {
        slot.chain.Reset();
        return false;
    }
    chain->SetParams(slot.params);
    if (chain->GetState() == BulletChain::kFinished) {
        chain->SetDead();
        slot.chain.Reset();
        // The cue belongs to the first aimed chain alone, so the end of another chain leaves it
        // playing.
        if (first && cue != -1) {
            StopSound(cue);
            cue = -1;
        }
    }
    // This is also reached on the call that drops a finished chain, so its replacement starts no
    // earlier than the next update.
    return true;
}

// Path, window and appearance must already be in slot.params, since the chain is created from them
// here.
void EnemyBossThreeForms::StartChain(ChainSlot& slot) {
    slot.params.spriteScale = 0.4f;
    slot.params.hitHalfSize = -1;
    slot.params.anchor = nodeId;
    slot.timer = -ByDifficulty(60, 50, 45);
    // If no chain is created, the slot stays empty and a later UpdateChains call with create set
    // tries again.
    if (BulletChain* chain = BulletChain::Create(slot.params)) {
        AddChild(chain);
        chain->SetHeadTime(1000);
        slot.chain = chain;
    }
}

// With create false, running chains are still moved and retired but empty slots stay empty.
void EnemyBossThreeForms::UpdateChains(bool create) {
    // p grows with damage or time, whichever is further on: 10000 hit points or counterA = 825
    // both give 0.5. It has a floor of 0 but no upper cap.
    const float p = std::max({(14000.0f - static_cast<float>(hitPoints)) / 8000.0f,
                              static_cast<float>(counterA) / 1650.0f, 0.0f});
    const std::int32_t period = ByDifficulty(240, 180, 180);
    const std::int32_t aimed = std::min(ByDifficulty(1, 2, 3), static_cast<std::int32_t>(chains.size()));
    // Swings smoothly from 0 to 1 over one period and back over the next.
    const float t = 0.5f - 0.5f * std::cos(static_cast<float>(counterA) * kPi / static_cast<float>(period));
    for (std::int32_t i = 0; i < aimed; ++i) {
        ChainSlot& slot = chains[static_cast<std::size_t>(i)];
        BulletChainParams& params = slot.params;
        params.tailTime = 0.0f;
        params.spacing = ByDifficulty(50.0f, 40.0f, 35.0f);
        params.headSpeed = 0.5f;
        params.bulletType = 38;
        params.ribbonSamples = ByDifficulty(150, 200, 220);
        params.ribbonColour = Color(0.5f, 0.9f, 0.3f, 0.2f);
        params.ribbonWidth = 2.0f;
        params.worth = 0;
        StepChainTimer(slot);
        AimedChainPath(slot, t);
        // At a multiple of the period one list has no weight, so it can be replaced without a
        // visible jump. The list is chosen by stateFrames but the weight follows counterA, so the
        // two clocks must keep in step.
        if (counterA % period == 0 && state == 27) {
            slot.heading = FoldedDirectionToPlayer(position.x, position.y) +
                           ByDifficulty(0.25f, 0.2f, 0.15f) * static_cast<float>(i - aimed / 2);
            FillChainHeadings((stateFrames / period) % 2 == 1 ? slot.headingsA : slot.headingsB, slot.heading);
        }
        // FeedChain has to stay on the left of the test, or running chains would get no new
        // parameters while create is false.
        if (!FeedChain(slot, i == 0) && create) {
            StartChain(slot);
            if (i == 0) {
                if (cue != -1)
                    StopSound(cue);
                cue = PlaySound(Txt(txt::ChainCue));
                SetSoundVolume(cue, 0);
                FadeSound(cue, ByDifficulty(60, 50, 45), 50);
            }
        }
    }
    const std::int32_t groupB = ByDifficulty(16, 21, 26);
    for (std::size_t g = static_cast<std::size_t>(aimed); g < chains.size(); ++g) {
        ChainSlot& slot = chains[g];
        BulletChainParams& params = slot.params;
        const bool inGroupB = static_cast<std::int32_t>(g) - aimed < groupB;
        StepChainTimer(slot);
        const plat::Vec3 boss{position.x, position.y, 0.0f};
        // A straight ray from the boss at 3 units per unit of time, so length 350 reaches 1050
        // units. It reads headingsA[0], which must exist before the call.
        const auto aimPath = [&](float length) {
            const plat::Vec3 ray = PolarToVec3(slot.headingsA[0], 3.0f);
            plat::Vec3 end = boss + ray * length;
            end.z = position.z;
            params.path.Clear();
            params.path.AddPositionTangentKeyAt(0.0f, boss, ray);
            params.path.AddPositionTangentKeyAt(length, end, ray);
        };
        if (slot.chain.Get() != nullptr) {
            // The main fan turns one way and the ten extra chains the other, both faster as p
            // rises. With the middle values and p = 0.5, the turn is 0.00015 + 0.5 * 0.00105 =
            // 0.000675 half turns per call.
            if (inGroupB)
                slot.headingsA[0] += ByDifficulty(0.0001f, 0.00015f, 0.0002f) +
                                     p * (ByDifficulty(0.0008f, 0.0012f, 0.0018f) -
                                          ByDifficulty(0.0001f, 0.00015f, 0.0002f));
            else
                slot.headingsA[0] -= 0.0001f + p * 0.0004f;
            aimPath(300.0f);
            FeedChain(slot, false);
        } else if (create) {
            const auto index = static_cast<float>(static_cast<std::int32_t>(g) - aimed);
            params.tailTime = 0.0f;
            if (inGroupB) {
                params.spacing = ByDifficulty(30.0f, 25.0f, 22.0f);
                params.headSpeed = ByDifficulty(1.0f, 1.0f, 1.1f);
                params.bulletType = 35;
                params.ribbonColour = Color(0.9f, 0.7f, 0.3f, 0.2f);
                // Spreads the fan evenly over the circle, 0.125 apart for 16 chains. A restarted
                // chain returns to this heading, not to where its predecessor had turned.
                slot.heading = index * 2.0f / static_cast<float>(groupB);
            } else {
                params.spacing = 15.0f;
                params.headSpeed = 0.8f;
                params.bulletType = 44;
                params.ribbonColour = Color(0.5f, 0.4f, 0.9f, 0.2f);
                slot.heading = (index - static_cast<float>(groupB)) * 2.0f / 10.0f;
            }
            params.ribbonSamples = 3;
            params.ribbonWidth = 2.0f;
            slot.headingsA.assign(1, slot.heading);
            aimPath(350.0f);
            params.windowEnd = params.ribbonLead = 350.0f;
            StartChain(slot);
        }
    }
}
