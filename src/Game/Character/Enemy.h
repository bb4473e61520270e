#pragma once
// Base of every enemy, middle enemy and boss: status flags set by properties, the spawn command's
// integer arguments, the shot and contact test, the kill flow, and the helpers through which
// enemies fire bullets, request spawns and leave explosions.
#include "Game/Character/Character.h"
#include "Game/Character/EnemyStatus.h"
#include "Game/SpawnParameters.h"
#include "Game/TokenList.h"
#include "Visual/VisualStatus.h"

#include <cstdint>
#include <string>
#include <vector>

class CameraNode;
class EnemyBullet;

// Flag bits of the id of an enemy's colliding shape.
inline constexpr std::int32_t kShapeArmour = 1;
inline constexpr std::int32_t kShapeHarmless = 2;
inline constexpr std::int32_t kShapePassShots = 4;
inline constexpr std::int32_t kShapeStopsCharged = 8;

// Result bits of a shot test.
inline constexpr std::int32_t kHitDamaged = 1;
inline constexpr std::int32_t kHitBlocked = 2;

class Enemy : public Character, protected EnemyStatus {
public:
    Enemy();
    ~Enemy() override;
    using Character::Reset;

    bool Tick() override;
    bool PostUpdate() override;
    std::int32_t Damage(std::int32_t amount) override;
    bool SetProperty(const std::string& key, const std::string& value) override;

    // Called at the end of Die.
    virtual bool OnKilled();
    // Told by the session to dead enemies and to the children of a killed enemy.
    void Vanish() override;
    // Every touching shot, before any damage.
    virtual void OnShot(Character* shot);

    void ResetEnemy();
    bool Initialize(const SpawnParameters& params);
    // Shot mode: `other` is a player attack object; else the player. Returns touched; `damaged`
    // receives this enemy when it asks for the hit gauge; `result` the kHit bits.
    bool HitTest(bool shotMode, Character* other, Enemy** damaged, std::int32_t* result);
    bool Kill();
    bool Die();
    void SetState(std::int32_t value, std::int32_t frames = 0);
    bool RefreshNode();
    void DebugLog(const std::string& text);

    // Spawn requests: [spawn keyword, kind key, instance name, arguments...].
    bool SubmitSpawn(std::int32_t delay, const std::string& kindKey, const std::string& instanceName,
                     const TokenList& arguments);
    bool SpawnAfter(std::int32_t delay, const std::string& kindKey, const std::string& instanceName,
                    const TokenList& arguments);
    bool Spawn(const std::string& kindKey, const std::string& instanceName, const TokenList& arguments);
    bool SpawnAfterNoArgs(std::int32_t delay, const std::string& kindKey, const std::string& instanceName);
    bool SpawnNoArgs(const std::string& kindKey, const std::string& instanceName);

    // Bullets: aim >= 0 adds the direction to the player to the angle (to the x velocity in mode 2).
    EnemyBullet* FireBullet(float x, float y, std::int32_t type, std::int32_t mode, float aim, float angle,
                            float speed, float acceleration, float limit, float margin);
    EnemyBullet* FireBulletFromPart(const std::string& partName, std::int32_t type, std::int32_t mode, float aim,
                                    float angle, float speed, float acceleration, float limit, float unused = 0);
    bool FireSpriteShot(float x, float y, std::int32_t n, float aim, float angle, float f1, float f2, float f3);
    bool FireSpriteShotFromPart(const std::string& partName, std::int32_t n, float aim, float angle, float f1,
                                float f2, float f3);

    // The plain death: gone at once, with its cue and a burst of debris at its node. True, for
    // OnKilled to return.
    bool BurstAway(const std::string& cue, std::int32_t count, std::uint8_t smoke, float scale);

    // Effects and the stage camera.
    CameraNode* GetStageCamera() const;
    std::int32_t BurstDebrisAtNode(std::int32_t count, std::uint8_t smoke, float scale, std::int32_t node);
    void BurstDebrisNear(float dx, float dy, float dz, std::int32_t count, std::uint8_t smoke, float scale);
    std::int32_t BurstDebrisAt(float x, float y, float z, std::int32_t count, std::uint8_t smoke, float scale);
    void EmitDebrisAt(float scale, const plat::Vec3& velocity, const plat::Vec3& position);
    std::int32_t EmitDebrisAtNode(float scale, const plat::Vec3& velocity, std::int32_t node);

    // Status read by the session and the layers.
    bool IsKilled() const { return killed != 0; }
    bool KilledThisFrame() const { return killedThisFrame != 0; }
    bool KeepsOnStage() const { return keepOnStage != 0; }
    bool ShowsHitGauge() const { return showsHitGauge != 0; }
    bool ShowsScorePopup() const { return scorePopup != 0; }
    std::int32_t GetLives() const { return lives; }
    std::int32_t GetKillCount() const { return killCount; }
    std::int32_t GetState() const { return state; }
    std::int32_t GetStateFrames() const { return stateFrames; }
    std::int32_t GetCountdown() const { return countdown; }
    const std::string& GetKillCounterName() const { return killCounterName; }
    const std::vector<std::int32_t>& GetArguments() const { return arguments; }
    // Whether PostUpdate shows the countdown on the status display this frame.
    bool ShowsCountdown() const;
    // What the status display's gauges copy of this enemy.
    StatusGaugeTarget GaugeTarget() const;

protected:
    // A boss's hand-over to the status display: its first gauge copies this enemy as it is now, and
    // the second gauge (the boss's bar) shows or hides. Without the display nothing happens.
    void ShowOnBossGauge() const;
    static void ShowBossGauge(bool on);

    std::vector<std::int32_t> arguments;

private:
    // The kill flow of a shot that took the last hit points: death, score, energy item, popup.
    void OnShotDown();
    // Where a shot from the part starts: its screen position; false without the part.
    bool PartMuzzle(const std::string& partName, float* x, float* y);
};
