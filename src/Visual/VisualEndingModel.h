#pragma once
// The model of the ending's closing pages: turns with the ending scene's camera; the ending
// fades it in and out.
#include "Visual/VisualModel.h"

class VisualEndingModel : public VisualModel {
public:
    explicit VisualEndingModel(const VisualScriptLine& tokens = {});
    // Attached but hidden until a fade starts.
    void Reset() override;
};
