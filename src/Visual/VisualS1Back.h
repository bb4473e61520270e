#pragma once
// The stage-1 background. First three stacked see-through planes with a scrolling texture, seen
// through the stage camera under an amber fog; after its command a slowly turning, sinking model at
// the bottom right under rows of large clouds drifting left, fogged in the gradient's bottom colour.
#include "Graphics/TextureRegion.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class MeshNode;
class TweakTable;

class VisualS1Back : public Visual {
public:
    // The creation tokens are not read.
    explicit VisualS1Back(const VisualScriptLine& tokens = {});
    ~VisualS1Back() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    // The tuning section of this visual; null before the tuning files are loaded.
    TweakTable* GetTweakTable();

    static constexpr int kRows = 4;
    static constexpr int kPlanes = 3;
    static constexpr int kGridSide = 11;

    struct Row {
        float x = 0.0f;
        float y = 0.0f;
    };

    // Node ids; -1 none.
    std::int32_t planes = -1;
    std::int32_t model = -1;
    float scroll = 0.0f;
    TextureRegion cells[kRows];
    Row rows[kRows];
    bool modelMode = false;

private:
    float RowValue(const char* format, int row);

    TweakTable* tuning_ = nullptr;
};
