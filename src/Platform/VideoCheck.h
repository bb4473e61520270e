#pragma once

namespace plat {

enum class VideoCheckResult {
    Ok,
    NoVideo,     // the video system cannot start (no display, no driver)
    NoGlContext, // no OpenGL 3.3 core context can be made
};

// Starts the video system (it stays started for the window, until the matching
// StopVideo) and makes and drops a hidden OpenGL 3.3 core context to learn
// whether drawing can work. NoVideo leaves nothing started.
VideoCheckResult CheckVideo();
void StopVideo();

// The context attributes every window of the program is made with; must be in
// force before a window is created, because the pixel format is chosen then.
void RequestDrawingContextAttributes();

} // namespace plat
