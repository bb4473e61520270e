#pragma once
// A visual of one kind found by its name and kept while the manager's registry stays the same,
// for callers that want it every frame: they neither compare names nor cast again, and a visual
// removed since is looked up anew rather than used.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/VisualManager.h"

#include <cstdint>

template <typename Kind>
class CachedVisual {
public:
    explicit CachedVisual(TextId name) : name_(name) {}

    // Null when no visual of that name and kind is registered.
    Kind* Get(const VisualManager& manager) {
        if (manager_ != &manager || changes_ != manager.Changes()) {
            manager_ = &manager;
            changes_ = manager.Changes();
            visual_ = dynamic_cast<Kind*>(manager.Find(Txt(name_)));
        }
        return visual_;
    }

private:
    TextId name_;
    const VisualManager* manager_ = nullptr;
    std::uint64_t changes_ = 0;
    Kind* visual_ = nullptr;
};
