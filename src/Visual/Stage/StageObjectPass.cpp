/*
 * Fills in one pass's settings and, on the way, writes time and strength into the effect itself,
 * so those values last beyond the returned object.
 */
#include "Visual/Stage/StageObjectPass.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"

RenderPassSettings StageObjectPass(float fogStart, float fogEnd, float time, float strength) {
    RenderPassSettings settings;
    settings.effectName = Txt(txt::StageObjectEffect);
    settings.techniqueName = Txt(txt::StageObjectTechnique);
    settings.fog = true;
    settings.fogStart = fogStart;
    settings.fogEnd = fogEnd;
    settings.fogColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    // Without the effect the settings still come back complete; just the two parameters go unset.
    if (RefPtr<Effect> effect = gGraphicsDevice.GetEffect(settings.effectName)) {
        effect->SetFloat(Txt(txt::EffectTimeParam), time);
        effect->SetFloat(Txt(txt::StageObjectStrength), strength);
    }
    return settings;
}
