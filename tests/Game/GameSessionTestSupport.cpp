/*
 * Supports headless session tests. The rig makes its own session the game's global one, and each
 * frame puts one packed input word on the live port and then updates the session, while probe
 * characters append their tags to one shared log as they run. The log is emptied when a rig is
 * built, so a test reads its own entries in update order.
 */
#include "Game/GameSessionTestSupport.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/HitShape.h"
#include "Support/LivePort.h"

#include <utility>

std::vector<std::string>& ProbeLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

// A live partner is read, a partner that was set but no longer resolves adds one to the count, and
// a partner that was never set adds nothing.
void ReadPartner(const ObjectRef<Character>& partner, int* goneFrames) {
    // Touching the partner's memory is what the address sanitizer watches.
    if (Character* other = partner.Get())
        (void)other->GetX();
    else if (partner.WasSet())
        ++*goneFrames;
}

} // namespace

ProbeEnemy::ProbeEnemy(std::string name, float x, float y, std::int32_t hitPoints, std::int32_t shapeId)
    : tag(std::move(name)) {
    SetXY(x, y);
    AddHitShape(shapeId, kHitBox, -10.0f, -10.0f, 10.0f, 10.0f);
    SetProperty(Txt(txt::CharacterPropertyHitPoints), std::to_string(hitPoints));
    UpdateHitArea();
}

bool ProbeEnemy::Update() {
    ProbeLog().push_back(tag);
    ReadPartner(partner, &partnerGoneFrames);
    if (IsKilled())
        SetDead();
    if (onFrame)
        onFrame(*this, frame);
    return true;
}

bool ProbeEnemy::OnKilled() {
    ++killedCalls;
    if (onKilled)
        onKilled(*this);
    return true;
}

void ProbeEnemy::Vanish() {
    ++vanished;
    SetDead();
}

ProbeObject::ProbeObject(std::string name, std::int32_t shotKind, std::int32_t power)
    : tag(std::move(name)), shotKind_(shotKind), power_(power) {
    AddHitShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
}

bool ProbeObject::Update() {
    ++steps;
    ProbeLog().push_back(tag);
    ReadPartner(partner, &partnerGoneFrames);
    if (onFrame)
        onFrame(*this, frame);
    return touches;
}

void ProbeObject::Vanish() {
    ++vanished;
    SetDead();
}

ProbeItem::ProbeItem(std::int32_t value, bool score, bool touch) : touches(touch), value_(value), score_(score) {}

bool ProbeItem::Update() {
    ProbeLog().push_back("item");
    return touches;
}

// The old session pointer and generator states sit in members declared before the session, so they
// are captured before it is constructed and before this body changes the global pointer.
SessionRig::SessionRig() {
    gGameSession = &session;
    session.SetHost(&host);
    gInputManager.ResetPort(0);
    gInputManager.ResetPort(1);
    ProbeLog().clear();
}

SessionRig::~SessionRig() {
    // While the session is still the game's: objects may look at it as they go.
    session.ClearObjects(false);
    session.models->ReleaseAll();
    delete session.player;
    // The session member is destroyed after this body, so it must not be left with a pointer to
    // the deleted player.
    session.player = nullptr;
    gInputManager.ResetPort(0);
    gInputManager.ResetPort(1);
    gGameRandom = game_;
    gEffectRandom = looks_;
    gGameSession = previous_;
}

void SessionRig::Begin() {
    // Calling this again replaces the earlier player rather than leaking it.
    delete session.player;
    session.player = new Player();
    session.player->Reset();
    session.mode = GameMode::Play;
    session.previousMode = GameMode::Play;
    session.running = 1;
}

int SessionRig::Frame(std::uint32_t word) {
    HoldWordOnLivePort(word);
    return session.Update();
}

void SessionRig::Frames(int n, std::uint32_t word) {
    for (int i = 0; i < n; ++i)
        Frame(word);
}

void SessionRig::LoadScript(const std::string& text) {
    session.script.Reset();
    session.script.LoadText(text, "test.txt", 0);
}
