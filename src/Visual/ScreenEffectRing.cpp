/*
 * Keeps a fixed set of particles moving from random points in a box to the origin, each starting
 * anew as soon as its life is over. Motion advances one frame per Update call, whatever t is, and
 * goes on while the particles are invisible; t decides only the opacity. Start fills the list
 * through Respawn, which reads the box and sizes set just before.
 */
#include "Visual/ScreenEffectRing.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlTypes.h"
#include "Visual/ScreenEffectLayers.h"

ScreenEffectRing::ScreenEffectRing() : ScreenEffectPart(Txt(txt::VisualScreenEffectsParticlePicture)) {}

void ScreenEffectRing::Start(const float* position, std::uint8_t shortFlag) {
    ScreenEffectPart::Start(position, shortFlag);
    const bool small = shortForm != 0;
    Scaled(small ? 130.0f : 250.0f, halfExtent);
    Scaled(small ? 5.0f : 8.0f, startSize);
    Scaled(small ? 1.5f : 2.0f, endSize);
    particles.assign(small ? 15 : 30, RingParticle());
    for (RingParticle& p : particles)
        Respawn(p);
}

void ScreenEffectRing::Respawn(RingParticle& p) const {
    p.life = static_cast<float>(shortForm != 0 ? gEffectRandom.NextInt(30, 59) : gEffectRandom.NextInt(100, 199));
    const float dy = gEffectRandom.NextFloat(-halfExtent[1], halfExtent[1]);
    const float dx = gEffectRandom.NextFloat(-halfExtent[0], halfExtent[0]);
    p.position[0] = origin[0] + dx;
    p.position[1] = origin[1] + dy;
    p.position[2] = origin[2];
    // Spreads the way to the origin over the life: an offset of 100 with a life of 50 moves -2 a
    // frame. Life is drawn from 30 or more, so the division is sound.
    for (int i = 0; i < 3; ++i)
        p.velocity[i] = (origin[i] - p.position[i]) / p.life;
    for (int i = 0; i < 2; ++i) {
        p.size[i] = startSize[i];
        p.sizeVelocity[i] = (endSize[i] - startSize[i]) / p.life;
    }
    p.age = 0.0f;
}

void ScreenEffectRing::Update(float t) {
    ScreenEffectPart::Update(t);
    for (RingParticle& p : particles) {
        for (int i = 0; i < 3; ++i)
            p.position[i] += p.velocity[i];
        for (int i = 0; i < 2; ++i)
            p.size[i] += p.sizeVelocity[i];
        p.age += 1.0f;
        // Age must exceed the life, so a particle makes one move past the origin before it
        // restarts.
        if (p.age > p.life)
            Respawn(p);
    }
}

int ScreenEffectRing::Alpha() const {
    // Climbs from 0 at t 0.2 through about 100 at 0.4 to nearly 200, then drops to 0 at 0.6.
    return time >= 0.2f && time < 0.6f ? static_cast<int>((time - 0.2f) * 500.0f) : 0;
}

void ScreenEffectRing::Draw() {
    // The parts after this one draw additively too.
    RenderStates::SetDestBlend(plat::kGlBlendOne);
    const int a = Alpha();
    if (a <= 0)
        return;
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kScreenEffectLayer);
    // The stored size is half the width, hence the doubling: 8 logical pixels at the start show as
    // 16.
    for (const RingParticle& p : particles)
        QueuePicture(*sprites, p.position[0] + centre[0], p.position[1] + centre[1], p.size[0] * 2.0f,
                     p.size[1] * 2.0f, static_cast<float>(a) / 255.0f);
    sprites->Draw();
    sprites->Clear();
}
