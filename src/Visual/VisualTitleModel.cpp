#include "Visual/VisualTitleModel.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"

VisualTitleModel::VisualTitleModel(const VisualScriptLine& tokens) : VisualModel(tokens) {
    groupMask = 0;
    // The title scene's camera exists by now: the title is made in an earlier batch.
    followCamera = gGraphicsDevice.FindCamera(Txt(txt::VisualModelTitleCamera));
}

void VisualTitleModel::Reset() {
    VisualModel::Reset();
    AttachModel();
    shown = true;
    alphaFrame = 0;
    alphaFrames = 1;
}
