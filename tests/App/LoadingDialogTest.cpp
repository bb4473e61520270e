/*
 * Checks the two sides of loading: the dialog that waits for the loading thread, and the thread's
 * own sequence of steps. They meet in an atomic abort flag, which the dialog raises on the first
 * cancel and the thread reads between steps. The dialog learns of the thread's end by polling a
 * callback on its timer, so the tests set a flag and call OnTimer by hand. The step tests replace
 * the real loading work with a fake that records which steps ran.
 */
#include "App/LoadingDialog.h"
#include "App/LoadingThread.h"

#include "Platform/StringResources.h"
#include "Support/DialogKeys.h"

#include <gtest/gtest.h>

namespace {

struct LoadingDialogFixture : ::testing::Test {
    // Members are initialised in the order of their declaration, so abort and threadEnded must
    // stay above dialog, which is built from them.
    LoadingDialogFixture() : dialog([this] { return threadEnded; }, abort, false) {}
    std::atomic<bool> abort{false};
    bool threadEnded = false;
    LoadingDialog dialog;
};

} // namespace

TEST(LoadingDialogKeys, ReturnSpaceAndEscapeEachCancel) {
    // Cancel is the only control: Return and Space press it, Escape sends it; twice abandons.
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_SPACE, SDLK_ESCAPE}) {
        DialogKeys keys;
        if (!keys.Ready()) {
            GTEST_SKIP() << "no video here";
        }
        // The first press asks the thread to stop and the second gives up waiting for it.
        keys.Press({key, key});
        std::atomic<bool> abort{false};
        // The thread never reports its end here, so the dialog can close only through the second
        // cancel.
        LoadingDialog dialog([] { return false; }, abort, true);
        int code = -1;
        if (!keys.Run(dialog, code)) {
            GTEST_SKIP() << "no dialog window here";
        }
        EXPECT_EQ(code, LoadingDialog::kAbandoned) << key;
        EXPECT_TRUE(abort.load());
    }
}

TEST_F(LoadingDialogFixture, EndsWhenTheThreadEnds) {
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.timerMilliseconds, 200);
    dialog.OnTimer();
    EXPECT_FALSE(dialog.HasEnded());
    // Setting the flag does nothing by itself; the dialog notices it at the next timer tick.
    threadEnded = true;
    dialog.OnTimer();
    ASSERT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.EndCode(), LoadingDialog::kDone);
}

TEST_F(LoadingDialogFixture, CancelOnceThenTheThreadStopsGivesThree) {
    dialog.OnInitDialog();
    dialog.Click(LoadingDialog::kIdCancel);
    EXPECT_TRUE(abort.load());
    EXPECT_EQ(dialog.state, LoadingDialog::kCancelRequested);
    EXPECT_EQ(dialog.Find(LoadingDialog::kIdCancel)->text, plat::ResourceString(106, plat::Language::English));
    EXPECT_EQ(dialog.Find(LoadingDialog::kIdMessage)->text, plat::ResourceString(107, plat::Language::English));
    // The end code depends on the earlier cancel: the same thread end without one gives kDone.
    threadEnded = true;
    dialog.OnTimer();
    EXPECT_EQ(dialog.EndCode(), LoadingDialog::kDoneAfterCancel);
}

TEST_F(LoadingDialogFixture, CancelTwiceAbandonsWithTwo) {
    dialog.OnInitDialog();
    dialog.Click(LoadingDialog::kIdCancel);
    // threadEnded is still false and no timer tick has run, so the second cancel ends the dialog
    // without waiting for the thread.
    dialog.Click(LoadingDialog::kIdCancel);
    ASSERT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.EndCode(), LoadingDialog::kAbandoned);
}

TEST_F(LoadingDialogFixture, ExitFromTheMenuStartsOutCancelling) {
    // The flag is raised after the dialog was constructed but before it opens, so OnInitDialog has
    // to read it then.
    abort = true;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.state, LoadingDialog::kCancelRequested);
    EXPECT_EQ(dialog.Find(LoadingDialog::kIdCancel)->text, plat::ResourceString(106, plat::Language::English));
    threadEnded = true;
    dialog.OnTimer();
    EXPECT_EQ(dialog.EndCode(), LoadingDialog::kDoneAfterCancel);
}

namespace {

// Each step can fail, and the abort flag can be raised before a step runs.
struct FakeSteps : LoadingSteps {
    bool setupOk = true;
    bool soundOk = true;
    int abortBefore = -1; // 0 preload, 1 setup, 2 sound, 3 after sound
    std::vector<int> ran;
    // Each step notes itself in ran before calling this, so the step that raises the flag still
    // counts as run.
    void Raise(int step) {
        if (abortBefore == step) {
            gLoadAbort = true;
        }
    }
    void PreloadData() override {
        ran.push_back(0);
        Raise(0);
    }
    bool RunSetupScript() override {
        ran.push_back(1);
        Raise(1);
        return setupOk;
    }
    bool LoadSoundDefinitions() override {
        ran.push_back(2);
        Raise(2);
        Raise(3);
        return soundOk;
    }
};

} // namespace

// An abort outranks a failed step: setup failing with the flag raised gives kLoadingAborted, not
// kLoadingSetupFailed. The list of steps shows that nothing runs after the step that stopped the
// sequence.
TEST(LoadingThread, ExitCodes) {
    struct Case {
        bool setupOk, soundOk;
        int abortAt;
        int code;
        std::vector<int> ran;
    } cases[] = {
        {true, true, -1, kLoadingDone, {0, 1, 2}},
        {false, true, -1, kLoadingSetupFailed, {0, 1}},
        {true, false, -1, kLoadingSoundFailed, {0, 1, 2}},
        {true, true, 0, kLoadingAborted, {0}},
        {true, true, 1, kLoadingAborted, {0, 1}},
        {false, true, 1, kLoadingAborted, {0, 1}},
        {true, false, 2, kLoadingAborted, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // The flag is global and an aborted case leaves it raised, which would stop the next case
        // after its first step.
        gLoadAbort = false;
        FakeSteps steps;
        steps.setupOk = c.setupOk;
        steps.soundOk = c.soundOk;
        steps.abortBefore = c.abortAt;
        EXPECT_EQ(loading_thread_main(steps), c.code) << c.setupOk << c.soundOk << c.abortAt;
        EXPECT_EQ(steps.ran, c.ran);
    }
    // Other tests in the same program share this flag, so it is left lowered.
    gLoadAbort = false;
}
