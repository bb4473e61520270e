#include "Game/Replay.h"

#include "Graphics/Log.h"

namespace {

constexpr int kErrorCannotOpen = 1;
constexpr int kErrorCannotCreate = 2;
constexpr int kErrorNoMemory = 3;

void NotBuilt(bool& logged, const char* operation) {
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", operation);
    }
}

} // namespace

Replay::Replay() {
    Reset();
}

Replay::~Replay() = default;

void Replay::Reset() {
    static bool logged = false;
    NotBuilt(logged, "Replay::Reset (id, version, times and name)");
    header = std::make_unique<ReplayHeader>();
    sections.clear();
    ready = 1;
    current = 0;
    kind = 5;
}

int Replay::Load(const std::string&, bool) {
    static bool logged = false;
    NotBuilt(logged, "Replay::Load");
    return kErrorCannotOpen;
}

int Replay::Save() {
    static bool logged = false;
    NotBuilt(logged, "Replay::Save");
    return kErrorCannotCreate;
}

int Replay::Encode(std::vector<std::uint8_t>& bytes) {
    static bool logged = false;
    NotBuilt(logged, "Replay::Encode");
    bytes.clear();
    return kErrorNoMemory;
}
std::int32_t Replay::AddSection() { return {}; }
bool Replay::SelectSection(std::int32_t) { return {}; }
std::int32_t Replay::GetSectionStage() const { return {}; }
std::int32_t Replay::GetSectionScriptTime() const { return {}; }
bool Replay::BeginSection(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Player*) { return {}; }
std::int32_t Replay::RestoreSection(std::int32_t, Player*) { return {}; }
bool Replay::StoreEndScore(const Player*) { return {}; }
void Replay::RecordInput(std::uint32_t) {}
bool Replay::NextInput(std::uint32_t*) { return {}; }
bool Replay::HasInput() const { return {}; }
void Replay::SetResult(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int64_t, std::int64_t, std::int64_t) {}
ReplaySection* Replay::CurrentSection() { return {}; }
const ReplaySection* Replay::CurrentSection() const { return {}; }
