/*
 * Looks up the camera to follow by its configured name at construction; Reset attaches the model
 * after the base reset.
 */
#include "Visual/VisualEndingModel.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"

VisualEndingModel::VisualEndingModel(const VisualScriptLine& tokens) : VisualModel(tokens) {
    groupMask = 0;
    followCamera = gGraphicsDevice.FindCamera(Txt(txt::VisualModelEndingCamera));
}

void VisualEndingModel::Reset() {
    VisualModel::Reset();
    AttachModel();
}
