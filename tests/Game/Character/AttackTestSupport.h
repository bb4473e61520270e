#pragma once
// Shared by the attack-object tests: the items the objects leave, the cues they start, the sprites
// they queue, and a test enemy that fires every kind and keeps what it fired by handle.
#include "Game/Character/AttackItems.h"
#include "Game/Character/Enemy.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Sound/SoundCuePlayer.h"
#include "Sound/SoundManager.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Records the items attack objects drop for its lifetime.
class ItemLog {
public:
    ItemLog() { SetAttackItemLog(&drops); }
    ~ItemLog() { SetAttackItemLog(nullptr); }
    ItemLog(const ItemLog&) = delete;
    ItemLog& operator=(const ItemLog&) = delete;

    std::vector<AttackItemDrop> Take() { return std::exchange(drops, {}); }
    std::vector<AttackItemDrop> drops;
};

// Counts the starts of the named cues (silent voices) for its lifetime.
class CueCounter {
public:
    explicit CueCounter(std::vector<std::string> names)
        : names_(std::move(names)), savedCues_(std::move(gSoundManager.cues)), savedOpen_(gSoundManager.isOpen) {
        gSoundManager.cues.clear();
        for (std::size_t i = 0; i < names_.size(); ++i) {
            SoundCueVoice voice;
            voice.volume = static_cast<std::int32_t>(i);
            gSoundManager.cues[names_[i]] = {voice};
        }
        gSoundManager.isOpen = true;
        mark_ = gSoundManager.nextHandle;
    }
    ~CueCounter() {
        gSoundManager.StopSound(SoundManager::kAllCues);
        gSoundManager.isOpen = savedOpen_;
        gSoundManager.cues = std::move(savedCues_);
    }
    CueCounter(const CueCounter&) = delete;
    CueCounter& operator=(const CueCounter&) = delete;

    // Cues started since the last call, by name.
    std::map<std::string, int> Take() {
        std::map<std::string, int> started;
        for (const auto& [handle, player] : gSoundManager.playingCues)
            if (handle >= mark_)
                ++started[names_[static_cast<std::size_t>(player->voices.front().volume)]];
        mark_ = gSoundManager.nextHandle;
        return started;
    }

private:
    std::vector<std::string> names_;
    std::map<std::string, std::vector<SoundCueVoice>> savedCues_;
    bool savedOpen_ = false;
    std::int32_t mark_ = 0;
};

// The sprites queued in a layer since it was last cleared.
inline std::vector<Sprite> QueuedSprites(std::int32_t layer) {
    std::vector<Sprite> out;
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(layer);
    for (int g = 0; g < batch->GroupCount(); ++g)
        out.insert(out.end(), batch->Group(g).begin(), batch->Group(g).end());
    return out;
}

inline void ClearSpriteLayers(std::initializer_list<std::int32_t> layers) {
    for (const std::int32_t layer : layers)
        gGraphicsDevice.GetSpriteBatch(layer)->Clear();
}

// The graphics device on the test window with one camera, for objects that follow model nodes.
// Open it through ASSERT_NO_FATAL_FAILURE in SetUp; Close shuts the device down in TearDown.
class AttackScene {
public:
    void Open() {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device_));
        camera_ = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        ASSERT_NE(camera_, nullptr);
    }
    static void Close() { gGraphicsDevice.Shutdown(); }

    // A node under the camera at a logical screen point.
    std::int32_t AddNode(float x, float y) {
        const int id = gGraphicsDevice.CreateNode();
        SceneNode* n = gGraphicsDevice.GetNode(id);
        n->SetParent(camera_, false);
        n->SetScreenPositionAtDepth(x, y, 3.0f, false);
        return id;
    }
    // What happens to a model's nodes when its enemy dies.
    static void RemoveNode(std::int32_t id) { gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(id)); }

private:
    SceneTestDevice device_;
    CameraNode* camera_ = nullptr;
};

inline void StepTimes(Character& c, int n) {
    for (int i = 0; i < n; ++i)
        c.Step();
}

// The session's enemy-side list as a stage change leaves it: every object deleted.
template <class List> void DeleteObjects(List& list) {
    for (auto* object : list)
        delete object;
    list.clear();
}

// A test enemy: fires what the test asks and hands its children to the session's enemy-side list
// the way the owner list does.
class TestShooter : public Enemy {
public:
    TestShooter() { SetXY(320.0f, 100.0f); }
    ~TestShooter() override {
        for (Character* child : Children())
            delete child;
    }
    // The children move into the list, as the session's object pass moves them.
    template <class List> void HandOver(List& list) {
        for (Character* child : Children())
            list.push_back(child);
        Children().clear();
    }
};
