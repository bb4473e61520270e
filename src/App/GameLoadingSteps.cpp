#include "App/GameLoadingSteps.h"

#include "App/GameMain.h"
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TweakTables.h"
#include "Platform/Log.h"
#include "Sound/SoundManager.h"

#include <thread>

void GameLoadingSteps::PreloadData() {
    gPackArchiveSet.SetOwnerThread(std::this_thread::get_id());
    gPackArchiveSet.Preload();
    gTweakTables.ReloadAll();
}

bool GameLoadingSteps::RunSetupScript() {
    return gGameMain.Session().RunScriptFile(Txt(txt::SetupScriptName), true);
}

bool GameLoadingSteps::LoadSoundDefinitions() {
    // Without a sound device (or with sound switched off) there are no buffers to load them into;
    // the game runs silently, as the start-up warning said.
    if (!gSoundManager.isOpen) {
        log_notice("loading: no sound device, the sound definitions are skipped");
        return true;
    }
    return gSoundManager.LoadDefinitions(true);
}
