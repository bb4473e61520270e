#pragma once
// The body of the loading thread, which reads the game data while the launch menu is open.
#include "Data/LoadAbort.h"

enum LoadingExitCode {
    kLoadingDone = 0,
    kLoadingSetupFailed = 1,
    kLoadingSoundFailed = 2,
    kLoadingAborted = 3,
};

// The work itself, behind an interface so the exit-code rules can be checked on their own.
class LoadingSteps {
public:
    virtual ~LoadingSteps() = default;
    // Takes the archives for this thread, reads them into memory and parses the tuning files.
    virtual void PreloadData() = 0;
    virtual bool RunSetupScript() = 0;
    virtual bool LoadSoundDefinitions() = 0;
};

int loading_thread_main(LoadingSteps& steps);
