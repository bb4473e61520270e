#include "Visual/VisualCapture.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Visual/VisualCaptureTarget.h"
#include "Visual/VisualManager.h"

bool VisualCapture::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2 || command[1] != Txt(txt::VisualCaptureKeyword))
        return false;
    capturePending = 1;
    return true;
}

bool VisualCapture::Draw() {
    if (capturePending == 0)
        return true;
    capturePending = 0;
    auto* target = dynamic_cast<VisualCaptureTarget*>(gVisualManager.Find(Txt(txt::VisualNameCaptureTarget)));
    if (target == nullptr)
        return true;
    std::int32_t width = 0;
    std::int32_t height = 0;
    target->GetCaptureSize(&width, &height);
    // The picture is read from the target being drawn (a pass texture during a cross-fade), and
    // drawing goes on there.
    gGraphicsDevice.CopyTargetToTexture(target->GetCaptureSurface(), width, height);
    return true;
}
