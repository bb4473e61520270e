/*
 * Moves an enemy bullet by one of fifteen patterns, picked by kind_. Kinds 0 to 4 are placed anew
 * each frame from an anchor, a heading and the elapsed time; the others mostly add a velocity to
 * their position. A normal Update advances the clock, applies the kind, runs UpdateMotion,
 * refreshes the hit shape and tests the player. Between Freeze and Release it takes another path,
 * where shared session counters steer the bullet and the player is not tested. Counters and
 * attracting enemies are cached in statics, so one lookup serves many bullets.
 */
#include "Game/Character/PatternBullet.h"

#include "Data/ObjectRef.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The session counters are integers in hundred-thousandths: a stored 150000 means 1.5.
constexpr float kCounterUnit = 0.00001f;
constexpr std::int32_t kFirstFreeKind = 5;
constexpr std::int32_t kVanishFrames = 10;
// Kind 4 keeps expanding whatever the boss does with the others.
constexpr std::int32_t kUnheldKind = 4;
// Types whose looks the expanding kinds 0..4 take.
constexpr std::int32_t kExpandingTypes[5] = {220, 226, 221, 224, 223};
// Spin width of kind 6 per difficulty.
constexpr float kSpinWidth[4] = {0.0f, 0.0015f, 0.003f, 0.003f};
constexpr float kSpriteTurn = 0.008f;
constexpr float kOrbitStep = 0.01f;
// Kind 5 flies `value` steps of this length before it stops.
constexpr float kTravelStep = 15.0f;
constexpr std::int32_t kTurnFrames = 15;
// Kind 5 sets off again with this ramp per difficulty.
constexpr float kGoAcceleration[4] = {0.0f, 0.01f, 0.01f, 0.01f};
constexpr float kGoLimit[4] = {0.0f, 1.5f, 1.8f, 1.8f};
// Coded turn of a bounce per difficulty.
constexpr float kBounceTurn[4] = {0.0f, 0.1f, 0.05f, 0.02f};
// One over the square root of two, so each coded bounce halves the area of the sprite.
constexpr float kBounceShrink = 0.707113564f;
constexpr std::int32_t kBounceCodeUnit = 16;
constexpr float kShrinkBase = 20.0f;
constexpr float kAttractStrength = 0.1f;
constexpr float kAttractNear = 1.0f;
constexpr float kAttractFar = 50.0f;
constexpr float kHeldAlpha = 0.8f;
constexpr std::int32_t kNormalLayer = 15;
constexpr std::int32_t kAdditiveLayer = 16;

// The clamp keeps the result a valid index into the four-entry tables above; without a session the
// lowest difficulty applies.
std::int32_t Difficulty() {
    return gGameSession != nullptr ? std::clamp(gGameSession->difficulty, 0, 3) : 0;
}

Player* SessionPlayer() {
    return gGameSession != nullptr ? gGameSession->player : nullptr;
}

// Render layer of a family, or -1 for the families a pattern bullet does not draw.
std::int32_t LayerOf(std::int32_t family) {
    switch (family) {
    case 0: case 1: case 2: case 20: case 21: case 22: case 23: case 24: case 31: case 32:
    case 40: case 41: case 42: case 100: case 101: case 102: case 103: case 104:
        return kNormalLayer;
    case 3: case 4:
        return kAdditiveLayer;
    default:
        return -1;
    }
}

// Bit n of a value; shifts past the word are clear bits rather than undefined.
bool BitSet(std::int32_t value, std::int32_t n) {
    if (n < 0 || n >= 32)
        return false;
    return ((static_cast<std::uint32_t>(value) >> n) & 1u) != 0;
}

// The attracting enemies of the current frame, collected once instead of once per bullet.
struct AttractorCache {
    const GameSession* session = nullptr;
    std::int32_t frame = -1;
    std::size_t enemyCount = 0;
    std::int32_t firstSerial = 0;
    std::int32_t lastSerial = 0;
    std::vector<ObjectRef<Enemy>> enemies;

    // The frame number alone is not enough, as enemies can come and go within a frame. The count
    // and the serials of the first and last enemy catch most changes, and a reference that has
    // gone null forces a new search.
    bool Matches(const GameSession& s) const {
        if (session != &s || frame != s.frameCounter || enemyCount != s.enemies.size())
            return false;
        if (!s.enemies.empty() &&
            (firstSerial != s.enemies.front()->GetSerial() || lastSerial != s.enemies.back()->GetSerial()))
            return false;
        for (const ObjectRef<Enemy>& ref : enemies)
            if (ref.Get() == nullptr)
                return false;
        return true;
    }
};

// The list is rebuilt in place, so the returned reference shows the result of the latest call and
// should not be walked across another one.
const std::vector<ObjectRef<Enemy>>& Attractors() {
    static AttractorCache cache;
    const GameSession* session = gGameSession;
    if (session == nullptr) {
        cache.enemies.clear();
        cache.session = nullptr;
        return cache.enemies;
    }
    if (!cache.Matches(*session)) {
        cache.session = session;
        cache.frame = session->frameCounter;
        cache.enemyCount = session->enemies.size();
        cache.firstSerial = session->enemies.empty() ? 0 : session->enemies.front()->GetSerial();
        cache.lastSerial = session->enemies.empty() ? 0 : session->enemies.back()->GetSerial();
        cache.enemies.clear();
        const std::string& name = Txt(txt::PatternAttractorName);
        for (Enemy* enemy : session->enemies)
            if (enemy != nullptr && enemy->GetName() == name)
                cache.enemies.emplace_back(enemy);
    }
    return cache.enemies;
}

} // namespace

// Returns a shared static that a later call may overwrite; copy what must last.
const PatternCounterValues& CurrentPatternCounters() {
    static const NamedCounters* source = nullptr;
    static std::uint64_t revision = 0;
    static PatternCounterValues values;
    const NamedCounters* counters = gGameSession != nullptr ? &gGameSession->counters : nullptr;
    // Forgetting the source makes the next session reload even if its counters stand at the same
    // revision.
    if (counters == nullptr) {
        source = nullptr;
        values = PatternCounterValues();
        return values;
    }
    if (counters != source || counters->Revision() != revision) {
        // Built once, so that a refresh costs map lookups only.
        static const std::string names[8] = {
            Txt(txt::PatternCounterScale), Txt(txt::PatternCounterSignalA), Txt(txt::PatternCounterSignalB),
            Txt(txt::PatternCounterTurnA), Txt(txt::PatternCounterTurnB),   Txt(txt::PatternCounterAnchorX),
            Txt(txt::PatternCounterAnchorY), Txt(txt::PatternCounterTimeStep)};
        source = counters;
        revision = counters->Revision();
        // The order must match the names above, since the two arrays are paired by index.
        std::int32_t* const slots[8] = {&values.scale, &values.signalA, &values.signalB, &values.turnA,
                                        &values.turnB, &values.anchorX, &values.anchorY, &values.timeStep};
        for (int i = 0; i < 8; ++i)
            *slots[i] = counters->Get(names[i]);
    }
    return values;
}

// The base constructor runs first and sets the position, which the anchor then takes over as the
// centre of the pattern.
PatternBullet::PatternBullet(Character* owner, float offsetX, float offsetY, std::int32_t typeCode,
                             std::int32_t motionMode, float angle, float startingSpeed, float accel, float limit,
                             float offScreenMargin, std::int32_t behaviour, std::int32_t code)
    : EnemyBullet(owner, offsetX, offsetY, typeCode, motionMode, angle, startingSpeed, accel, limit,
                  offScreenMargin),
      anchorX_(position.x), anchorY_(position.y), kind_(behaviour), value_(code) {
    // The given type code is overridden here, so the sprite cell has to be fetched again for the
    // new type. The scale is read once at birth; of these kinds only 3 reads it again, while held.
    if (Expanding()) {
        patternScale_ = static_cast<float>(CurrentPatternCounters().scale) * kCounterUnit;
        type = kExpandingTypes[kind_];
        spriteCell = BulletSpriteCell(0, type);
        return;
    }
    switch (kind_) {
    case 5:
        // Kind 5 starts without a hit area, and its steps skip UpdateHitShape until it sets off
        // again.
        ClearHitArea();
        break;
    case 6:
        // A fixed spin per bullet, drawn once: at difficulty 2 anywhere from -0.003 to 0.003 half
        // turns a frame, at difficulty 0 none.
        extra_ = gGameRandom.NextFloat(-kSpinWidth[Difficulty()], kSpinWidth[Difficulty()]);
        patternScale_ = 1.6f;
        break;
    case 7:
    case 8:
        patternScale_ = 3.3f;
        break;
    case 9:
    case 13:
        patternScale_ = 0.8f;
        break;
    case 10:
        // Kind 10 uses these two arguments as the radius and starting angle of its orbit.
        anchorZ_ = accel;
        extra_ = limit;
        break;
    case 11:
        patternScale_ = 1.2f;
        break;
    case 12:
        patternScale_ = kShrinkBase;
        break;
    default:
        break;
    }
}

void PatternBullet::Freeze() {
    if (kind_ != kUnheldKind)
        held_ = true;
}

// The heading may have turned while held, so the velocity is rebuilt from it; otherwise the bullet
// would fly off in its old direction.
void PatternBullet::Release() {
    if (kind_ == kUnheldKind)
        return;
    PolarToXY(heading, speed, &velocityX, &velocityY);
    held_ = false;
}

// Measures the unscaled pattern offset, not the distance on screen: at scale 2 a bullet is spent
// when it is twice the margin from its anchor.
bool PatternBullet::IsSpent() const {
    return vanishCounter >= kVanishFrames || std::hypot(offsetX_, offsetY_) >= margin;
}

bool PatternBullet::Expanding() const {
    return kind_ >= 0 && kind_ < kFirstFreeKind;
}

// Expanding bullets never count as off screen, so Update does not kill them for leaving it or for
// having vanished; IsSpent reports their end instead.
bool PatternBullet::IsOffScreen() {
    if (Expanding())
        return false;
    if (vanishCounter >= kVanishFrames)
        return true;
    return EnemyBullet::IsOffScreen();
}

// Without a player nothing advances, not even the vanishing. With one, the vanish counter and the
// sprite run on even while the bullet is held.
bool PatternBullet::Update() {
    Player* player = SessionPlayer();
    if (player == nullptr)
        return false;
    if (vanishCounter >= 0)
        ++vanishCounter;
    spriteCell = BulletSpriteCell(frame, type);
    if (held_) {
        UpdateHeld();
        return false;
    }
    frames_ += 1.0f;
    // A negative value means the bullet still waits for its start: it is drawn with zero alpha and
    // cannot touch the player.
    const float t = frames_ + timeOffset_;
    // Because frames_ moves by whole steps, the open interval is met at most once in a run without
    // holds. An offset of -9.5 gives 0.5 at frame 10 and sounds; -10 goes from 0 to 1 and stays
    // silent.
    if (t > 0.0f && t < 1.0f)
        PlaySound(Txt(txt::PatternAwakeCue));

    bool skipHitShape = false;
    ApplyKind(&skipHitShape);
    if (!Expanding() && IsOffScreen())
        SetDead();
    // Runs after the move and the off-screen test, so what it changes counts from the next frame
    // on.
    UpdateMotion();
    // Comes after UpdateMotion so that the pull is added to the finished velocity of this frame.
    if (kind_ == 14)
        ApplyAttractors();
    if (!skipHitShape)
        UpdateHitShape(patternScale_);
    return t >= 0.0f && vanishCounter < 0 && Touches(*player);
}

// Computed from the time instead of added up, so a changed scale, anchor or heading moves the
// bullet at once. With speed 2, t = 30 and scale 1.5 the offset is 60 and the bullet stands 90
// pixels from its anchor.
void PatternBullet::PlaceOnPattern(float t) {
    PolarToXY(heading, t * speed, &offsetX_, &offsetY_);
    offsetZ_ = 0.0f;
    SetXY(anchorX_ + patternScale_ * offsetX_, anchorY_ + patternScale_ * offsetY_);
}

void PatternBullet::ApplyKind(bool* skipHitShape) {
    switch (kind_) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        PlaceOnPattern(frames_ + timeOffset_);
        break;
    case 5:
        StepFlyStopTurnGo(skipHitShape);
        break;
    case 6:
        // The heading follows the spinning sprite, so the path curves. Kinds 7 and 8 below turn
        // the sprite alone and fly on unchanged.
        displayAngle += extra_;
        heading = displayAngle;
        PolarToXY(heading, speed, &velocityX, &velocityY);
        MoveBy(velocityX, velocityY, 0.0f);
        break;
    case 7:
        displayAngle -= kSpriteTurn;
        MoveBy(velocityX, velocityY, 0.0f);
        break;
    case 8:
        displayAngle += kSpriteTurn;
        MoveBy(velocityX, velocityY, 0.0f);
        break;
    case 9:
    case 13:
    case 14:
        MoveBy(velocityX, velocityY, 0.0f);
        break;
    case 10: {
        // The anchor flies along the velocity while the bullet circles it. A step of 0.01 half
        // turns closes one circle in 200 frames.
        anchorX_ += velocityX;
        anchorY_ += velocityY;
        extra_ += kOrbitStep;
        float ox = 0.0f;
        float oy = 0.0f;
        PolarToXY(extra_, anchorZ_, &ox, &oy);
        SetXY(anchorX_ + ox, anchorY_ + oy);
        break;
    }
    case 11:
        MoveBy(velocityX, velocityY, 0.0f);
        Bounce();
        break;
    case 12: {
        patternTravelled_ += speed;
        // A negative speed would take the root of a negative distance: the scale stays at its
        // largest until the bullet has flown forward.
        patternScale_ = kShrinkBase / std::sqrt(std::max(patternTravelled_, 0.0f) + 1.0f);
        // The scale falls with distance flown: 20 at the start, 2 after 99 pixels. The box reaches
        // twice the scale each way, so there it spans -4 to 4.
        const float h = 2.0f * patternScale_;
        const float box[4] = {-h, -h, h, h};
        hitArea_.SetShape(0, 0, kHitBox, true, box, 4);
        MoveBy(velocityX, velocityY, 0.0f);
        break;
    }
    default:
        break;
    }
}

// Step 0 flies out, 1 waits for signal A, 2 turns, 3 waits for signal B and 4 flies again. step_
// only goes up, so each signal is used once.
void PatternBullet::StepFlyStopTurnGo(bool* skipHitShape) {
    const std::int32_t difficulty = Difficulty();
    switch (step_) {
    case 0: {
        *skipHitShape = true;
        MoveBy(velocityX, velocityY, 0.0f);
        patternTravelled_ += speed;
        // value_ holds the flight distance in units of 15 pixels: 10 means 150.
        const float reach = static_cast<float>(value_) * kTravelStep;
        if (patternTravelled_ >= reach) {
            // The last move may overshoot, so the stop is put exactly at the reach from the
            // anchor. Bullets with the same anchor and value then stop on one circle.
            patternTravelled_ = reach;
            PolarToXY(heading, reach, &offsetX_, &offsetY_);
            offsetZ_ = 0.0f;
            SetXY(anchorX_ + offsetX_, anchorY_ + offsetY_);
            speed = 0.0f;
            velocityX = velocityY = 0.0f;
            step_ = 1;
        }
        break;
    }
    case 1:
        *skipHitShape = true;
        if (CurrentPatternCounters().signalA == 1) {
            step_ = 2;
            // Up to a half turn either way. value_ is free once the flight has stopped and counts
            // the frames of the turn from here on.
            extra_ = gGameRandom.NextFloat(-1.0f, 1.0f);
            value_ = 0;
        }
        break;
    case 2:
        *skipHitShape = true;
        displayAngle += extra_ / static_cast<float>(kTurnFrames);
        if (++value_ >= kTurnFrames) {
            // Only the sprite turned until now; the heading takes over its angle for the second
            // flight.
            heading = displayAngle;
            step_ = 3;
        }
        break;
    case 3:
        *skipHitShape = true;
        if (CurrentPatternCounters().signalB == 1) {
            step_ = 4;
            mode = 1;
            speed = startSpeed = 0.0f;
            acceleration = kGoAcceleration[difficulty];
            speedLimit = kGoLimit[difficulty];
            velocityX = velocityY = 0.0f;
        }
        break;
    default:
        MoveBy(velocityX, velocityY, 0.0f);
        break;
    }
}

// Mirrors the bullet at the right, top and bottom edges; the left stays open. At x 650 it goes to
// 630, and heading 0.25 becomes 0.75. A corner can flip two axes in one call but spends only one
// coded turn.
void PatternBullet::Bounce() {
    bool bounced = false;
    if (position.x > 640.0f) {
        position.x = 1280.0f - position.x;
        heading = 1.0f - heading;
        bounced = true;
    }
    if (position.y < 0.0f) {
        position.y = -position.y;
        heading = -heading;
        bounced = true;
    }
    if (position.y > 480.0f) {
        position.y = 960.0f - position.y;
        heading = -heading;
        bounced = true;
    }
    if (bounced) {
        SetXY(position.x, position.y);
        // Each coded bounce costs 16, and what is left picks the bit for the turn's sign. From 35:
        // 19 remains, n is 1 and bit 1 is set, so the turn is positive; then 3 remains, n is 0 and
        // bit 0 is set. After that the bullet only mirrors.
        if (value_ >= kBounceCodeUnit) {
            speed *= 0.5f;
            value_ -= kBounceCodeUnit;
            const std::int32_t n = value_ >> 4;
            const float d = kBounceTurn[Difficulty()];
            heading += BitSet(value_, n) ? d : -d;
            patternScale_ *= kBounceShrink;
        }
    }
    // Done on every call, bounce or not, so the velocity always agrees with heading and speed.
    PolarToXY(heading, speed, &velocityX, &velocityY);
}

// frames_ stands still here, so the motion comes from the counters alone. Kind 0 takes none of
// them and stays in place.
void PatternBullet::UpdateHeld() {
    if (IsDead())
        return;
    const PatternCounterValues& counters = CurrentPatternCounters();
    float turn = 0.0f;
    if (kind_ == 2) {
        turn = static_cast<float>(counters.turnA) * kCounterUnit;
    } else if (kind_ == 3) {
        patternScale_ = static_cast<float>(counters.scale) * kCounterUnit;
        turn = static_cast<float>(counters.turnB) * kCounterUnit;
    }
    if (kind_ != 0) {
        anchorX_ = static_cast<float>(counters.anchorX) * kCounterUnit;
        anchorY_ = static_cast<float>(counters.anchorY) * kCounterUnit;
        // Shifts the bullet along its ray: a negative time step draws the pattern inward. The
        // shift remains after Release.
        timeOffset_ += static_cast<float>(counters.timeStep) * kCounterUnit;
    }
    // Both angles turn together, so the sprite keeps its attitude to the path.
    heading -= turn;
    displayAngle -= turn;
    PlaceOnPattern(frames_ + timeOffset_);
}

void PatternBullet::ApplyAttractors() {
    for (const ObjectRef<Enemy>& ref : Attractors()) {
        const Enemy* enemy = ref.Get();
        if (enemy == nullptr)
            continue;
        const float dx = enemy->GetX() - position.x;
        const float dy = enemy->GetY() - position.y;
        const float d = std::hypot(dx, dy);
        // The lower limit also keeps the division away from zero when bullet and enemy coincide.
        if (d > kAttractNear && d < kAttractFar) {
            // Dividing by the distance makes the pull equally strong across the range: an enemy at
            // (18, 24) is 30 away and adds (0.06, 0.08).
            const float k = kAttractStrength / d;
            velocityX += k * dx;
            velocityY += k * dy;
            // Heading and speed are derived again, because Release and other steps rebuild the
            // velocity from them.
            XYToPolar(velocityX, velocityY, &heading, &speed);
            displayAngle = heading;
        }
    }
}

void PatternBullet::Draw2D() {
    const std::int32_t layer = LayerOf(type / 10);
    // The type needs its own test: -5 / 10 is 0 in integer division and would pass as family 0.
    if (layer < 0 || type < 0)
        return;
    // Size and alpha shrink together: at vanishCounter 3 both stand at 0.7, at 10 both are gone.
    const float base = vanishCounter < 0 ? 1.0f : 1.0f - 0.1f * static_cast<float>(vanishCounter);
    float size = patternScale_ * bulletScale * base;
    float alpha = base;
    if (held_)
        alpha *= kHeldAlpha;
    if (frames_ + timeOffset_ < 0.0f)
        alpha = 0.0f;
    // Kind 12 goes without the flash; its own scale already starts at 20 and falls as it flies.
    if (kind_ != 12)
        ApplyBirthFlash(&alpha, &size);
    QueueSprite(layer, size, alpha, kColorWhite);
}
