/*
 * Checks how the environment decides whether a message box can be shown, and what happens when it
 * cannot. The decision takes a lookup function, so the cases use maps in place of the real
 * environment; the box itself is tested with a real variable and a log sink.
 */
#include "Platform/MessageBox.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string gLogged;

void Capture(const char* piece) {
    gLogged += piece;
}

TEST(MessageBoxTest, HeadlessDetection) {
    struct Case {
        std::map<std::string, std::string> env;
        bool headless;
    };
    // An empty DISPLAY counts as unset. QF_HEADLESS=1 and the offscreen and dummy drivers win over
    // a display, while QF_HEADLESS=0 changes nothing.
    const Case cases[] = {
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{}, true},
        {{{"DISPLAY", ""}}, true},
        {{{"DISPLAY", ":0"}, {"QF_HEADLESS", "1"}}, true},
        {{{"DISPLAY", ":0"}, {"QF_HEADLESS", "0"}}, false},
        {{{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", "offscreen"}}, true},
        {{{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", "dummy"}}, true},
        {{{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", "x11"}}, false},
    };
    for (const Case& c : cases) {
        // Returns null for an unset name, as getenv does.
        auto lookup = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(plat::IsHeadless(lookup), c.headless);
    }
}

TEST(MessageBoxTest, HeadlessBoxIsLoggedAndAnsweredAtOnce) {
    // Without this the call could open a window and wait for a person.
    ASSERT_EQ(setenv("QF_HEADLESS", "1", 1), 0);
    gLogged.clear();
    LogSink previous = log_set_sink(Capture);
    const plat::MessageAnswer answer =
        plat::ShowMessageBox(nullptr, "Titel", "Zeile 1\nデータ", plat::MessageIcon::Error);
    log_set_sink(previous);
    EXPECT_EQ(answer, plat::MessageAnswer::Ok);
    EXPECT_NE(gLogged.find("Titel"), std::string::npos);
    EXPECT_NE(gLogged.find("Zeile 1\nデータ"), std::string::npos);
}

} // namespace
