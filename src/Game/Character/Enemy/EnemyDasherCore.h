#pragma once
// The large dasher: it charges, is released and cancelled like the basic one, but shows a ring of
// light about a dark disc with eight sparks orbiting inside; it leaves no trail.
#include "Game/Character/Enemy/EnemyDasher.h"

#include <vector>

class EnemyDasherCore : public EnemyDasher {
public:
    static constexpr int kElements = 8;
    static constexpr int kRingSegments = 32;
    static constexpr int kDiscTriangles = 15;

    struct Element {
        // Orbit radius as a fraction of the orb's radius, orbit angle, pulse angle, spin rate.
        float r, a1, a2, s;
    };

    explicit EnemyDasherCore(const SpawnParameters& params);

    bool Update() override;
    void DrawWith(DasherDrawDevice& device) override;

    const std::vector<Element>& GetElements() const { return elements; }

private:
    void QueueRing(float radius);

    std::vector<Element> elements;
};
