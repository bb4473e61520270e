// qfdata lws FILE [TIME...]: loads a LightWave scene from disk through the library and prints its
// frame settings, its items and their motion sampled at the given times, one fact per line.
#include "Commands.h"

#include "LightWave/LwFileOpen.h"
#include "LightWave/LwScene.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* KindName(int32_t kind) {
    switch (kind) {
    case kLwItemObject:
        return "object";
    case kLwItemLight:
        return "light";
    case kLwItemCamera:
        return "camera";
    case kLwItemBone:
        return "bone";
    default:
        return "unknown";
    }
}

// Prints -0 as 0 so that equal motions print equal text.
double Clean(double v) {
    // Negative zero compares equal to 0, so it takes the first branch and comes back as plain 0.0
    // where printf would show "-0".
    return v == 0 ? 0.0 : v;
}

// Prints the settings, then all items, then the samples grouped by item and, within it, by time in
// the order given. Each sample takes three lines, so 2 items at 3 times give 18. Without times the
// samples are left out.
void PrintScene(LwScene* s, const std::vector<double>& times) {
    std::printf("version %d\n", int(s->version));
    std::printf("first frame %d\n", int(s->firstFrame));
    std::printf("last frame %d\n", int(s->lastFrame));
    std::printf("frame step %d\n", int(s->frameStep));
    std::printf("preview first frame %d\n", int(s->previewFirstFrame));
    std::printf("preview last frame %d\n", int(s->previewLastFrame));
    std::printf("preview frame step %d\n", int(s->previewFrameStep));
    std::printf("frames per second %.6g\n", s->framesPerSecond);
    int count = 0;
    for (LwSceneItem* i = s->items; i; i = i->next)
        ++count;
    std::printf("items %d\n", count);
    for (LwSceneItem* i = s->items; i; i = i->next) {
        LwSceneItem* parent = lw_scene_item_parent(s, i);
        // An item without a parent prints 0 as its parent.
        std::printf("item %d %s parent %d name %s\n", int(i->id), KindName(i->kind),
                    parent ? int(parent->id) : 0, lw_scene_item_display_name(s, i));
    }
    // Rotations are evaluated in radians and printed in degrees, so pi / 2 shows as 90. Positions
    // and scales print unconverted.
    constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
    for (LwSceneItem* i = s->items; i; i = i->next) {
        for (double t : times) {
            // One row each for position, rotation and scale, with three components per row.
            double v[3][3];
            lw_scene_eval_param(s, i, kLwParamPosition, t, &v[0][0], &v[0][1], &v[0][2]);
            lw_scene_eval_param(s, i, kLwParamRotation, t, &v[1][0], &v[1][1], &v[1][2]);
            lw_scene_eval_param(s, i, kLwParamScale, t, &v[2][0], &v[2][1], &v[2][2]);
            std::printf("item %d time %.6g position %.6g %.6g %.6g\n", int(i->id), t, Clean(v[0][0]),
                        Clean(v[0][1]), Clean(v[0][2]));
            // Clean goes around the product, since scaling a negative zero keeps its sign.
            std::printf("item %d time %.6g rotation %.6g %.6g %.6g\n", int(i->id), t,
                        Clean(v[1][0] * kToDegrees), Clean(v[1][1] * kToDegrees),
                        Clean(v[1][2] * kToDegrees));
            std::printf("item %d time %.6g scale %.6g %.6g %.6g\n", int(i->id), t, Clean(v[2][0]),
                        Clean(v[2][1]), Clean(v[2][2]));
        }
    }
}

} // namespace

// Returns 2 for bad arguments, 1 when the scene fails to load and 0 on success. All times are
// parsed before loading, so a mistyped one stops the command before anything is printed to stdout.
int QfdataLws(int argc, char** argv) {
    if (argc < 1) {
        std::fprintf(stderr, "qfdata lws: usage: qfdata lws FILE [TIME...]\n");
        return 2;
    }
    std::vector<double> times;
    for (int a = 1; a < argc; ++a) {
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would reject a good time.
        errno = 0;
        const double t = std::strtod(argv[a], &end);
        // Refuses text without a number, trailing characters as in "1.5s", and values out of range
        // such as 1e999. The isfinite test is for "inf" and "nan", which strtod accepts.
        if (end == argv[a] || *end || errno == ERANGE || !std::isfinite(t)) {
            std::fprintf(stderr, "qfdata lws: not a time in seconds: %s\n", argv[a]);
            return 2;
        }
        times.push_back(t);
    }
    lw_set_file_opener(lw_open_disk_file);
    LwScene* s = lw_scene_load(argv[0], 0, nullptr);
    int result = 0;
    // A load can fail in two ways: no scene at all, reported as out of memory, or a scene that
    // carries its own error code and message.
    if (!s) {
        std::fprintf(stderr, "qfdata lws: %s: error %d %s\n", argv[0], int(kLwErrMemory),
                     lw_error_text_of(kLwErrMemory));
        result = 1;
    } else if (s->error != kLwOk) {
        std::fprintf(stderr, "qfdata lws: %s: error %d %s%s%s\n", argv[0], int(s->error),
                     lw_error_text_of(s->error), s->message[0] ? " " : "", s->message);
        result = 1;
    } else {
        PrintScene(s, times);
    }
    // Success and failure both pass here, so a scene returned with an error is released too.
    lw_scene_free(&s);
    lw_set_file_opener(nullptr);
    return result;
}
