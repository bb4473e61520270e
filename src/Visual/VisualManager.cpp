#include "Visual/VisualManager.h"

#include "Visual/StageVisualTally.h"

#include <algorithm>
#include <atomic>

namespace {
// Shared by every manager, so that no two managers' registries ever carry the same change mark
// (one made where another was destroyed included); 0 is a registry that never held a visual.
std::uint64_t NextChange() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
} // namespace

VisualManager::~VisualManager() {
    DropListener();
    // Visuals may look others up as they go: while the manager itself goes, nobody is found.
    byName.clear();
    visuals.clear();
}

Visual* VisualManager::Find(const std::string& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

bool VisualManager::Add(std::unique_ptr<Visual> visual) {
    if (!visual) {
        return false;
    }
    const auto it = byName.find(visual->name);
    if (it != byName.end() && it->second != nullptr) {
        return false;
    }
    stagetally::Forget(visual.get());
    byName[visual->name] = visual.get();
    visuals.push_back(std::move(visual));
    changes_ = NextChange();
    return true;
}

bool VisualManager::SetOrder(const std::string& name, std::int32_t order) {
    Visual* visual = Find(name);
    if (visual == nullptr) {
        return false;
    }
    resortPending = true;
    visual->order = order;
    return true;
}

bool VisualManager::Remove(const std::string& name) {
    const auto it =
        std::find_if(visuals.begin(), visuals.end(), [&](const auto& v) { return v && v->name == name; });
    if (it == visuals.end()) {
        return false;
    }
    // Out of the list and the map before it is destroyed, so nothing can reach it half gone.
    std::unique_ptr<Visual> gone = std::move(*it);
    visuals.erase(it);
    byName.erase(name);
    stagetally::Forget(gone.get());
    changes_ = NextChange();
    gone.reset();
    return true;
}

bool VisualManager::RouteCommand(const VisualCommand& command) {
    if (command.size() < 2) {
        return false;
    }
    Visual* visual = Find(command[0]);
    if (visual == nullptr) {
        return false;
    }
    const bool handled = visual->Command(command);
    // Looked up again: a command may take its own visual away.
    if (handled && Find(command[0]) == visual) {
        stagetally::Handled(visual, command[1]);
    }
    return handled;
}

bool VisualManager::SendCommand(const std::string& line) {
    VisualCommand tokens;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        tokens.emplace_back(line, pos, end - pos);
        pos = end;
    }
    return RouteCommand(tokens);
}

bool VisualManager::Update(bool force, std::int32_t groupFilter) {
    // By index: an update may append visuals (a stage script creating one).
    for (std::size_t i = 0; i < visuals.size(); ++i) {
        Visual* visual = visuals[i].get();
        if (visual == nullptr) {
            continue;
        }
        const bool eligible = force || visual->name.empty() || visual->name[0] != '_';
        const bool inGroup = groupFilter == 0 || (visual->groupMask & groupFilter) != 0;
        if (eligible && visual->active && !visual->paused && inGroup) {
            visual->Update();
        }
    }
    if (hooks.gamePaused != nullptr && *hooks.gamePaused != 0) {
        return true;
    }
    StepFade();
    return true;
}

bool VisualManager::ResetGroup(std::int32_t mask) {
    for (std::size_t i = 0; i < visuals.size(); ++i) {
        Visual* visual = visuals[i].get();
        if (visual != nullptr && (visual->groupMask & mask) != 0) {
            visual->Reset();
        }
    }
    return true;
}

bool VisualManager::DeactivateGroup(std::int32_t mask) {
    for (const auto& visual : visuals) {
        if (visual && (visual->groupMask & mask) != 0) {
            visual->active = false;
        }
    }
    return true;
}

bool VisualManager::PauseGroup(std::int32_t mask, bool paused) {
    for (const auto& visual : visuals) {
        if (visual && (visual->groupMask & mask) != 0) {
            visual->paused = paused;
        }
    }
    return true;
}

bool VisualManager::Shutdown() {
    UnregisterDeviceListener();
    changes_ = NextChange();
    // In list order; the list is emptied only afterwards, so a destructor that looks a name up
    // finds nothing already destroyed.
    for (auto& visual : visuals) {
        if (visual) {
            byName.erase(visual->name);
            visual.reset();
        }
    }
    visuals.clear();
    byName.clear();
    return true;
}

void VisualManager::Sort() {
    std::stable_sort(visuals.begin(), visuals.end(), [](const auto& a, const auto& b) {
        const std::int32_t oa = a ? a->order : 0;
        const std::int32_t ob = b ? b->order : 0;
        return oa < ob;
    });
}
