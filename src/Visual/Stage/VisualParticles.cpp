/*
 * Keeps a list of particles and one fixed mesh in step: while on, an update ages and moves the
 * particles, packs the survivors to the front and writes particle k into quad k. The quads left
 * over are collapsed, and new particles join after that, so they first get a quad in the next
 * update. Drawing renders the visual's own camera, the mesh's parent, with the view copied in
 * Update. Stopping freezes the particles in place, but the view is still copied and Draw does not
 * look at the flag.
 */
#include "Visual/Stage/VisualParticles.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Platform/Log.h"

#include <cmath>

namespace {

constexpr int kWhite = 0xFFFFFF;
// Per corner of a quad: texture coordinates, height side (e) and angle side (s).
constexpr float kCornerU[4] = {1.0f, 1.0f, 0.0f, 0.0f};
constexpr float kCornerV[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kCornerE[4] = {0.5f, -0.5f, -0.5f, 0.5f};
// Heights are scaled by the size and angles by the half width: at radius 2 and half width 0.03 the
// two sides lie about 0.12 apart.
constexpr float kCornerS[4] = {1.0f, 1.0f, -1.0f, -1.0f};

CameraNode* SceneCamera() {
    return gGraphicsDevice.FindCamera(Txt(txt::ParticlesCamera));
}

} // namespace

VisualParticles::VisualParticles(const VisualScriptLine& /*tokens*/) {
    cameraIndex = camera_.Create();
    groupMask = kVisualGroupStage;
    CameraNode* scene = SceneCamera();
    SceneNode* anchor = scene != nullptr ? scene->FindByName(Txt(txt::ConeAnchor)) : nullptr;
    if (anchor == nullptr) {
        log_warning("stage particles: no %s with %s", Txt(txt::ParticlesCamera), Txt(txt::ConeAnchor));
        return;
    }
    BuildMesh(*anchor);
}

void VisualParticles::BuildMesh(SceneNode& anchor) {
    meshId_ = gGraphicsDevice.CreateMeshNode();
    MeshNode* mesh = Mesh();
    if (mesh == nullptr)
        return;
    const TextureSlot texture = gGraphicsDevice.LoadTexture(Txt(txt::ParticlesTexture), false);
    const int material = mesh->AddMaterialWithTexture(texture, Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    // All corners start on one point, so no quad has an area until Update places it; the two
    // triangles share the diagonal from corner 0 to corner 2.
    for (int q = 0; q < kQuads; ++q) {
        for (int c = 0; c < 4; ++c)
            mesh->AddVertex(0.0f, 0.0f, 0.0f, kWhite, 1.0f, kCornerU[c], kCornerV[c]);
        mesh->AddTriangle(4 * q, 4 * q + 1, 4 * q + 2, material);
        mesh->AddTriangle(4 * q + 2, 4 * q + 3, 4 * q, material);
    }
    if (CameraNode* own = camera_.Get())
        mesh->SetParent(own, false);
    else
        log_warning("stage particles: no camera of their own");
    // The anchor's place is copied once; later moves of the anchor do not reach the mesh.
    mesh->SetPosition(anchor.GetLocalPosition());
    mesh->SetRotation(anchor.GetRotation());
}

MeshNode* VisualParticles::Mesh() const {
    return QueryMeshNode(gGraphicsDevice.GetNode(meshId_));
}

void VisualParticles::CollapseFrom(MeshNode* mesh, int quad) {
    if (mesh == nullptr)
        return;
    for (int v = 4 * quad; v < kVertices; ++v)
        mesh->SetVertexPosition(v, 0.0f, 0.0f, 0.0f);
}

void VisualParticles::Reset() {
    on = false;
    baseHeight = 0.0f;
    riseRate = 0.0f;
    particles.clear();
    CollapseFrom(Mesh(), 0);
}

bool VisualParticles::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::VisualKeywordShow)) {
        on = true;
        return true;
    }
    if (key == Txt(txt::VisualSceneKeyStop)) {
        on = false;
        return true;
    }
    if (key == Txt(txt::RaiseParticles)) {
        // A fixed rate, not a sum: repeating the command does not speed the rise, which lasts
        // until Reset.
        riseRate = kRise;
        return true;
    }
    return false;
}

void VisualParticles::Spawn() {
    // The cap keeps the list within the mesh's quads, as Update writes one quad per particle
    // without checking.
    for (int i = 0; i < kSpawnsPerFrame && particles.size() < static_cast<std::size_t>(kQuads); ++i) {
        Particle p;
        p.angle = gEffectRandom.NextFloat(0.0f, 6.2831855f);
        p.radius = gEffectRandom.NextFloat(0.2f, 2.0f);
        p.height = gEffectRandom.NextFloat(baseHeight + 6.0f, baseHeight + 3.0f);
        p.halfWidth = gEffectRandom.NextFloat(0.02f, 0.03f);
        p.size = gEffectRandom.NextFloat(3.0f, 5.0f);
        p.speed = gEffectRandom.NextFloat(-0.2f, -0.1f);
        particles.push_back(p);
    }
}

bool VisualParticles::Update() {
    CameraNode* own = camera_.Get();
    if (CameraNode* scene = SceneCamera(); scene != nullptr && own != nullptr) {
        plat::Matrix view;
        scene->GetViewMatrix(&view);
        own->SetViewMatrix(view);
    }
    if (!on)
        return true;
    baseHeight += riseRate;
    MeshNode* mesh = Mesh();
    int k = 0;
    std::size_t kept = 0;
    for (Particle& p : particles) {
        // The fade line stays put while the band rises. A particle of size 4 starts to fade once
        // its height is below 1. A new one goes from 0 to 0.1 in its first update and so passes
        // the check below; a fading one is dropped when it falls under 0.1.
        p.alpha += p.height - p.size < kFadeLine ? -kAlphaStep : kAlphaStep;
        if (p.alpha < kAlphaStep)
            continue;
        p.height += p.speed;
        if (mesh != nullptr) {
            for (int c = 0; c < 4; ++c) {
                const float a = p.angle + kCornerS[c] * p.halfWidth;
                mesh->SetVertexPosition(4 * k + c, p.radius * std::sin(a), p.height + kCornerE[c] * p.size,
                                        p.radius * std::cos(a));
                mesh->SetVertexColor(4 * k + c, kWhite, p.alpha);
            }
        }
        // The write position never passes the particle being read, so packing in place overwrites
        // no particle still to be handled.
        particles[kept++] = p;
        ++k;
    }
    particles.resize(kept);
    CollapseFrom(mesh, k);
    Spawn();
    return true;
}

bool VisualParticles::Draw() {
    CameraNode* own = camera_.Get();
    if (own == nullptr)
        return false;
    // Additive quads may overlap in any order, so they need no depth writes; without the test,
    // earlier drawing does not hide them.
    RenderPassSettings settings;
    settings.destBlendMode = 1;
    settings.zWrite = false;
    settings.zTest = false;
    own->RenderScene(&settings);
    return true;
}
