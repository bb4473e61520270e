#pragma once
// The model behind the title: turns with the title scene's camera and is shown at once.
#include "Visual/VisualModel.h"

class VisualTitleModel : public VisualModel {
public:
    explicit VisualTitleModel(const VisualScriptLine& tokens = {});
    // Attached and opaque after one update.
    void Reset() override;
};
