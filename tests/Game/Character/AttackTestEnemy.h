#pragma once
// A test enemy that fires one kind of attack object in its first frame and steers it as the
// enemies that use it do: it keeps the object by handle, ends it, fires it and kills it when
// done. Its node carries two parts, "a" to the left and "b" to the right of it, which the objects
// start from.
#include "Data/ObjectRef.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/BulletChain.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/LightningLink.h"
#include "Game/Character/LinkBeam.h"
#include "Game/Character/Shockwave.h"
#include "Game/Character/TimedBeam.h"
#include "Game/Character/TrackLaser.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cstdint>

enum class AttackKind { Shockwave, LightningLink, BulletChain, TrackLaser, LinkBeam, TimedBeam };

inline const char* AttackKindName(AttackKind kind) {
    switch (kind) {
    case AttackKind::Shockwave:
        return "Shockwave";
    case AttackKind::LightningLink:
        return "LightningLink";
    case AttackKind::BulletChain:
        return "BulletChain";
    case AttackKind::TrackLaser:
        return "TrackLaser";
    case AttackKind::LinkBeam:
        return "LinkBeam";
    default:
        return "TimedBeam";
    }
}

class AttackTestEnemy : public Enemy {
public:
    // `node` is the enemy's own node (it destroys it with itself), with parts "a" and "b".
    AttackTestEnemy(AttackKind kind, std::int32_t node) : kind_(kind) {
        nodeId = node;
        SetHitPoints(0);
    }

    bool Update() override {
        if (frame == 1)
            Fire();
        Steer();
        return true;
    }

    AttackObject* Shot() const { return shot_.Get(); }
    bool Fired() const { return shot_.WasSet(); }

private:
    void Fire() {
        const std::int32_t a = FindPart("a");
        const std::int32_t b = FindPart("b");
        AttackObject* made = nullptr;
        switch (kind_) {
        case AttackKind::Shockwave: {
            ShockwaveParams p;
            p.sourceNode = a;
            made = Shockwave::Create(p);
            break;
        }
        case AttackKind::LightningLink: {
            LightningLinkParams p;
            p.nodeA = a;
            p.nodeB = b;
            p.delay = 10;
            made = LightningLink::Create(p);
            break;
        }
        case AttackKind::BulletChain: {
            BulletChainParams p;
            p.anchor = nodeId;
            p.path.AddPositionTangentKeyAt(0.0f, {0.0f, 100.0f, 0.0f}, {6.4f, 0.0f, 0.0f});
            p.path.AddPositionTangentKeyAt(100.0f, {640.0f, 100.0f, 0.0f}, {6.4f, 0.0f, 0.0f});
            p.windowEnd = 100.0f;
            p.spacing = 10.0f;
            made = BulletChain::Create(p);
            break;
        }
        case AttackKind::TrackLaser: {
            TrackLaserParams p;
            p.anchor = nodeId;
            p.followAnchor = 1;
            p.track.AddPositionTangentKeyAt(0.0f, {0.0f, 0.0f, 0.0f}, {-5.0f, 1.0f, 0.0f});
            p.track.AddPositionTangentKeyAt(100.0f, {-500.0f, 100.0f, 0.0f}, {-5.0f, 1.0f, 0.0f});
            p.length = 30.0f;
            made = TrackLaser::Create(p);
            break;
        }
        case AttackKind::LinkBeam: {
            LinkBeamParams p;
            p.sourceNode = a;
            p.targetNode = b;
            made = LinkBeam::Create(p);
            break;
        }
        case AttackKind::TimedBeam: {
            TimedBeamParams p;
            p.sourceNode = a;
            made = TimedBeam::Create(p);
            break;
        }
        }
        shot_ = made;
        AddChild(made);
    }

    // What owners do with the objects they keep; nothing once the object is gone.
    void Steer() {
        AttackObject* shot = shot_.Get();
        if (shot == nullptr)
            return;
        if (auto* link = dynamic_cast<LightningLink*>(shot)) {
            if (frame == 60)
                link->End();
            if (link->GetState() == LightningLink::kFinished)
                link->Kill();
        } else if (auto* chain = dynamic_cast<BulletChain*>(shot)) {
            if (frame == 60)
                chain->Vanish();
            if (chain->GetState() == BulletChain::kFinished)
                chain->Kill();
        } else if (auto* laser = dynamic_cast<TrackLaser*>(shot)) {
            if (frame == 60)
                laser->End(true);
            if (laser->GetState() == TrackLaser::kFinished)
                laser->Kill();
        } else if (auto* beam = dynamic_cast<LinkBeam*>(shot)) {
            if (frame == 60)
                beam->End(true);
            if (beam->GetState() == LinkBeam::kDone)
                beam->Kill();
        } else if (auto* timed = dynamic_cast<TimedBeam*>(shot)) {
            if (frame == 20)
                timed->Fire();
            if (frame == 60)
                timed->Stop();
            if (timed->GetState() == TimedBeam::kDone)
                timed->Kill();
        }
    }

    AttackKind kind_;
    ObjectRef<AttackObject> shot_;
};
