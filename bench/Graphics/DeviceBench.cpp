// A frame of 10,000 textured quads in one layer: filled into the dynamic
// vertex ring and drawn with one indexed call, or sent from memory.
//
// BM_ManySmallMeshDraws: what a draw call costs the drawing thread itself, as the city's meshes
// draw (static buffers, a transform of their own, a few dozen triangles each): the thread CPU of a
// frame of such draws, the rasteriser's own threads not counted.

#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Times the GL device's drawing paths on one hidden window, device, texture and quad list that the
// benchmarks share. Shared opens them at the first call and returns null if that failed, which
// each benchmark turns into a skip. The two quad benchmarks set no texture, vertex format or
// blending themselves and rely on what Open left in the device. The mesh benchmark changes those
// states, so it keeps a copy and puts them back at its end.
struct Vertex {
    float x, y, z, rhw;
    uint32_t argb;
    float u, v;
};

constexpr uint32_t kQuads = 10000;

struct Scene {
    SDL_Window* window = nullptr;
    std::unique_ptr<plat::GlDevice> device;
    std::shared_ptr<plat::GlBuffer> vertices;
    std::shared_ptr<plat::GlBuffer> indices;
    std::shared_ptr<plat::GlTexture> texture;
    std::vector<Vertex> quads;

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        plat::GlPresentParams p;
        if (window == nullptr || plat::GlFailed(plat::GlDevice::Create(window, p, &device)))
            return false;
        // Room for 40,000 vertices of 28 bytes, 1,120,000 bytes in all. The format flags must
        // match the layout of Vertex: a position with rhw, a colour, then one pair of texture
        // coordinates.
        device->CreateVertexBuffer(kQuads * 4 * sizeof(Vertex),
                                   plat::kGlUsageDynamic | plat::kGlUsageWriteOnly,
                                   plat::kGlFvfXyzRhwDiffuseTex1, plat::GlPool::Default, &vertices);
        device->CreateIndexBuffer(kQuads * 6 * 2, plat::kGlUsageWriteOnly, plat::GlIndexFormat::Index16,
                                  plat::GlPool::Default, &indices);
        void* data = nullptr;
        indices->Lock(0, 0, &data, 0);
        auto* idx = static_cast<uint16_t*>(data);
        // The two triangles of a quad share the diagonal from corner 0 to corner 2: quad 1 has
        // base 4 and gets 4, 5, 6, 6, 7, 4. The highest index is 39,999, which fits 16 bits;
        // beyond 16,384 quads the cast would wrap.
        for (uint32_t q = 0; q < kQuads; ++q) {
            const uint16_t base = static_cast<uint16_t>(q * 4);
            const uint16_t pattern[6] = {0, 1, 2, 2, 3, 0};
            for (int i = 0; i < 6; ++i)
                idx[q * 6 + static_cast<uint32_t>(i)] = static_cast<uint16_t>(base + pattern[i]);
        }
        indices->Unlock();
        device->CreateTexture(16, 16, 1, 0, plat::GlFormat::A8R8G8B8, plat::GlPool::Managed, &texture);
        for (uint32_t q = 0; q < kQuads; ++q) {
            // A hundred quads to a row, 6 pixels apart but 16 wide, so neighbours overlap and
            // their half-transparent colour has something to blend with. The last quad spans 594,
            // 396 to 610, 412, still inside the 640 by 480 window.
            float x = static_cast<float>(q % 100) * 6.0f;
            float y = static_cast<float>(q / 100) * 4.0f;
            quads.push_back({x, y, 0, 1, 0x80FFFFFFu, 0, 0});
            quads.push_back({x + 16, y, 0, 1, 0x80FFFFFFu, 1, 0});
            quads.push_back({x + 16, y + 16, 0, 1, 0x80FFFFFFu, 1, 1});
            quads.push_back({x, y + 16, 0, 1, 0x80FFFFFFu, 0, 1});
        }
        // Set once for the whole process; a benchmark that changes any of these has to restore
        // them.
        device->SetTexture(0, texture);
        device->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1);
        device->SetRenderState(plat::GlRenderState::AlphaBlendEnable, 1);
        device->SetRenderState(plat::GlRenderState::SrcBlend, plat::kGlBlendSrcAlpha);
        device->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
        return true;
    }
    // Buffers and texture go before the device that made them, and the device before the window it
    // draws to.
    ~Scene() {
        texture.reset();
        vertices.reset();
        indices.reset();
        device.reset();
        if (window != nullptr)
            SDL_DestroyWindow(window);
    }
};

Scene* Shared() {
    static Scene scene;
    // Runs once, after scene is constructed. A failure is remembered too, so later calls return
    // null without trying again.
    static bool ok = scene.Open();
    return ok ? &scene : nullptr;
}

void BM_TenThousandQuadsFromTheRing(benchmark::State& state) {
    Scene* s = Shared();
    if (s == nullptr) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    // The device's count carries on from earlier runs, so only the difference from here belongs to
    // this one.
    uint32_t before = s->device->DrawCallCount();
    for (auto _ : state) {
        s->device->BeginScene();
        s->device->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0, 1.0f, 0);
        void* data = nullptr;
        // Discard gives up the old contents, so the whole list is written again before each draw,
        // and that copy is part of the measured frame.
        s->vertices->Lock(0, kQuads * 4 * sizeof(Vertex), &data, plat::kGlLockDiscard);
        std::memcpy(data, s->quads.data(), kQuads * 4 * sizeof(Vertex));
        s->vertices->Unlock();
        s->device->SetStreamSource(s->vertices, 0, sizeof(Vertex));
        s->device->SetIndices(s->indices);
        // One call covers 40,000 vertices and 20,000 triangles, which read 60,000 indices.
        s->device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, 0, 0, kQuads * 4, 0, kQuads * 2);
        s->device->EndScene();
    }
    state.counters["draw_calls_per_frame"] =
        static_cast<double>(s->device->DrawCallCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TenThousandQuadsFromTheRing)->Unit(benchmark::kMicrosecond);

void BM_TenThousandQuadsFromMemory(benchmark::State& state) {
    Scene* s = Shared();
    if (s == nullptr) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    // This draw takes no indices, so shared corners are repeated in the index buffer's order: six
    // vertices a quad, 60,000 in all. The list is built ahead of the loop and stays out of the
    // timing.
    std::vector<Vertex> list;
    for (uint32_t q = 0; q < kQuads; ++q)
        for (int i : {0, 1, 2, 2, 3, 0})
            list.push_back(s->quads[q * 4 + static_cast<uint32_t>(i)]);
    for (auto _ : state) {
        s->device->BeginScene();
        s->device->DrawPrimitiveUp(plat::GlPrimitive::TriangleList, kQuads * 2, list.data(), sizeof(Vertex));
        s->device->EndScene();
    }
}
BENCHMARK(BM_TenThousandQuadsFromMemory)->Unit(benchmark::kMicrosecond);

double ThreadSeconds() {
    // This clock stands still while the thread is blocked. Only the difference of two readings on
    // the same thread has a meaning.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr uint32_t kMeshDraws = 128;
constexpr uint32_t kMeshTriangles = 48;

void BM_ManySmallMeshDraws(benchmark::State& state) {
    Scene* s = Shared();
    if (s == nullptr) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    // Has to agree with fvf below: three floats of position, then the colour, 16 bytes.
    struct MeshVertex {
        float x, y, z;
        uint32_t argb;
    };
    // Every triangle has vertices of its own, as flat-shaded models do.
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // Lays the 48 triangles out in 6 rows of 8. Subtracting t lowers only the blue byte of the
    // colour, from 0x80 to 0x51 at t = 47, so nothing is borrowed from green.
    for (uint32_t t = 0; t < kMeshTriangles; ++t) {
        const float x = static_cast<float>(t % 8) * 0.1f - 0.4f;
        const float y = static_cast<float>(t / 8) * 0.1f - 0.3f;
        for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {0.08f, 0.0f}, {0.0f, 0.08f}}) {
            indices.push_back(static_cast<uint16_t>(vertices.size()));
            vertices.push_back({x + dx, y + dy, 0.5f, 0xFF808080u - t});
        }
    }
    const uint32_t fvf = plat::kGlFvfXyz | plat::kGlFvfDiffuse;
    std::shared_ptr<plat::GlBuffer> vb;
    std::shared_ptr<plat::GlBuffer> ib;
    s->device->CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(MeshVertex)),
                                  plat::kGlUsageWriteOnly, fvf, plat::GlPool::Default, &vb, vertices.data());
    s->device->CreateIndexBuffer(static_cast<uint32_t>(indices.size() * sizeof(uint16_t)),
                                 plat::kGlUsageWriteOnly, plat::GlIndexFormat::Index16, plat::GlPool::Default,
                                 &ib, indices.data());
    // The shared device's states before this benchmark's own, for ApplyState at the end. Without
    // them a later quad benchmark would draw with no texture or blending.
    const auto states = s->device->State();
    s->device->SetTexture(0, nullptr);
    s->device->SetRenderState(plat::GlRenderState::AlphaBlendEnable, 0);
    s->device->SetRenderState(plat::GlRenderState::ZEnable, 1);
    s->device->SetFvf(fvf);
    s->device->SetStreamSource(vb, 0, sizeof(MeshVertex));
    s->device->SetIndices(ib);
    double seconds = 0.0;
    for (auto _ : state) {
        const double before = ThreadSeconds();
        s->device->BeginScene();
        s->device->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0, 1.0f, 0);
        for (uint32_t d = 0; d < kMeshDraws; ++d) {
            plat::GlMatrix world = plat::GlIdentityMatrix();
            // Elements 12 and 13 move the mesh in x and y, giving 8 rows of 16. The last draw, d =
            // 127, lands at 0.35, 0.15.
            world[12] = static_cast<float>(d % 16) * 0.05f - 0.4f;
            world[13] = static_cast<float>(d / 16) * 0.05f - 0.2f;
            s->device->SetTransform(plat::GlTransform::World, world);
            s->device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, 0, 0,
                                            static_cast<uint32_t>(vertices.size()), 0, kMeshTriangles);
        }
        s->device->EndScene();
        seconds += ThreadSeconds() - before;
        // Waits for the frame to finish after the thread's time is taken, so the wait is not in
        // `seconds` and the next frame does not start behind a backlog.
        glFinish();
    }
    // Total thread time shared out over all draws, in microseconds: 1.28 ms for one frame of 128
    // draws gives 10. The frame's clear and its begin and end are spread over the draws as well.
    state.counters["thread_us_per_draw"] =
        seconds / static_cast<double>(state.iterations() * kMeshDraws) * 1e6;
    // vb and ib are released when the function returns, so the shared device is told to let go of
    // them first.
    s->device->SetStreamSource(nullptr, 0, 0);
    s->device->SetIndices(nullptr);
    s->device->ApplyState(states, plat::GlDeviceStateMask::All());
}
BENCHMARK(BM_ManySmallMeshDraws)->Unit(benchmark::kMicrosecond);

} // namespace
