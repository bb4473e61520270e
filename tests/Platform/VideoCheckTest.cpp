#include "Platform/VideoCheck.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// The check keeps the drawing library for the window after it; stopping video gives it back, so
// the whole start can run again in the same process.
TEST(VideoCheckTest, AWindowAfterTheCheckGetsAContextAndTheCheckCanRunAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(plat::CheckVideo(), plat::VideoCheckResult::Ok);
        SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_GLContext context = SDL_GL_CreateContext(window);
        EXPECT_NE(context, nullptr) << SDL_GetError();
        if (context != nullptr) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
        plat::StopVideo();
    }
}

} // namespace
