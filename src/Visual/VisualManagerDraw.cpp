// Drawing of the visual manager: the two render passes, their cross-fade, the overlay layer and the
// device's loss and reset notices.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/VisualDeviceListener.h"
#include "Visual/VisualManager.h"

namespace {

// The in-game layers that follow the game picture's pass, in the order they are set.
constexpr TextId kGamePassVisuals[] = {
    txt::VisualNameWorld,       txt::VisualNameWeapon,        txt::VisualNameEffects,
    txt::VisualNameTrails,      txt::VisualNameScreenEffects, txt::VisualNameScoreItems,
    txt::VisualNameScorePopups, txt::VisualNamePlayerShots,   txt::VisualNamePlayerModel,
    txt::VisualNameBullets,     txt::VisualNameInvert,        txt::VisualNameStatus,
    txt::VisualNameWarning,     txt::VisualNameStageTitle,    txt::VisualNameEmpty,
    txt::VisualNameFader,       txt::VisualNamePauseMenu,
};

void ClearLayer(RenderLayer layer) {
    gGraphicsDevice.GetLineBatch(layer)->Clear();
    gGraphicsDevice.GetTriangleBatch(layer)->Clear();
    gGraphicsDevice.GetSpriteBatch(layer)->Clear();
}

} // namespace

bool VisualManager::FadeToPass(std::int32_t target, std::int32_t frames) {
    fadeFrames = frames;
    targetPass = target;
    fadeFrame = 0;
    fading = true;
    if (frames == 0) {
        shownPass = target;
        fading = false;
    }
    return true;
}

void VisualManager::StepFade() {
    if (fadeFrame < fadeFrames) {
        ++fadeFrame;
        if (fadeFrame == fadeFrames) {
            shownPass = targetPass;
            fading = false;
        }
        fadeAlpha = 1.0f - static_cast<float>(fadeFrame) / static_cast<float>(fadeFrames);
    } else {
        fadeAlpha = 1.0f;
    }
}

bool VisualManager::SetGamePass(std::int32_t pass) {
    for (TextId id : kGamePassVisuals) {
        if (Visual* visual = Find(Txt(id))) {
            visual->pass = pass;
        }
    }
    return true;
}

bool VisualManager::InvalidatePassTextures() {
    passTexturesValid = false;
    return true;
}

bool VisualManager::Draw(bool drawThisFrame, bool appActive) {
    const bool renderToTextures = !passTexturesValid || (fading && appActive);
    const bool direct = !fading && appActive && passTexturesValid;
    const bool compose = !direct;

    if (drawThisFrame) {
        if (hooks.beginSection != nullptr) {
            hooks.beginSection(Txt(txt::VisualProfileDraw));
        }
        if (renderToTextures) {
            passTexturesValid = true;
        }
    }
    if (renderToTextures || direct) {
        const bool drawn = !drawThisFrame || DrawPasses(renderToTextures);
        // What the visuals queued is dropped even when nothing is drawn, so layers never pile up.
        for (RenderLayer layer = 0; layer < kFrameLayers; ++layer) {
            ClearLayer(layer);
        }
        if (!drawn) {
            // The textures hold no complete picture; the next frame renders them again.
            passTexturesValid = false;
            ClearLayer(kOverlayLayer);
            return false;
        }
    }
    if (drawThisFrame) {
        if (!gGraphicsDevice.BeginScene()) {
            ClearLayer(kOverlayLayer);
            return false;
        }
        if (compose) {
            float sx = 1.0f;
            float sy = 1.0f;
            gGraphicsDevice.GetScreenScale(sx, sy);
            gGraphicsDevice.Clear();
            const float width = static_cast<float>(gGraphicsDevice.GetBackBufferWidth());
            const float height = static_cast<float>(gGraphicsDevice.GetBackBufferHeight());
            RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(0);
            const auto queuePass = [&](std::int32_t pass, float alpha) {
                // Only the two passes have textures; any other number composes nothing.
                if (pass == kPassGame || pass == kPassSystem) {
                    sprites->AddSpriteRect(kPassTextureSlot[pass], 0, 0, width + 1.0f, height + 1.0f, 0, 0, 1.0f / sx,
                                           1.0f / sy, 0, 0, 0, alpha, kColorWhite, 0, 0);
                }
            };
            queuePass(shownPass, fadeAlpha);
            if (fadeAlpha < 1.0f) {
                queuePass(targetPass, 1.0f - fadeAlpha);
            }
            sprites->Draw();
            sprites->Clear();
        }
        if (hooks.overlayShown != nullptr && hooks.overlayShown()) {
            gGraphicsDevice.ClearDepth();
            gGraphicsDevice.GetLineBatch(kOverlayLayer)->Draw();
            gGraphicsDevice.GetTriangleBatch(kOverlayLayer)->Draw();
            gGraphicsDevice.GetSpriteBatch(kOverlayLayer)->Draw();
        }
        gGraphicsDevice.EndScene();
        if (hooks.endSection != nullptr) {
            hooks.endSection(Txt(txt::VisualProfileDraw));
        }
        if (hooks.beginSection != nullptr) {
            hooks.beginSection(Txt(txt::VisualProfilePresent));
        }
        gGraphicsDevice.Present();
        if (hooks.endSection != nullptr) {
            hooks.endSection(Txt(txt::VisualProfilePresent));
        }
    }
    ClearLayer(kOverlayLayer);
    return true;
}

bool VisualManager::DrawPasses(bool renderToTextures) {
    if (resortPending) {
        Sort();
        resortPending = false;
    }
    for (std::int32_t p = kPassGame; p <= kPassSystem; ++p) {
        if (renderToTextures) {
            // No target without a device (a frame loop ticking on its own) or after a reset that
            // could not bring the targets back: the frame fails quietly.
            const TextureRef& target = gGraphicsDevice.PeekTexture(kPassTextureSlot[p]);
            if (target.IsEmpty() || !gGraphicsDevice.BeginRenderToTexture(target)) {
                return false;
            }
        } else if (p == shownPass) {
            if (!gGraphicsDevice.BeginScene()) {
                return false;
            }
        } else {
            continue;
        }
        gGraphicsDevice.Clear();
        // What a visual covers whole never shows: drawing starts at the last such visual.
        std::size_t first = 0;
        for (std::size_t i = 0; i < visuals.size(); ++i) {
            const Visual* visual = visuals[i].get();
            if (visual != nullptr && visual->pass == p && visual->active && visual->CoversTarget()) {
                first = i;
            }
        }
        // By index: a visual's drawing never changes the list, but a bad one must not crash it.
        for (std::size_t i = first; i < visuals.size(); ++i) {
            Visual* visual = visuals[i].get();
            if (visual != nullptr && visual->pass == p && visual->active) {
                if (hooks.beginVisual != nullptr) {
                    hooks.beginVisual(*visual);
                }
                visual->Draw();
                if (hooks.endVisual != nullptr) {
                    hooks.endVisual(*visual);
                }
            }
        }
        gGraphicsDevice.EndScene();
    }
    return true;
}

void VisualManager::RegisterDeviceListener() {
    auto* listener = new VisualDeviceListener(this);
    // The device keeps its own reference and drops any earlier listener of this type.
    gGraphicsDevice.AddDeviceListener(listener);
    DropListener();
    listener_ = listener;
}

void VisualManager::UnregisterDeviceListener() {
    auto* probe = new VisualDeviceListener(nullptr);
    gGraphicsDevice.RemoveDeviceListener(probe);
    probe->Release();
    DropListener();
}

void VisualManager::DropListener() {
    if (listener_ != nullptr) {
        listener_->Detach();
        listener_->Release();
        listener_ = nullptr;
    }
}

void VisualManager::OnDeviceLost() {
    for (std::size_t i = 0; i < visuals.size(); ++i) {
        if (Visual* visual = visuals[i].get()) {
            visual->OnDeviceLost();
        }
    }
}

void VisualManager::OnDeviceReset() {
    // The pass textures come back from a reset with undefined contents.
    passTexturesValid = false;
    for (std::size_t i = 0; i < visuals.size(); ++i) {
        if (Visual* visual = visuals[i].get()) {
            visual->OnDeviceReset();
        }
    }
}
