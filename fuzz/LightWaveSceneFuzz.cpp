// Arbitrary bytes as a LightWave scene file, then every read-only walk the engine makes over the
// result plus key insertion. The first byte picks a header to put in front ("LWSC" with version 3
// or 1, or none) and whether version-1 motions become channels.
#include "FuzzScratchFile.h"

#include "LightWave/LwFileOpen.h"
#include "LightWave/LwScene.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Walk(LwScene* s) {
    static const double kTimes[] = {-3.5, 0.0, 0.25, 1.0, 7.75, 1e6};
    int n = 0;
    for (LwSceneItem* i = s->items; i && n < 256; i = i->next, ++n) {
        lw_scene_item_display_name(s, i);
        const int32_t ref = lw_scene_item_ref(s, i);
        const uint32_t r = uint32_t(ref);
        lw_scene_item_by_ref(s, int32_t(r >> 28), int32_t(r & 0xFFFF), int32_t((r >> 16) & 0xFFF));
        lw_scene_item_parent(s, i);
        lw_scene_item_target(s, i);
        lw_scene_bone_owner(s, i);
        lw_scene_first_item(s, kLwItemBone, i);
        for (double t : kTimes) {
            double x, y, z;
            for (int32_t kind : {kLwParamPosition, kLwParamRotation, kLwParamScale, kLwParamPivotPosition,
                                 kLwParamPivotRotation})
                lw_scene_eval_param(s, i, kind, t, &x, &y, &z);
        }
        if (LwSceneItem* light = lw_scene_first_item(s, kLwItemLight, nullptr))
            lw_scene_light_affects(s, i, light);
        if (i->motion) {
            LwSceneEnvelope* channels = lw_scene_motion_to_channels(s, i->motion);
            lw_scene_free_envelopes(channels);
        }
        // Key insertion at, between and outside the existing keys.
        lw_scene_set_param(s, i, kLwParamPosition, 0.5, 1, 2, 3);
        lw_scene_set_param(s, i, kLwParamRotation, -1.0, 1, 2, 3);
        lw_scene_set_param(s, i, kLwParamScale, 100.0, 1, 2, 3);
        double x, y, z;
        lw_scene_eval_param(s, i, kLwParamPosition, 0.75, &x, &y, &z);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    std::string bytes;
    if ((selector & 3) == 1)
        bytes = "LWSC\n3\n";
    else if ((selector & 3) == 2)
        bytes = "LWSC\n1\n";
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!fuzz::WriteScratch(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return 0;
    lw_set_file_opener(lw_open_disk_file);
    const int32_t flags = (selector & 4) ? kLwSceneConvertMotions : 0;
    LwScene* s = lw_scene_load(fuzz::ScratchPath().c_str(), flags, nullptr);
    if (s)
        Walk(s);
    lw_scene_free(&s);
    lw_set_file_opener(nullptr);
    return 0;
}
