#pragma once
// An electric arc between two scene nodes of its owner: after a delay it becomes a thick hit
// segment between the nodes, drawn as three flickering bands with a spark at each end, until it
// is ended; it then discharges as a line of particles and waits for a node to go away.
#include "Game/Character/AttackObject.h"

#include <cstdint>

struct LightningLinkParams {
    // Scene-node ids of the two ends; -1 none.
    std::int32_t nodeA = -1;
    std::int32_t nodeB = -1;
    // Width of the hit segment and drawn width of the arc.
    float width = 7.0f;
    float bandWidth = 15.0f;
    // Counter value at which the arc turns active (the counter goes up by two per update).
    std::int32_t delay = 90;
    // 0: the bands flicker; otherwise they scroll by `scrollSpeed` texels per update.
    std::int32_t scrollMode = 0;
    float scrollSpeed = 5.0f;
    // The items along the arc are worth a multiple of this, one every `itemStep` pixels.
    std::int32_t itemWorth = 2;
    float itemStep = 16.0f;
};

class LightningLink : public AttackObject {
public:
    enum State : std::int32_t { kWaiting = 0, kActive = 1, kEnding = 2, kDischarging = 3, kFinished = 4 };

    static LightningLink* Create(const LightningLinkParams& params);
    explicit LightningLink(const LightningLinkParams& params);
    ~LightningLink() override;

    bool Update() override;
    void Draw2D() override;
    // While active: items worth 20 times the usual along the arc; then ends.
    void Vanish() override;
    // Direction from end A to end B.
    float GetAngle() override;

    virtual std::int32_t GetState() const { return state; }
    // Waiting or active: starts the ending.
    virtual void End();
    virtual void SetParams(const LightningLinkParams& params);

    // Items every item step from A toward B, worth n times the item worth; their count.
    std::int32_t DropItemsAlong(std::int32_t n);
    std::int32_t GetCounter() const { return counter; }

    struct Band {
        // Texels along the arc, 0..256.
        float offset = 0.0f;
        float alpha = 1.0f;
    };
    const Band& GetBand(int i) const { return bands[i]; }

protected:
    void UpdateEnds();

    LightningLinkParams params;
    std::int32_t state = kWaiting;
    std::int32_t counter = 0;
    Band bands[3];
    std::int32_t texture = -1;
    plat::Vec3 endA;
    plat::Vec3 endB;
    // Both nodes were there at the last refresh.
    bool endsValid = false;
};
