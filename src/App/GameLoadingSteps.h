#pragma once
#include "App/LoadingThread.h"

// The loading thread's work on the game's own objects.
class GameLoadingSteps : public LoadingSteps {
public:
    void PreloadData() override;
    bool RunSetupScript() override;
    bool LoadSoundDefinitions() override;
};
