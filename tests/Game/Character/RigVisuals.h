#pragma once
// Visuals a test rig registers under names for its lifetime; the rig removes them at the point of
// its teardown that needs it.
#include "Visual/VisualManager.h"

#include <memory>
#include <string>
#include <vector>

class RigVisuals {
public:
    template <class T> T* Add(const std::string& name, std::unique_ptr<T> visual) {
        T* raw = visual.get();
        visual->name = name;
        if (!gVisualManager.Add(std::move(visual)))
            return nullptr;
        names_.push_back(name);
        return raw;
    }

    void RemoveAll() {
        for (const std::string& name : names_)
            gVisualManager.Remove(name);
        names_.clear();
    }

private:
    std::vector<std::string> names_;
};
