#pragma once
// What the player and its weapon reach by name, made observable: a recording player model, node
// markers, shared visuals registered for one test, a log of the cues played, and the session's
// fields the tests change put back afterwards.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Item.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Sound/SoundCuePlayer.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualNodeMarkers.h"
#include "Visual/VisualPlayerModel.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RecordingPlayerModel : public VisualPlayerModel {
public:
    void SetAttitude(std::int32_t value, const plat::Quat* extra, float fade) override {
        bank = value;
        hasExtraRotation = extra != nullptr;
        if (extra != nullptr)
            extraRotation = *extra;
        markerFade = fade;
    }
    void SetScreenPosition(float x, float y) override {
        screenX = x;
        screenY = y;
    }
    std::int32_t GetModelNode() const override { return node; }
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    void FadeGlow(bool up) override { glowUps.push_back(up); }
    void SetEffectMode(std::int32_t mode) override { effectModes.push_back(mode); }
    void SetEffectColor(std::int32_t index) override { effectColor = index; }
    void Reset() override { ++resets; }

    std::int32_t node = -1;
    std::int32_t bank = 0;
    bool hasExtraRotation = false;
    plat::Quat extraRotation;
    float markerFade = 0.0f;
    float screenX = 0.0f;
    float screenY = 0.0f;
    bool shown = false;
    std::vector<bool> glowUps;
    std::vector<std::int32_t> effectModes;
    std::int32_t effectColor = -1;
    int resets = 0;
};

class RecordingNodeMarkers : public VisualNodeMarkers {
public:
    void AddMarker(std::int32_t node, const plat::Matrix* placement, float size) override {
        added.push_back(node);
        lastPlacement = *placement;
        lastSize = size;
    }
    void RemoveMarker(std::int32_t node) override { removed.push_back(node); }

    std::vector<std::int32_t> added;
    std::vector<std::int32_t> removed;
    plat::Matrix lastPlacement;
    float lastSize = 0.0f;
};

// A visual registered under a text-table name for the life of this object.
template <class T> class Registered {
public:
    template <class... Args> explicit Registered(TextId name, Args&&... args) : name_(Txt(name)) {
        auto visual = std::make_unique<T>(std::forward<Args>(args)...);
        visual->name = name_;
        visual_ = visual.get();
        gVisualManager.Add(std::move(visual));
    }
    ~Registered() { gVisualManager.Remove(name_); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
    T* operator->() const { return visual_; }
    T& operator*() const { return *visual_; }

private:
    std::string name_;
    T* visual_ = nullptr;
};

// Opens the sound manager without an engine: cues start players whose voices never sound, so the
// cues played can be read back by name.
class CueLog {
public:
    CueLog()
        : CueLog({txt::PlayerCueHit, txt::PlayerCueDeath, txt::PlayerCueLife, txt::ChargeCueStart,
                  txt::ChargeCueFull, txt::ChargeCueLoop, txt::ChargeCueFullLoop, txt::ChargeCueLaunchSmall,
                  txt::ChargeCueLaunchMedium, txt::ChargeCueLaunchLarge}) {}
    // Only the named cues are defined.
    explicit CueLog(std::initializer_list<TextId> names)
        : savedCues_(std::move(gSoundManager.cues)), savedOpen_(gSoundManager.isOpen) {
        gSoundManager.cues.clear();
        for (const TextId name : names) {
            // The voice's volume tells the cue apart; its bank -1 keeps it silent.
            SoundCueVoice voice;
            voice.volume = static_cast<std::int32_t>(names_.size());
            gSoundManager.cues[Txt(name)] = {voice};
            names_.push_back(Txt(name));
        }
        gSoundManager.isOpen = true;
        mark_ = gSoundManager.nextHandle;
    }
    ~CueLog() {
        gSoundManager.StopSound(SoundManager::kAllCues);
        gSoundManager.isOpen = savedOpen_;
        gSoundManager.cues = std::move(savedCues_);
    }
    CueLog(const CueLog&) = delete;
    CueLog& operator=(const CueLog&) = delete;

    // Cues started since the last call that still play, oldest first.
    std::vector<std::string> Take() {
        std::vector<std::string> started;
        for (const auto& [handle, player] : gSoundManager.playingCues) {
            if (handle >= mark_)
                started.push_back(names_[static_cast<std::size_t>(player->voices.front().volume)]);
        }
        mark_ = gSoundManager.nextHandle;
        return started;
    }
    static bool IsPlaying(std::int32_t handle) { return gSoundManager.playingCues.count(handle) != 0; }
    static std::size_t Playing() { return gSoundManager.playingCues.size(); }

private:
    std::map<std::string, std::vector<SoundCueVoice>> savedCues_;
    bool savedOpen_ = false;
    std::vector<std::string> names_;
    std::int32_t mark_ = 0;
};

// The process's session as the tests find it, with what they change put back: its stage, options,
// counters and start hit points, and the player's input port.
class SessionState {
public:
    SessionState() : session(*gGameSession), saved_(Save(session)) { gInputManager.ResetPort(1); }
    ~SessionState() {
        session.stage = saved_.stage;
        session.weaponOption = saved_.weaponOption;
        session.runFlag = saved_.runFlag;
        session.startHitPoints = saved_.startHitPoints;
        session.counters.Clear();
        // Launched shots and dropped items are the session's to delete once it takes them.
        for (AttackObject* shot : session.playerShots)
            delete shot;
        session.playerShots.clear();
        for (Item* item : session.scoreItems)
            delete item;
        session.scoreItems.clear();
        gInputManager.ResetPort(1);
    }
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    // The stick and the charge button of the game's input port.
    static void SetStick(std::int16_t x, std::int16_t y) {
        gInputManager.ports[1].axisX = x;
        gInputManager.ports[1].axisY = y;
    }
    static void HoldCharge(bool held) { gInputManager.ports[1].current[5] = held ? 1 : 0; }

    // Takes the shot out of the session's list when the session took it, else it is the caller's
    // already; either way the caller deletes it.
    std::unique_ptr<AttackObject> Reclaim(AttackObject* shot) {
        session.playerShots.remove(shot);
        return std::unique_ptr<AttackObject>(shot);
    }

    GameSession& session;

private:
    struct Saved {
        std::int32_t stage;
        std::uint8_t weaponOption;
        std::uint8_t runFlag;
        std::int32_t startHitPoints;
    };
    static Saved Save(const GameSession& s) { return {s.stage, s.weaponOption, s.runFlag, s.startHitPoints}; }
    Saved saved_;
};
