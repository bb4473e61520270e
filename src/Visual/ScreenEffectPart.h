#pragma once
// One part of the screen effects' burst, on the owner's normalised clock t. The base part is the
// full-screen white flash; the others add a picture, loaded while the device is there. Positions
// are back-buffer pixels.
#include "Graphics/TextureRef.h"

#include <cstdint>
#include <string>
#include <utility>

class SpriteBatch;

class ScreenEffectPart {
public:
    ScreenEffectPart() = default;
    // `picture` names the part's texture file; empty for a part without one.
    explicit ScreenEffectPart(std::string picture) : pictureName_(std::move(picture)) {}
    virtual ~ScreenEffectPart();
    ScreenEffectPart(const ScreenEffectPart&) = delete;
    ScreenEffectPart& operator=(const ScreenEffectPart&) = delete;

    // Centre at `position` (x, y, z), short form when the flag is set.
    virtual void Start(const float* position, std::uint8_t shortFlag);
    virtual void Update(float t);
    // The white flash over the whole screen.
    virtual void Draw();
    // Loads the picture (a slot already held is given back first, so resets take no new slots).
    virtual bool OnDeviceReset();
    virtual bool OnDeviceLost();

    // The white flash's opacity, 0..255, at the part's time.
    int FlashAlpha() const;
    TextureSlot Picture() const { return picture_; }

    float time = 0.0f;
    // A local offset added to every position.
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    std::uint8_t shortForm = 0;

protected:
    // Back-buffer pixels per logical pixel.
    static void ScreenScale(float& x, float& y);
    // A length of logical pixels in back-buffer pixels along x and y.
    static void Scaled(float length, float out[2]);
    // Queues the whole picture centred on a point, `width` x `height`, all in back-buffer pixels
    // (the sprite batch takes logical ones). Nothing without the picture.
    void QueuePicture(SpriteBatch& sprites, float x, float y, float width, float height, float alpha) const;

private:
    void ReleasePicture();

    std::string pictureName_;
    TextureSlot picture_ = -1;
};
