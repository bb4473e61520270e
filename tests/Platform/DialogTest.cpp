#include "Platform/Dialog.h"
#include "Platform/DialogWindow.h"
#include "Platform/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

plat::DialogControl Control(int id, plat::ControlKind kind, const char* group = "") {
    plat::DialogControl c;
    c.id = id;
    c.kind = kind;
    c.group = group;
    return c;
}

struct RecordingDialog : plat::Dialog {
    RecordingDialog() {
        caption = "test";
        AddControl(Control(1, plat::ControlKind::DefaultButton));
        AddControl(Control(10, plat::ControlKind::RadioButton, "g"));
        AddControl(Control(11, plat::ControlKind::RadioButton, "g"));
        AddControl(Control(12, plat::ControlKind::RadioButton, "other"));
        AddControl(Control(20, plat::ControlKind::CheckBox));
        plat::DialogControl combo = Control(30, plat::ControlKind::ComboBox);
        combo.items = {{"x", 5}, {"y", 6}};
        AddControl(combo);
    }
    void OnInitDialog() override { events.push_back(-100); }
    void OnCommand(int id) override {
        events.push_back(id);
        if (id == 1) {
            EndDialog(7);
        }
    }
    void OnDestroy() override { events.push_back(-200); }
    std::vector<int> events;
};

} // namespace

TEST(Dialog, ClicksActLikeControls) {
    RecordingDialog d;
    d.SetCheck(12, true);
    EXPECT_TRUE(d.Click(10));
    EXPECT_TRUE(d.IsChecked(10));
    EXPECT_TRUE(d.Click(11));
    EXPECT_FALSE(d.IsChecked(10)) << "radio buttons of one group exclude each other";
    EXPECT_TRUE(d.IsChecked(11));
    EXPECT_TRUE(d.IsChecked(12)) << "other groups are untouched";
    d.Click(20);
    EXPECT_TRUE(d.IsChecked(20));
    d.Click(20);
    EXPECT_FALSE(d.IsChecked(20));
    d.Enable(20, false);
    EXPECT_FALSE(d.Click(20));
    EXPECT_FALSE(d.Click(99));
    EXPECT_FALSE(d.Select(30, 2));
    EXPECT_TRUE(d.Select(30, 1));
    EXPECT_EQ(d.Find(30)->selection, 1);
    EXPECT_EQ(d.events, (std::vector<int>{10, 11, 20, 20, 30}));
}

TEST(DialogWindow, HeadlessPressesTheDefaultButton) {
    RecordingDialog d;
    EXPECT_EQ(plat::RunDialogModal(d, false), 7);
    EXPECT_EQ(d.events, (std::vector<int>{-100, 1, -200}));
}

namespace {

// Ends at its first timer call; its ticks are two minutes apart.
struct SlowTimerDialog : plat::Dialog {
    void OnInitDialog() override { timerMilliseconds = 120 * 1000; }
    void OnCommand(int) override {}
    void OnTimer() override {
        ++ticks;
        EndDialog(4);
    }
    int ticks = 0;
};

} // namespace

TEST(DialogWindow, HeadlessWakeRunsTheTimerAtOnce) {
    plat::Event wake(plat::EventReset::Auto);
    SlowTimerDialog d;
    d.wake = &wake;
    auto run = std::async(std::launch::async, [&d] { return plat::RunDialogModal(d, false); });
    wake.Set();
    // Without the wake the dialog would sit out its two-minute tick.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(run.get(), 4);
    EXPECT_EQ(d.ticks, 1);
}
