#pragma once
// The glow at the centre of the screen effects: one sprite of the whole picture that brightens
// from t 0.1 to 0.5, holds to 0.6 and is gone after.
#include "Visual/ScreenEffectPart.h"

class ScreenEffectFlash : public ScreenEffectPart {
public:
    ScreenEffectFlash();

    void Draw() override;

    // Opacity 0..255 at the part's time.
    int Alpha() const;
};
