#pragma once
// A large ball that flies straight and, while on screen and allowed to, throws off fans of smaller,
// slower copies of itself back the way it came; how often and how many depends on the difficulty.
// The copies are its children, which the session takes into the enemy-side list.
#include "Game/Character/AttackObject.h"

#include <cstdint>

struct SplittingShotParams {
    // Node whose screen position is the start; -1: x, y, z.
    std::int32_t sourceNode = -1;
    float x = 320.0f;
    float y = 240.0f;
    float z = 0.0f;
    // Diameter in pixels.
    float size = 30.0f;
    float angle = 0.0f;
    float speed = 9.0f;
    std::int32_t maySplit = 0;
    std::int32_t generation = 1;
    // Frames after which the shot vanishes.
    std::int32_t lifetime = 480;
};

class SplittingShot : public AttackObject {
public:
    static SplittingShot* Create(const SplittingShotParams& params);
    explicit SplittingShot(const SplittingShotParams& params);

    bool Update() override;
    void Draw2D() override;
    void Vanish() override;
    float GetAngle() override { return params_.angle; }

    // The velocity stays as it was made.
    virtual void SetParams(const SplittingShotParams& params) { params_ = params; }

    const SplittingShotParams& GetParams() const { return params_; }
    bool IsVanishing() const { return vanishing_; }
    std::int32_t GetVanishCounter() const { return vanishCounter_; }

private:
    void Split();

    SplittingShotParams params_;
    bool vanishing_ = false;
    plat::Vec3 velocity_;
    std::int32_t vanishCounter_ = 0;
};
