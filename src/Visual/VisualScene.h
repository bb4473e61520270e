#pragma once
// Plays one animated 3-D scene on the scene's own camera. (Interface placeholder; being built.)
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

class VisualScene : public Visual {
public:
    explicit VisualScene(const VisualScriptLine& tokens);
};
