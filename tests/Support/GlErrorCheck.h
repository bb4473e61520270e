#pragma once
// Every test program's main (TestMain.cpp) fails the running test on each GL error the driver
// reports, with the driver's message, which names the GL call.

// With a sanitizer the failure also prints the stack of the call at fault; a test that makes an
// error on purpose turns that off while it does, since symbolising the stack takes seconds.
extern bool gGlErrorStacks;
