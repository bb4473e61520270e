#pragma once
// The in-game layer of particle emitters. Objects start an emitter with AddTrail and keep its
// handle; continuous emitters must be removed by their owner, bursts end by themselves. Emitters
// read their scene nodes by id every frame, and the particles are drawn as billboards through
// the layer's own camera, whose view follows another visual's camera.
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Visual/TrailElementParams.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CameraNode;

class VisualTrails : public Visual {
public:
    struct Particle {
        std::int32_t age = 0;
        std::int32_t life = 1;
        // age / life, or 1 minus that for outgoing particles: the opacity.
        float t = 0.0f;
        // 0..3, a picture cell.
        std::int32_t cell = 0;
        plat::Vec3 base;
        // Travel from the base, eased in by 1 - t.
        plat::Vec3 offset;
        bool outgoing = false;
    };
    struct Element {
        TrailElementParams params;
        std::vector<Particle> particles;
        // Set by EndTrail: no further continuous emission.
        bool ending = false;
        std::int32_t age = 0;
    };

    // Particle cell c draws sheet cell kSheetCells[c] of the particle texture.
    static constexpr std::int32_t kSheetCells[4] = {0, 3, 5, 6};
    static constexpr float kSheetCellSize = 128.0f;

    VisualTrails();
    ~VisualTrails() override;

    bool Update() override;
    bool Draw() override;
    // Forgets the view source and the free hint; emitters and handles stay.
    void Reset() override;

    // The stage camera visual whose view the particles follow; null for an identity view. A
    // visual the manager no longer holds counts as none.
    void SetViewSource(Visual* source);
    // Handle of the new emitter; -1 without a description.
    std::int32_t AddTrail(const TrailElementParams* params);
    // Replaces the description; particles, ending and age stay.
    void SetTrail(std::int32_t handle, const TrailElementParams* params);
    // The description, with the node positions of the last update.
    void GetTrail(TrailElementParams* out, std::int32_t handle);
    void EndTrail(std::int32_t handle);
    void RemoveTrail(std::int32_t handle);

    // The particles' billboards on the layer's camera (the first step of Draw).
    void QueueBillboards();
    // Opacity byte of a particle: t clamped to 0..1, rounded.
    static std::uint32_t AlphaByte(float t);
    // Where a particle is drawn: its base plus its offset eased by 1 - t.
    static plat::Vec3 DrawPosition(const Particle& p);

    // The visual whose view is followed, or null; one that left the manager is let go.
    Visual* GetViewSource();
    CameraNode* GetOwnCamera() const;
    // The emitter of a handle, or null for an empty or unknown handle.
    const Element* GetElement(std::int32_t handle) const;

    std::int32_t freeHint = -1;
    TextureSlot texture = -1;
    // Index = handle; null = free slot.
    std::vector<std::unique_ptr<Element>> elements;

private:
    Element* Slot(std::int32_t handle) const;
    // Steps one emitter; false when it has died.
    bool UpdateElement(Element& e);
    void ReadNodePositions(Element& e);
    void Emit(Element& e, bool outgoing, const plat::Vec3& startOffset);
    void Free(std::int32_t handle);

    // Not owned; resolved against the manager's registry under viewSourceName_ on each use.
    Visual* viewSource_ = nullptr;
    std::string viewSourceName_;
    CameraNode* camera_ = nullptr;
    // Emitters that died, kept with their particle storage for the next AddTrail.
    std::vector<std::unique_ptr<Element>> spare_;
};
