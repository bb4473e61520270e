#include "App/GameLoadingSteps.h"

#include "App/GameMain.h"
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TweakTables.h"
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
    return gSoundManager.LoadDefinitions(true);
}
