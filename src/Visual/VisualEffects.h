#pragma once
// The in-game effects overlay: spark streaks, flashes, bursts, shards, explosions, smoke, rings,
// score sparkles and the node shell. Game objects find it by name and call the operations below;
// it also answers every gain of the watched score with a cue and sparkles at the player.
#include "Graphics/Color.h"
#include "Graphics/RenderLayer.h"
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Visual/BurstParams.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <vector>

class CameraNode;
class MeshNode;
class SceneNode;

class VisualEffects : public Visual {
public:
    struct Spark {
        std::int32_t life = 0;
        std::int32_t age = 0;
        float x = 0.0f;
        float y = 0.0f;
        float velocityX = 0.0f;
        float velocityY = 0.0f;
        std::uint32_t colour = 0xFFFFFFFFu;
    };
    struct Shard {
        std::int32_t life = 0;
        std::int32_t age = 0;
        // World units; velocity per frame.
        plat::Vec3 position;
        plat::Vec3 velocity;
        std::uint32_t colour = 0xFFFFFFFFu;
        plat::Quat rotation;
        plat::Quat spin;
    };
    struct Flash {
        std::int32_t life = 0;
        // Edge length in world units.
        float size = 0.0f;
        std::int32_t growth = 0;
        std::int32_t age = 0;
        plat::Vec3 position;
        plat::Quat rotation;
    };
    struct Explosion {
        std::int32_t age = 0;
        plat::Vec3 position;
        plat::Vec3 velocity;
        float size = 0.0f;
        float angle = 0.0f;
        std::uint8_t smoke = 0;
    };
    struct Ring {
        std::int32_t age = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct ScoreSparkle {
        std::int32_t age = 0;
        float x = 0.0f;
        float y = 0.0f;
        float velocityX = 0.0f;
        float velocityY = 0.0f;
        float width = 1.0f;
        float height = 1.0f;
        float widthGrowth = 0.0f;
        float heightGrowth = 0.0f;
        std::uint32_t colour = 0xFFFFFFFFu;
    };

    // Where the flat parts go: lines of the sparks, the overlay's own sprites, and the shared
    // layers the bullets layer draws (bursts of a kind other than 0) or this overlay draws (15).
    static constexpr RenderLayer kSparkLineLayer = 1;
    static constexpr RenderLayer kOwnSpriteLayer = 7;
    static constexpr RenderLayer kSharedSpriteLayer = 15;
    static constexpr RenderLayer kSharedBurstLayer = 16;
    // Frames of each shell step (appearing, vanishing).
    static constexpr std::int32_t kShellStepFrames = 45;
    // Explosion sheet cells: fire up to age 35, smoke from age 29 to 56 as cell age + 7.
    static constexpr std::int32_t kFireEndAge = 36;
    static constexpr std::int32_t kSmokeFirstAge = 29;
    static constexpr std::int32_t kSmokeEndAge = 57;
    static constexpr std::int32_t kSmokeCellOffset = 7;

    VisualEffects();
    ~VisualEffects() override;

    bool Update() override;
    bool Draw() override;
    // Empties every list and both meshes, removes the shell and forgets the watched score.
    void Reset() override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;

    bool EmitScoreSparkles(std::int64_t gain, float x, float y, const Color* colour);
    bool EmitArcBurst(std::int32_t count, std::uint32_t colour, std::int32_t x, std::int32_t y,
                      std::int32_t spread, float angle, float angleRange, float speed, float speedRange);
    // Life -1 picks 50..59 frames.
    bool AddFlash(std::int32_t growth, std::int32_t x, std::int32_t y, std::uint8_t flat, std::int32_t life);
    bool AddBurst(const BurstParams* params);
    bool EmitShards(std::int32_t count, std::int32_t x, std::int32_t y, std::uint32_t colour);
    // Positions in world space (of the overlay's camera).
    bool EmitExplosion(std::int32_t count, float x, float y, float z, std::uint8_t smoke, float scale);
    bool EmitSmoke(std::int32_t count, float x, float y, float z, float scale, const float* velocity);
    bool AddRing(std::int32_t x, std::int32_t y);
    // Replaces any shell with `count` turned copies of the shell model around the node.
    bool ShowShell(std::int32_t targetNode, std::int32_t count, float scale);
    // 2 lets a shown shell go; without a shell nothing changes.
    void SetShellState(std::int32_t state);

    // The parts of Draw, exposed so their output can be examined before it is drawn.
    // The opacity factor of the whole overlay: dimmed while the scene blends out.
    float AlphaFactor() const;
    void QueueSparkLines(float alpha);
    void QueueRings(float alpha);
    // Kind 0 on the overlay's own sprite layer, any other kind on the shared burst layer.
    void QueueBursts(float alpha);
    void QueueScoreSparkles(TextureSlot texture, float alpha);
    // The explosion and smoke billboards on the overlay's camera.
    void QueueExplosions(float alpha);
    // This frame's shard triangles and flash squares.
    void RebuildMeshes(float alpha);

    // Sheet cell of an explosion's fire and smoke billboards at its age; -1 when not shown.
    static std::int32_t FireCell(const Explosion& e);
    static std::int32_t SmokeCell(const Explosion& e);
    // The screen point at the probe's depth, in the overlay camera's world space.
    plat::Vec3 ScreenToWorld(float x, float y);

    CameraNode* GetOwnCamera() const;
    MeshNode* GetShardMesh() const;
    MeshNode* GetFlashMesh() const;
    // The shell's group node, or null without a shell.
    SceneNode* GetShellGroup() const;

    std::vector<Spark> sparks;
    std::vector<Shard> shards;
    std::vector<Flash> flashes;
    std::vector<BurstParams> bursts;
    std::vector<Explosion> explosions;
    std::vector<Ring> rings;
    std::vector<ScoreSparkle> scoreSparkles;
    TextureSlot burstTexture = -1;
    TextureSlot explosionTexture = -1;
    TextureSlot ringTexture = -1;
    TextureSlot sparkleTexture = -1;
    TextureSlot darkSparkleTexture = -1;
    RenderLayer spriteLayer = kOwnSpriteLayer;
    std::int32_t shardMaterial = -1;
    std::int32_t flashMaterial = -1;
    std::int32_t shellFrame = 0;
    // Node id of the shell model's template tree; -1 when it could not be loaded.
    std::int32_t shellModel = -1;
    plat::Quat shellSpin;
    // Node id the shell follows; looked up every frame.
    std::int32_t shellTarget = -1;
    // -1 none, 0 appearing, 1 held, 2 held until the next step, 3 vanishing.
    std::int32_t shellState = -1;
    std::int64_t lastScore = 0;
    float explosionScale = 0.8f;

private:
    void WatchScore();
    void AdvanceLists();
    void AdvanceShell();
    void DestroyShell();
    void DrawFlat(float alpha);
    void Draw3D(float alpha);
    // A node of the overlay's own tree by id; null once the device has let it go.
    SceneNode* OwnNode(std::int32_t id, const SceneNode* expected) const;

    CameraNode* camera_ = nullptr;
    std::int32_t probe_ = -1;
    SceneNode* probeNode_ = nullptr;
    std::int32_t shardMesh_ = -1;
    SceneNode* shardNode_ = nullptr;
    std::int32_t flashMesh_ = -1;
    SceneNode* flashNode_ = nullptr;
    std::int32_t shellGroup_ = -1;
    SceneNode* shellGroupNode_ = nullptr;
    SceneNode* shellModelNode_ = nullptr;
};
