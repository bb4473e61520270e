// How the rival ship moves and decides during a phase, and what it launches.
#include "Game/Character/Enemy/MiddlePlayer/EnemyMiddlePlayer.h"

#include "Data/GameDirection.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"
#include "Game/TokenList.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Units per frame while the ship advances on the player; Steer also uses it in state 2 of the last
// phase.
constexpr float kApproachSpeed = 1.6666666f;
// The shot counters carry coordinates in ten-thousandths, so a count of 2400000 reads as 240.0.
constexpr float kChargeShotScale = 0.0001f;
constexpr std::int32_t kChargedShot = 1;

float Count(TextId counter) {
    return static_cast<float>(enemykind::Counter(Txt(counter)));
}

} // namespace

// Without a session the answer is the same null as for no shot, so callers test one case. Steer
// fetches the pointer afresh on each call and does not keep it.
AttackObject* EnemyMiddlePlayer::FindChargeShot() {
    if (gGameSession == nullptr)
        return nullptr;
    for (AttackObject* shot : gGameSession->playerShots)
        if (shot->GetShotKind() == kChargedShot)
            return shot;
    return nullptr;
}

// Projects the point onto the line and measures to the foot. The fraction l is not clamped, so the
// line runs on past both points. For (3, 4) and the line (0, 0) to (10, 0), l is 30 / 100 = 0.3,
// the foot is (3, 0) and the result 4.
float EnemyMiddlePlayer::LineDistance(float x, float y, float x1, float y1, float x2, float y2) {
    const float gx = x2 - x1;
    const float gy = y2 - y1;
    const float px = x - x1;
    const float py = y - y1;
    const float g2 = gx * gx + gy * gy;
    // A line of no length has no direction: the distance is the one from its point.
    const float l = g2 > 1e-6f ? (gx * px + gy * py) / g2 : 0.0f;
    return std::hypot(l * gx - px, l * gy - py);
}

// Rows read period, count, pattern: two kills on difficulty 3 give six drones of pattern 2 every 5
// frames. The period must stay above 0 because SpawnDrones divides by it, and the pattern within 0
// to 4 because it indexes the cue table there.
EnemyMiddlePlayer::DroneStream EnemyMiddlePlayer::DronesFor(std::int32_t killCount, std::int32_t difficulty) {
    // Difficulty 0 never reaches the second phase nor difficulty 1 the fifth: those cells take the
    // next difficulty's period.
    const std::int32_t d = std::clamp(difficulty, 0, 3);
    switch (std::clamp(killCount, 0, 4)) {
    case 0:
        return {4, 1, 0};
    case 1:
        return {3, 1, 1};
    case 2:
        return {d <= 1 ? 7 : (d == 2 ? 6 : 5), 6, 2};
    case 3:
        return {d <= 1 ? 6 : (d == 2 ? 5 : 4), 4, 3};
    default:
        return {d <= 2 ? 4 : 3, 6, 4};
    }
}

// Movement comes in two ways: the phase either collects flags for the common move at the end, or
// moves the ship at once through MoveAlong and leaves the flags at 0. The result starts as the
// current state, so a phase that asks for nothing keeps it.
std::int32_t EnemyMiddlePlayer::Steer() {
    std::int32_t result = state;
    std::int32_t flags = 0;
    float speed = 0.0f;
    AttackObject* shot = FindChargeShot();
    switch (std::clamp(killCount, 0, 4)) {
    // Four steps in a circle: wait, climb to y 180, wait, sink to y 300. While climbing or sinking
    // the position test replaces the timer's answer, so the 1000 frames set for those steps do not
    // end them.
    case 0: {
        speed = 2.5f;
        const bool expired = --weaveTimer <= 0;
        bool advance = expired;
        if (weaveMode == 1) {
            flags = kUp;
            advance = position.y <= 180.0f;
        } else if (weaveMode == 3) {
            flags = kDown;
            advance = position.y >= 300.0f;
        }
        if (advance) {
            weaveMode = (weaveMode + 1) % 4;
            weaveTimer = weaveMode == 0 || weaveMode == 2 ? gGameRandom.NextInt(10, 20) : 1000;
        }
        break;
    }
    case 1:
        speed = 3.0f;
        if (--weaveTimer <= 0) {
            // Adding 1 or 2 modulo 3 cannot give the same mode again, so each expiry changes
            // between holding, climbing and sinking. A climb drawn at the upper edge is turned
            // round on the next frame by the tests below.
            weaveMode = (weaveMode + gGameRandom.NextInt(1, 2)) % 3;
            weaveTimer = gGameRandom.NextInt(15, 45);
        } else if (position.y <= 100.0f) {
            weaveMode = 2;
            weaveTimer = gGameRandom.NextInt(15, 45);
        } else if (position.y >= 380.0f) {
            weaveMode = 1;
            weaveTimer = gGameRandom.NextInt(15, 45);
        }
        flags = weaveMode == 1 ? kUp : (weaveMode == 2 ? kDown : 0);
        break;
    case 2:
    case 3:
        if (state == 2) {
            // In the fourth phase a charged shot forces the release at once, whatever the charge
            // has reached.
            Approach(shot != nullptr && killCount == 3, &result);
            break;
        }
        speed = 5.0f;
        // While a charged shot is out the ship stops tracking the player. It sidesteps if the
        // shot's line comes near and otherwise stays where it is.
        if (killCount == 3 && shot != nullptr) {
            float direction = 0.0f;
            if (AvoidDirection(&direction, nullptr))
                MoveAlong(direction, 5.0f);
        } else {
            Track(&flags, &result);
        }
        break;
    default:
        // This runs before tracking and dodging, which may replace the requested state 4 with 2 or
        // 3. The release counter stays set either way.
        if (Count(txt::DashCharge) >= 440.0f || shot != nullptr)
            Release(&result);
        speed = state == 2 ? kApproachSpeed : 5.0f;
        if (shot == nullptr) {
            Track(&flags, &result);
            break;
        }
        if (float direction = 0.0f, distance = 0.0f; AvoidDirection(&direction, &distance) &&
                                                     std::hypot(shot->GetX() - position.x, shot->GetY() - position.y) < 200.0f) {
            const float fromX = position.x;
            const float fromY = position.y;
            // The step ends the dodge 42 units beyond the shot's size from its line. With size 30
            // and distance 10 the ship moves 62 and stands 72 away.
            MoveAlong(direction, Count(txt::CounterChargeShotSize) + 42.0f - distance);
            result = 3;
            LeaveAfterimages(fromX, fromY);
        }
        break;
    }
    if ((flags & kLeft) != 0)
        MoveBy(-speed, 0.0f, 0.0f);
    if ((flags & kRight) != 0)
        MoveBy(speed, 0.0f, 0.0f);
    // Down wins if both vertical flags are set. The bank follows the flags alone, so a move made
    // through MoveAlong counts as no vertical steering.
    if ((flags & kDown) != 0) {
        MoveBy(0.0f, speed, 0.0f);
        UpdateBank(1);
    } else if ((flags & kUp) != 0) {
        MoveBy(0.0f, -speed, 0.0f);
        UpdateBank(-1);
    } else {
        UpdateBank(0);
    }
    // Track reads this on the next frame to keep crossing the player's line in the direction
    // already begun.
    moveLatch = flags;
    return result;
}

// Holds the ship beside the player's height, not on it: closer than 20 units it moves off, beyond
// 35 it closes in, and between the two it rests. Without that gap it would jitter about one limit.
void EnemyMiddlePlayer::Track(std::int32_t* flags, std::int32_t* result) const {
    const float playerY = enemykind::PlayerY();
    const float dy = std::fabs(playerY - position.y);
    const bool above = position.y < playerY;
    if (dy < 20.0f) {
        if (state != 4)
            *result = 2;
        // Off the player's line; near an edge, or when already heading for the player's side,
        // across it.
        if (above)
            *flags = position.y < 50.0f || (moveLatch & kDown) != 0 ? kDown : kUp;
        else
            *flags = position.y > 430.0f || (moveLatch & kUp) != 0 ? kUp : kDown;
    }
    if (dy > 35.0f)
        *flags |= above ? kDown : kUp;
    // Keeps the ship in the strip from x 580 to 610 after an approach or dodge has carried it out.
    if (position.x < 580.0f)
        *flags |= kRight;
    if (position.x > 610.0f)
        *flags |= kLeft;
}

// Works from home, the point where SpawnDashers launched. The first 60 units go straight toward
// the player; after that the ship slides at right angles onto the line from home to the player, so
// its own bearing from home becomes the aim.
void EnemyMiddlePlayer::Approach(bool dodge, std::int32_t* result) {
    const float playerX = enemykind::PlayerX();
    const float playerY = enemykind::PlayerY();
    float dirHM = 0.0f;
    float len = 0.0f;
    XYToPolar(position.x - home.x, position.y - home.y, &dirHM, &len);
    const float dirHP = DirectionTo(home.x, home.y, playerX, playerY);
    const float d = LineDistance(position.x, position.y, home.x, home.y, playerX, playerY);
    // Directions are in half-turns, so a full circle is 2. Bearings of 0.1 and 1.9 are close
    // neighbours; the shift turns 1.9 into -0.1, and the comparison below then picks the right
    // side.
    if (std::fabs(dirHP - dirHM) > 1.0f)
        dirHM += dirHM > 1.0f ? -2.0f : 2.0f;
    if (len < 60.0f)
        MoveAlong(dirHP, kApproachSpeed);
    else
        MoveAlong(dirHP < dirHM ? dirHP - 0.5f : dirHP + 0.5f, std::min(d, kApproachSpeed));
    const float charge = Count(txt::DashCharge);
    const float d2 = LineDistance(playerX, playerY, home.x, home.y, position.x, position.y);
    // The tolerance grows with the charge: at 300, the least allowed, the player may be up to 150
    // units off the line from home through the ship.
    if ((charge * 0.5f > d2 && charge >= 300.0f) || dodge)
        Release(result);
}

void EnemyMiddlePlayer::MoveAlong(float direction, float distance) {
    const plat::Vec3 v = PolarToVec3(direction, distance);
    MoveBy(v.x, v.y, v.z);
}

// The counter is the signal to the dashers, the result the ship's own change to state 4.
void EnemyMiddlePlayer::Release(std::int32_t* result) {
    SetCounter(Txt(txt::DashRelease), 1);
    StopChargeCue();
    *result = 4;
}

// Rebuilds the shot's line from two points published in counters, then turns a quarter circle off
// it toward the side the ship is on.
bool EnemyMiddlePlayer::AvoidDirection(float* direction, float* distance) const {
    const float x0 = Count(txt::CounterChargeShotStartX) * kChargeShotScale;
    const float y0 = Count(txt::CounterChargeShotStartY) * kChargeShotScale;
    const float x1 = Count(txt::CounterChargeShotAheadX) * kChargeShotScale;
    const float y1 = Count(txt::CounterChargeShotAheadY) * kChargeShotScale;
    const float dist = LineDistance(position.x, position.y, x0, y0, x1, y1);
    // Written before the test, so the caller gets the distance even when the answer is false.
    if (distance != nullptr)
        *distance = dist;
    if (!(Count(txt::CounterChargeShotSize) + 22.0f > dist))
        return false;
    float s = DirectionTo(x0, y0, x1, y1);
    const float b = DirectionTo(x0, y0, position.x, position.y);
    // Brings the shot's heading within one half-turn of the ship's bearing. With s 0.1 and b 1.9,
    // s becomes 2.1, lies above b, and the direction is 1.6.
    if (std::fabs(b - s) > 1.0f)
        s += b - s > 1.0f ? 2.0f : -2.0f;
    *direction = s > b ? s - 0.5f : s + 0.5f;
    return true;
}

// Call it after the move: the pieces are spread from the old position to the current one.
void EnemyMiddlePlayer::LeaveAfterimages(float fromX, float fromY) {
    UsePieces(txt::MiddlePlayerPiecesB);
    for (std::int32_t i = 0; i < kPieces; ++i) {
        SceneNode* piece = PieceNode(i);
        if (piece == nullptr)
            continue;
        // Dividing by nine leaves the last piece short of the ship. A dodge from y 240 to 312 puts
        // them 8 apart, from 240 to 304.
        const float f = static_cast<float>(i) / 9.0f;
        piece->SetUniformScale(1.0f);
        piece->SetColorRGBA(0.0f, 0.0f, 0.0f, 1.0f, true);
        piece->SetScreenXY(fromX + (position.x - fromX) * f, fromY + (position.y - fromY) * f);
    }
    PlaySound(Txt(txt::CueMiddlePlayerDodge));
}

// The whole burst leaves on one frame from one point; the variant number is what tells its drones
// apart.
void EnemyMiddlePlayer::SpawnDrones() {
    const DroneStream stream = DronesFor(killCount, enemykind::Difficulty());
    if (frame % stream.period != 0)
        return;
    for (std::int32_t v = 0; v < stream.count; ++v) {
        TokenList args;
        args.AddInt(stream.pattern).AddInt(v).AddInt(frame).AddFloat(position.x).AddFloat(position.y);
        Spawn(Txt(txt::KindSpriteDrone), Txt(txt::EnemyKillCounterDefault), args);
    }
    // Indexed by the stream's pattern, so a new pattern in DronesFor needs its cue here.
    static constexpr TextId kCues[] = {txt::CueMiddlePlayerDrones0, txt::CueMiddlePlayerDrones1,
                                       txt::CueMiddlePlayerDrones2, txt::CueMiddlePlayerDrones3,
                                       txt::CueMiddlePlayerDrones4};
    PlaySound(Txt(kCues[stream.pattern]));
}

// The arguments go in a fixed order: position, ring numbers if given, then the tag. Phases without
// dashers return before the running cue is touched.
void EnemyMiddlePlayer::SpawnDashers() {
    const auto launch = [this](std::initializer_list<std::int32_t> ring, TextId tag) {
        TokenList args;
        args.AddFloat(position.x).AddFloat(position.y);
        for (const std::int32_t n : ring)
            args.AddInt(n);
        args.AddString(Txt(tag));
        Spawn(Txt(txt::KindDasher), Txt(txt::EnemyKillCounterDefault), args);
    };
    TextId cue = txt::CueMiddlePlayerCharge2;
    switch (killCount) {
    case 2:
        launch({}, txt::DasherCoreTag);
        // Approach measures its line from this point, so it has to be taken at the launch, before
        // the ship moves on.
        home = {position.x, position.y, 0.0f};
        break;
    case 3:
        launch({}, txt::DasherPlainTag);
        home = {position.x, position.y, 0.0f};
        cue = txt::CueMiddlePlayerCharge3;
        break;
    case 4:
        launch({}, txt::SwarmSpawnedByEnemyTag);
        // The three ring launches differ in their first number, 0 to 2, beside the shared 3.
        for (std::int32_t i = 0; i < 3; ++i)
            launch({i, 3}, txt::DasherRingTag);
        cue = txt::CueMiddlePlayerCharge4;
        break;
    default:
        return;
    }
    // A charge cue left running from a phase cut short would loop on with its handle lost.
    StopChargeCue();
    chargeCue = PlaySound(Txt(cue));
}
