#pragma once
// The player's ship: moves with the stick, carries the charge weapon and the run's score, loses a
// life unit of hit points (100,000) per hit, is invulnerable for a while after a hit or respawn,
// and drifts away and explodes when it dies. It has no node of its own: the player-model layer
// draws it, and its hit box sits at that model node's screen position (at the ship's own position
// while that layer or its node is missing).
#include "Game/Character/Character.h"
#include "Game/Character/PlayerSnapshot.h"
#include "Game/ScoreCounter.h"

#include <cstdint>

class ChargeWeapon;

class Player : public Character {
public:
    static constexpr std::int32_t kLife = 100000;
    static constexpr std::int32_t kMaxHitPoints = 500000;
    static constexpr std::int32_t kMaxRespawns = 99;
    // The field the ship may fly in.
    static constexpr float kMinX = 20.0f;
    static constexpr float kMaxX = 620.0f;
    static constexpr float kMinY = 15.0f;
    static constexpr float kMaxY = 465.0f;
    // Frames of the death drift, and how far it goes.
    static constexpr std::int32_t kDriftFrames = 20;
    static constexpr float kDriftDistance = 60.0f;

    Player();
    ~Player() override;

    bool Update() override;

    bool Reset();
    void Respawn();
    bool Die(std::int32_t frameCounter);
    // False when ignored (invulnerable).
    bool OnHit(bool noDamage, float direction);
    // False when an axis was clamped to the field.
    bool Move(float dx, float dy, bool apply);
    bool PlaceAt(float x, float y);
    void UpdateBank(std::int32_t direction);
    // 0: the 4 x 4 box; 1: 30 x 30 (collecting items); other: no shape.
    void SetHitBoxSize(std::int32_t mode);
    void AddHitPoints(std::int32_t amount);
    bool SetInvulnerable(std::int32_t frames);
    bool IsDead() const { return hitPoints < 0; }
    bool SetWeaponEnabled(bool on);
    bool SetWeaponSuspended(bool on);
    PlayerSnapshot TakeSnapshot() const;
    void RestoreSnapshot(const PlayerSnapshot& snapshot);

    ScoreCounter& Score() { return *score; }
    const ScoreCounter& Score() const { return *score; }
    ChargeWeapon* Weapon() const { return weapon; }
    // Whether the stick moves the ship and the weapons may fire.
    bool IsWeaponUsable() const { return weaponEnabled != 0 && weaponSuspended == 0; }

    std::int32_t respawnCount = 0;
    std::uint8_t hitFlag = 0;
    std::int32_t countdown = 0;
    std::int32_t invulnerableFrames = 0;
    std::int32_t deathFrame = 0;
    std::int32_t bank = 0;
    std::uint8_t weaponEnabled = 1;
    std::uint8_t weaponSuspended = 0;
    ScoreCounter* score = nullptr;
    ChargeWeapon* weapon = nullptr;
    float deathX = 0.0f;
    float deathY = 0.0f;
    std::int32_t driftFrame = 0;
    plat::Vec3 driftVector;
    plat::Quat deathRotation;
    std::uint8_t markerDone = 0;

private:
    void UpdateMarker();
    void UpdateStick();
    void UpdateCharge();
    void UpdateDrift(std::int32_t stage);
    // Recomputes the hit area at the model node's screen position.
    void PlaceHitArea();
    void ShowWeaponLayer();
};
