// The scene settings blocks (fog, backdrop, compositing, image processing, global lighting), image
// clips and plug-in records: creation, attachment to their owners and release.
#include "LightWave/LwScene.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Walks along the address of each link rather than the records, so an empty list needs no case of
// its own: the write through head then sets the owner's list pointer. Records stay in the order
// they were added. The new record's next is not touched and must arrive null.
void append_plugin(LwScenePlugin** head, LwScenePlugin* plugin) {
    while (*head)
        head = &(*head)->next;
    *head = plugin;
}

// The envelopes go first because their only pointer is in the record. Null is accepted, so
// lw_scene_free_clip can pass its five adjustments unchecked.
void free_adjust(LwClipAdjust* adjust) {
    if (!adjust)
        return;
    lw_scene_free_envelopes(adjust->envelopes);
    delete adjust;
}

} // namespace

int32_t lw_scene_plugin_class(const char* name) {
    // The position in this table is the class number less one: the channel handler at index 2
    // gives 3. Reordering the names would change the classes returned.
    static const TextId kNames[] = {
        txt::LwKeyItemMotionHandler,  txt::LwKeyDisplacementHandler, txt::LwKeyChannelHandler,
        txt::LwKeyVolumetricHandler,  txt::LwKeyEnvironmentHandler,  txt::LwKeyPixelFilterHandler,
        txt::LwKeyImageFilterHandler, txt::LwKeyCustomObjHandler,    txt::LwKeyObjReplacementHandler,
        txt::LwKeyMasterHandler,
    };
    if (!name)
        return kLwPluginOther;
    for (int32_t i = 0; i < int32_t(sizeof kNames / sizeof kNames[0]); ++i)
        if (std::strcmp(name, Txt(kNames[i])) == 0)
            return i + 1;
    return kLwPluginOther;
}

// Passing null starts at the head, so a loop begins with null and must stop when null comes back;
// calling again with that null would start over.
LwScenePlugin* lw_scene_next_plugin(LwScene*, LwScenePlugin* head, LwScenePlugin* plugin) {
    return plugin ? plugin->next : head;
}

LwFogSettings* lw_scene_fog(LwScene* s) {
    return s ? s->fog : nullptr;
}

LwBackdrop* lw_scene_backdrop(LwScene* s) {
    return s ? s->backdrop : nullptr;
}

LwCompositing* lw_scene_compositing(LwScene* s) {
    return s ? s->compositing : nullptr;
}

LwImageProcessing* lw_scene_image_processing(LwScene* s) {
    return s ? s->imageProcessing : nullptr;
}

LwGlobalLighting* lw_scene_global_lighting(LwScene* s) {
    return s ? s->globalLighting : nullptr;
}

// The owner arrives untyped and the class alone picks the cast, so the two must match: an item for
// motion, but an LwSceneObject, not its item, for displacement.
LwScenePlugin* lw_scene_new_plugin(LwScene* s, void* owner, int32_t pluginClass, int32_t index,
                                   const char* serverName) {
    LwScenePlugin** list = nullptr;
    switch (pluginClass) {
    case kLwPluginItemMotion:
        list = owner ? &static_cast<LwSceneItem*>(owner)->plugins : nullptr;
        break;
    case kLwPluginDisplacement:
    // These three classes share one list, so a reader tells the records apart by pluginClass.
    case kLwPluginCustomObj:
    case kLwPluginObjReplacement:
        list = owner ? &static_cast<LwSceneObject*>(owner)->plugins : nullptr;
        break;
    case kLwPluginChannel:
        list = owner ? &static_cast<LwSceneEnvelope*>(owner)->plugins : nullptr;
        break;
    case kLwPluginVolumetric:
        list = owner ? &static_cast<LwFogSettings*>(owner)->plugins : nullptr;
        break;
    case kLwPluginEnvironment:
        list = owner ? &static_cast<LwBackdrop*>(owner)->plugins : nullptr;
        break;
    case kLwPluginPixelFilter:
        list = owner ? &static_cast<LwImageProcessing*>(owner)->pixelFilters : nullptr;
        break;
    case kLwPluginImageFilter:
        list = owner ? &static_cast<LwImageProcessing*>(owner)->imageFilters : nullptr;
        break;
    // The scene itself holds master plug-ins; owner is ignored.
    case kLwPluginMaster:
        list = s ? &s->masterPlugins : nullptr;
        break;
    default:
        break;
    }
    // Separates two reasons for a null list. A listed class without its owner fails before
    // anything is allocated; a class outside the range goes on and gets a record in no list.
    const bool listed = pluginClass >= kLwPluginItemMotion && pluginClass <= kLwPluginMaster;
    if (listed && !list)
        return nullptr;
    auto* p = new (std::nothrow) LwScenePlugin;
    if (!p)
        return nullptr;
    p->pluginClass = pluginClass;
    p->index = index;
    lw_scene_copy_text(p->serverName, kLwSceneText, serverName);
    // A listed record is released with its owner. An unlisted one belongs to the caller, who has
    // to free it.
    if (list)
        append_plugin(list, p);
    return p;
}

// The block is not attached to the scene, so the caller must store it and handle null when memory
// runs out. The four creators below work alike.
LwFogSettings* lw_scene_new_fog(LwScene*) {
    return new (std::nothrow) LwFogSettings;
}

LwBackdrop* lw_scene_new_backdrop(LwScene*) {
    return new (std::nothrow) LwBackdrop;
}

LwCompositing* lw_scene_new_compositing(LwScene*) {
    return new (std::nothrow) LwCompositing;
}

LwImageProcessing* lw_scene_new_image_processing(LwScene*) {
    return new (std::nothrow) LwImageProcessing;
}

LwGlobalLighting* lw_scene_new_global_lighting(LwScene*) {
    return new (std::nothrow) LwGlobalLighting;
}

// The next pointer is read before its record is deleted. Data goes to std::free, so it has to come
// from the malloc family, not from new. A null list does nothing.
void lw_scene_free_plugins(LwScenePlugin* list) {
    while (list) {
        LwScenePlugin* next = list->next;
        std::free(list->data);
        delete list;
        list = next;
    }
}

void lw_scene_free_clip(LwSceneClip* clip) {
    if (!clip)
        return;
    delete clip->sequence;
    delete clip->animation;
    delete clip->reference;
    free_adjust(clip->brightness);
    free_adjust(clip->contrast);
    free_adjust(clip->hue);
    free_adjust(clip->gamma);
    free_adjust(clip->saturation);
    delete clip;
}

// The pointer is passed by value: the holder's own field keeps the old address and must be cleared
// or replaced afterwards.
void lw_scene_free_fog(LwFogSettings* fog) {
    if (!fog)
        return;
    lw_scene_free_envelopes(fog->minDistanceEnvelope);
    lw_scene_free_envelopes(fog->maxDistanceEnvelope);
    lw_scene_free_envelopes(fog->minAmountEnvelope);
    lw_scene_free_envelopes(fog->maxAmountEnvelope);
    lw_scene_free_plugins(fog->plugins);
    delete fog;
}

void lw_scene_free_backdrop(LwBackdrop* backdrop) {
    if (!backdrop)
        return;
    lw_scene_free_plugins(backdrop->plugins);
    delete backdrop;
}

// Each of the three clip slots is freed on its own, so one clip must not sit in two slots or it
// would be deleted twice.
void lw_scene_free_compositing(LwCompositing* compositing) {
    if (!compositing)
        return;
    lw_scene_free_clip(compositing->background);
    lw_scene_free_clip(compositing->foreground);
    lw_scene_free_clip(compositing->foregroundAlpha);
    lw_scene_free_envelopes(compositing->dissolveEnvelope);
    delete compositing;
}

void lw_scene_free_image_processing(LwImageProcessing* block) {
    if (!block)
        return;
    lw_scene_free_envelopes(block->saturationEnvelope);
    lw_scene_free_envelopes(block->glowIntensityEnvelope);
    lw_scene_free_envelopes(block->glowRadiusEnvelope);
    lw_scene_free_plugins(block->pixelFilters);
    lw_scene_free_plugins(block->imageFilters);
    delete block;
}

void lw_scene_free_global_lighting(LwGlobalLighting* block) {
    if (!block)
        return;
    lw_scene_free_envelopes(block->ambientColourEnvelope);
    lw_scene_free_envelopes(block->ambientIntensityEnvelope);
    lw_scene_free_envelopes(block->globalLightIntensityEnvelope);
    lw_scene_free_envelopes(block->globalFlareIntensityEnvelope);
    lw_scene_free_envelopes(block->causticIntensityEnvelope);
    delete block;
}
