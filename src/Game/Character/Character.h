#pragma once
// Base of every game object: the player, enemies, bullets and attack objects, score items. It
// keeps the object's place on the 640 x 480 field with a depth, the link to its scene node, hit
// points, score worth, hit flash, hit area, animation curve and the children it created that the
// game session has not yet taken into its lists.
//
// Coordinates: x, y in logical pixels, z a depth in the same scale (0 = the player's plane). A
// node is placed at view depth z x 0.0043147905 + 2.5. Directions are half-turns offset by one:
// radians = (d + 1) x pi, so 1.0 is +x, 0.5 up and 1.5 down.
#include "Data/GameDirection.h"
#include "Data/ObjectRef.h"
#include "Game/Character/CurveKey.h"
#include "Game/Character/HitArea.h"
#include "Platform/GfxMath.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

class Character;

// The block that CharacterState::Reset restores.
struct CharacterState {
    float opacity = 1.0f;
    std::int32_t frame = 0;
    std::int32_t hitPoints = 0;
    std::int32_t maxHitPoints = 0;
    std::string name;
    std::int64_t scoreValue = 0;
    std::uint8_t dead = 0;
    std::int32_t serial = -1;
    std::int32_t nodeId = -1;
    float animationTime = 0.0f;
    std::uint8_t moved = 0;
    plat::Vec3 position;
    plat::Vec3 screenDelta;
    plat::Vec3 planarDelta;
    plat::Vec3 scale{1.0f, 1.0f, 1.0f};
    float flashIntensity = 0.0f;
    float flashColor[4] = {1.0f, 1.0f, 1.0f, 0.0f};

    void Reset();
};

class Character : public Trackable, protected CharacterState {
public:
    // Objects come from the game's block pools, so that a burst of spawns takes no fresh heap.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    Character();
    ~Character() override;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    // The fourteen operations every object shares.
    virtual void SetPosition2D(float x, float y, const Character* reference);
    virtual void SetPosition3D(float x, float y, float z, const Character* reference);
    virtual bool Tick();
    virtual bool Update();
    virtual bool PostUpdate();
    // Tick, Update, PostUpdate, then the deltas; returns Update's result (false at once when Tick
    // says false). For enemy-side objects and score items the result means "touched the player".
    virtual bool Step();
    virtual void MoveBy(float dx, float dy, float dz);
    virtual std::int32_t Damage(std::int32_t amount);
    virtual void Draw2D();
    virtual void UpdateHitArea();
    virtual bool SetProperty(const std::string& key, const std::string& value);
    virtual bool SetPropertyFloat(const std::string& key, float value);
    virtual void ClearHitArea();
    // Cancelled by the session (a boss's fall clears the field): attack objects and enemies end in
    // their own way, any other object at once.
    virtual void Vanish() { SetDead(); }

    void Reset();

    // Position and node.
    void SetXY(float x, float y) { SetPosition2D(x, y, nullptr); }
    void SetXYZ(float x, float y, float z) { SetPosition3D(x, y, z, nullptr); }
    void SetPositionVec(const plat::Vec3& p) { SetPosition3D(p.x, p.y, p.z, nullptr); }
    float GetX() const { return position.x; }
    float GetY() const { return position.y; }
    float GetZ() const { return position.z; }
    plat::Vec3 GetPosition() const { return position; }
    std::int32_t GetFrame() const { return frame; }
    plat::Quat GetRotation() const { return rotation_; }
    const float* GetFlashColor() const { return flashColor; }
    float GetMeanScale() const { return (scale.x + scale.y + scale.z) * 0.33333334f; }
    std::int32_t GetHitPoints() const { return hitPoints; }
    std::int32_t GetMaxHitPoints() const { return maxHitPoints; }
    const std::string& GetName() const { return name; }
    std::int64_t GetScoreValue() const { return scoreValue; }
    void SetScoreValue(std::int64_t value) { scoreValue = value; }
    bool IsDead() const { return dead != 0; }
    void SetDead() { dead = 1; }
    std::int32_t GetSerial() const { return serial; }
    void SetSerial(std::int32_t value) { serial = value; }
    std::int32_t GetNodeId() const { return nodeId; }
    plat::Vec3 GetScreenDelta() const { return screenDelta; }
    plat::Vec3 GetPlanarDelta() const { return planarDelta; }
    plat::Vec3 GetScale() const { return scale; }
    float GetOpacity() const { return opacity; }
    void SetOpacity(float value) { opacity = value; }
    float GetAnimationTime() const { return animationTime; }

    void ApplyPosition();
    void SetScale(const plat::Vec3& value);
    void ApplyScale();
    void ResetRotation();
    void SetRotation(const plat::Quat& q);
    // Degrees; the turn applies in the object's own frame before the existing rotation.
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateZ(float degrees);
    void SetAnimationTime(float frames);
    static void SetTreeColor(std::int32_t node, float r, float g, float b, float a);
    static void SetTreeBreakFactor(std::int32_t node, float factor);
    void CopyTransformFromNode(std::int32_t node);
    void SetPlanarPosition(const plat::Vec3& p);
    plat::Vec3 GetPlanarPosition() const;
    // True with a 100-pixel margin around the field, borders included.
    bool IsOffScreen() const;
    void SetFlash(float intensity) { flashIntensity = intensity; }
    void SetFlashColor(float r, float g, float b, float a);

    // Model parts (none value without a node or part).
    std::int32_t FindPart(const std::string& partName);
    bool GetPartPosition(const std::string& partName, float* x, float* y, float* z);
    bool GetPartPositionVec(const std::string& partName, plat::Vec3* out);
    bool GetPartXY(const std::string& partName, float* x, float* y);
    bool GetPartPlanarPosition(const std::string& partName, plat::Vec3* out);
    float DirectionBetweenParts(const std::string& part1, const std::string& part2);
    float DirectionFromPart(const std::string& partName, float x, float y);

    // Hit shapes.
    bool AddHitShape(std::int32_t id, std::int32_t type, float c0 = 0, float c1 = 0, float c2 = 0, float c3 = 0,
                     float c4 = 0);
    bool AddHitShapeAnchored(std::int32_t id, std::int32_t type, std::int32_t a0 = -1, std::int32_t a1 = -1,
                             std::int32_t a2 = -1, std::int32_t a3 = -1, std::int32_t a4 = -1, std::int32_t a5 = -1,
                             std::int32_t a6 = -1, std::int32_t a7 = -1);
    bool AddHitShapeAtPart(std::int32_t id, std::int32_t type, const std::string& partName, std::int32_t w1,
                           std::int32_t w2);
    bool AddHitShapeBetweenParts(std::int32_t id, std::int32_t type, const std::string& part1,
                                 const std::string& part2, std::int32_t width);
    bool AddHitPolygonAtParts(std::int32_t id, std::int32_t type, const std::vector<std::string>& partNames);
    bool Touches(const Character& other, bool returnOwn = true);
    HitArea& GetHitArea() { return hitArea_; }
    const HitArea& GetHitArea() const { return hitArea_; }

    // Animation curve.
    void AddAnimationKey(std::int32_t offset, float value, float slope);
    void ClearAnimationKeys();
    void RestartAnimationCurve();
    void UpdateAnimation();

    // Children: parked here until the game session takes them into its lists.
    void AddChild(Character* child);
    std::vector<Character*>& Children() { return children_; }

    void SetHitPoints(std::int32_t value);

    // Sounds at volume 100; handle -1000 means every playing cue.
    std::int32_t PlaySound(const std::string& cue);
    void StopSound(std::int32_t handle);
    void SetSoundVolume(std::int32_t handle, std::int32_t volume);
    void FadeSound(std::int32_t handle, std::int32_t frames, std::int32_t volume);

    // The session's named counters.
    static std::int32_t GetCounter(const std::string& counterName);
    static void SetCounter(const std::string& counterName, std::int32_t value);
    static void EraseCounter(const std::string& counterName);

    // Direction of the shorter turn from current towards target, at most maxStep.
    static float TurnStep(float current, float target, float maxStep);

    // Counts the moves of the objects that shots are tested against (the enemies). With the node
    // placement revision and the hit shapes' revision it tells a pass that keeps their boxes when
    // one may have gone stale.
    static std::uint64_t TargetMoves();

protected:
    // Every change of place goes through here, so that a target's move is counted.
    void PlaceAt(const plat::Vec3& p);
    // Set by the kinds whose moves count (see TargetMoves).
    std::uint8_t isTarget_ = 0;
    HitArea hitArea_;
    std::map<std::string, std::int32_t, std::less<>, GamePoolAllocator<std::pair<const std::string, std::int32_t>>>
        partCache_;
    plat::Quat rotation_;
    SlopeKeyMap slopeKeys_;
    PlainKeyMap plainKeys_;
    CurveMap curve_;
    std::uint8_t curveChanged_ = 1;
    std::vector<Character*> children_;
};

// Free helpers of the game's direction unit.
float DirectionTo(float x1, float y1, float x2, float y2);
void XYToPolar(float x, float y, float* direction, float* length);
plat::Vec3 ScreenToPlanar(const plat::Vec3& p);
// Opaque 0xFFRRGGBB; channels above 254 (and negative ones, read unsigned) become 255.
std::uint32_t PackColorRGB(std::int32_t r, std::int32_t g, std::int32_t b);

// Conversions between object depth and node view depth.
inline constexpr float kDepthToView = 0.0043147905f;
inline constexpr float kViewToDepth = 231.76097f;
inline constexpr float kNodeScale = 0.35f;
