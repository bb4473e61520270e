/*
 * Turns a triangle list into device buffers and draws them, leaving out the parts outside the
 * view. Build welds equal vertices, reorders faces for the vertex cache, renumbers vertices by
 * first use, then cuts each attribute range into chunks with a box and a vertex span. Draw tests
 * those boxes, joins neighbouring visible chunks into runs and issues one call for each run and
 * pass. Build also picks a few large flat faces, which Draw may announce to the device ahead of a
 * call. Draw fails until a Build has succeeded, and again after InvalidateDeviceObjects.
 */
#include "Graphics/MeshBuffer.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005u);
// A draw call costs the drawing thread about as much as some forty triangles do: runs much shorter
// would cost more in calls than they save in vertices.
constexpr uint32_t kChunkFaces = 64;
// Faces offered to keep a far fill off: at most this many a mesh, each at least this share of the
// largest side of the mesh's box. Smaller ones would cost more to tell than they keep off.
constexpr size_t kMaxCoverFaces = 4;
constexpr float kCoverShare = 1.0f / 16.0f;
// The corners a face order keeps at hand (about the last four faces'), and how many faces naming one
// corner it looks at.
constexpr size_t kCacheCorners = 12;
constexpr uint32_t kScanFaces = 32;

// Twice the area of a planar polygon along `normal` (unit), when it turns that way at every corner
// (convex); 0 if not.
float ConvexArea(const plat::Vec3* p, size_t n, const plat::Vec3& normal) {
    // The cross products of successive corners, taken along the normal, add up to twice the area
    // wherever the origin lies: a unit square gives 2.
    float area = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const plat::Vec3 turn = plat::vec3_cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]);
        // A straight corner counts as a failure too, as does a polygon that runs the other way
        // round.
        if (plat::vec3_dot(turn, normal) <= 0.0f)
            return 0.0f;
        area += plat::vec3_dot(plat::vec3_cross(p[i], p[(i + 1) % n]), normal);
    }
    return area;
}
} // namespace

// Merges vertices whose bytes are equal, so 0.0 and -0.0 stay apart. remap leads from an old index
// to its place in the returned list; a vertex that no triangle names keeps UINT32_MAX and is
// dropped. Triangle indices must be in range already, which Build checks first.
std::vector<MeshVertex> WeldVertices(const std::vector<MeshVertex>& vertices,
                                     const std::vector<MeshTriangle>& triangles, std::vector<uint32_t>& remap) {
    std::vector<MeshVertex> shared;
    remap.assign(vertices.size(), UINT32_MAX);
    // Open addressing over the shared list, at most half full.
    size_t slots = 16;
    // A power of two lets a mask stand in for the modulo, and the free half ensures that each
    // probe ends. 100 vertices get 256 slots.
    while (slots < 2 * vertices.size())
        slots *= 2;
    std::vector<uint32_t> table(slots, UINT32_MAX);
    const auto hash = [](const MeshVertex& v) {
        uint32_t words[sizeof(MeshVertex) / 4];
        std::memcpy(words, &v, sizeof words);
        uint64_t h = 0;
        for (uint32_t w : words)
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        // A product's low bits depend only on the low bits of its factors, and the mask keeps only
        // low bits, so the high half is folded in.
        return static_cast<size_t>(h ^ (h >> 32));
    };
    for (const MeshTriangle& t : triangles) {
        for (int corner : {t.a, t.b, t.c}) {
            const auto c = static_cast<size_t>(corner);
            if (remap[c] != UINT32_MAX)
                continue;
            const MeshVertex& v = vertices[c];
            size_t slot = hash(v) & (slots - 1);
            // Walks on past other vertices until it meets an equal one or an empty slot, which
            // means the vertex is new.
            while (table[slot] != UINT32_MAX && std::memcmp(&shared[table[slot]], &v, sizeof v) != 0)
                slot = (slot + 1) & (slots - 1);
            if (table[slot] == UINT32_MAX) {
                table[slot] = static_cast<uint32_t>(shared.size());
                shared.push_back(v);
            }
            remap[c] = table[slot];
        }
    }
    return shared;
}

// Returns the face indices in drawing order. Each run keeps its place and its set of faces; inside
// a run marked for reordering, every step takes the face that shares most corners with those just
// placed. Ties go to the lower index, so the result is the same each time.
std::vector<uint32_t> CacheFaceOrder(const std::vector<uint32_t>& corners, uint32_t vertexCount,
                                     const std::vector<FaceRun>& runs) {
    const auto faces = static_cast<uint32_t>(corners.size() / 3);
    // The faces naming each corner, in ascending order.
    std::vector<uint32_t> first(static_cast<size_t>(vertexCount) + 1, 0);
    // Counts go one place up, so that the running sum turns them into start offsets. Faces (0,1,2)
    // and (2,1,3) give first = 0,1,3,5,6, and corner 1 finds its faces 0 and 1 at places 1 and 2.
    for (size_t i = 0; i < 3 * static_cast<size_t>(faces); ++i)
        ++first[corners[i] + 1];
    for (uint32_t v = 0; v < vertexCount; ++v)
        first[v + 1] += first[v];
    std::vector<uint32_t> facesOf(3 * static_cast<size_t>(faces));
    // Serves first as the write position of each corner's list.
    std::vector<uint32_t> unplaced(first.begin(), first.end() - 1);
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t k = 0; k < 3; ++k)
            facesOf[unplaced[corners[3 * f + k]]++] = f;
    // From here on it marks where each corner's list may still hold an unplaced face.
    unplaced.assign(first.begin(), first.end() - 1);

    std::vector<uint32_t> order;
    order.reserve(faces);
    std::vector<bool> placed(faces, false);
    uint32_t begin = 0;
    for (const FaceRun& run : runs) {
        // Keeps the run inside the face list and never before the previous end; a run that ends
        // too early becomes empty.
        const uint32_t end = std::clamp(run.end, begin, faces);
        if (!run.reorder) {
            for (uint32_t f = begin; f < end; ++f) {
                placed[f] = true;
                order.push_back(f);
            }
            begin = end;
            continue;
        }
        // The corners of the last few faces placed, the latest first.
        uint32_t recent[kCacheCorners];
        size_t recentCount = 0;
        const auto isRecent = [&](uint32_t v) {
            return std::find(recent, recent + recentCount, v) != recent + recentCount;
        };
        // Only moves forward, so the searches for a fresh start cost one pass over the run in
        // total.
        uint32_t next = begin;
        for (uint32_t n = begin; n < end; ++n) {
            uint32_t best = UINT32_MAX;
            int bestScore = 0;
            for (size_t r = 0; r < recentCount; ++r) {
                const uint32_t v = recent[r];
                // A placed face stays placed, so the mark can skip it for good.
                while (unplaced[v] < first[v + 1] && placed[facesOf[unplaced[v]]])
                    ++unplaced[v];
                // A corner that many faces name is looked at in part: the order stays linear in time.
                const uint32_t last = std::min(first[v + 1], unplaced[v] + kScanFaces);
                for (uint32_t i = unplaced[v]; i < last; ++i) {
                    const uint32_t f = facesOf[i];
                    // A corner can be shared with another run, whose faces must not be drawn with
                    // this run's material.
                    if (placed[f] || f < begin || f >= end)
                        continue;
                    const int score = (isRecent(corners[3 * f]) ? 1 : 0) +
                                      (isRecent(corners[3 * f + 1]) ? 1 : 0) +
                                      (isRecent(corners[3 * f + 2]) ? 1 : 0);
                    // A candidate was reached through a recent corner and so scores at least 1,
                    // which means the first one found always replaces the empty choice.
                    if (score > bestScore || (score == bestScore && f < best)) {
                        best = f;
                        bestScore = score;
                    }
                }
            }
            if (best == UINT32_MAX) {
                // Nothing recent leads to a free face, so take the lowest one left. At step n only
                // n - begin faces of the run are placed, so the search stops before end.
                while (placed[next])
                    ++next;
                best = next;
            }
            placed[best] = true;
            order.push_back(best);
            // Going from the last corner to the first leaves the face's first corner at the front.
            for (int k = 2; k >= 0; --k) {
                const uint32_t v = corners[3 * best + static_cast<uint32_t>(k)];
                uint32_t* at = std::find(recent, recent + recentCount, v);
                // A corner not in the list takes a new place at the end or, when the list is full,
                // the place of the oldest one.
                if (at == recent + recentCount)
                    at = recentCount < kCacheCorners ? recent + recentCount++ : recent + kCacheCorners - 1;
                // Shifts the entries before that place up by one: 5,6,7 with corner 7 becomes
                // 7,5,6.
                std::copy_backward(recent, at, at + 1);
                recent[0] = v;
            }
        }
        begin = end;
    }
    for (uint32_t f = begin; f < faces; ++f)
        order.push_back(f);
    return order;
}

// Tells whether all eight corners lie beyond the same clip plane, with depth running from 0 to w.
// A box that is outside only by several planes together counts as visible, which costs a draw but
// loses nothing.
bool BoxOutsideView(const plat::Vec3& low, const plat::Vec3& high, const plat::Matrix& m) {
    unsigned outside = 0x3F;
    for (int corner = 0; corner < 8 && outside != 0; ++corner) {
        const plat::Vec4 c =
            plat::vec4_transform({(corner & 1) != 0 ? high.x : low.x, (corner & 2) != 0 ? high.y : low.y,
                                  (corner & 4) != 0 ? high.z : low.z, 1.0f},
                                 m);
        // The slack grows with the size of the coordinates, so rounding does not drop a box that
        // touches a plane. For x = -11, w = 10 and y = z = 0 it is about 0.002, and the corner
        // still counts as outside.
        const float margin =
            1e-4f * (std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + std::fabs(c.w)) + 1e-6f;
        unsigned bits = 0;
        bits |= c.x < -c.w - margin ? 0x01u : 0u;
        bits |= c.x > c.w + margin ? 0x02u : 0u;
        bits |= c.y < -c.w - margin ? 0x04u : 0u;
        bits |= c.y > c.w + margin ? 0x08u : 0u;
        bits |= c.z < -margin ? 0x10u : 0u;
        bits |= c.z > c.w + margin ? 0x20u : 0u;
        // A plane's bit survives only if each corner so far was beyond it; once none is left, the
        // loop ends early.
        outside &= bits;
    }
    return outside != 0;
}

// Sets the effect up for one material and returns whether all that it draws has full alpha. Draw
// needs that answer for its cover faces and clears the two material flags at the end.
bool ApplyMeshMaterial(Effect* fx, const MeshBufferMaterial& m, bool factorOpaque) {
    fx->SetInt("xelCullMode", m.twoSided ? 1 : 3);
    const TextureRef& texture = m.texture.IsEmpty() ? gGraphicsDevice.GetNullImageTexture() : m.texture;
    fx->SetTexture("xelTexture", texture.texture);
    // An alpha-only texture still supplies alpha, but the colour must not come from it.
    const bool colorFromTexture = !m.texture.IsEmpty() && !m.texture.IsAlphaOnly();
    fx->SetInt("xelTextureColorOp", colorFromTexture ? 4 : 3);
    // An unbound texture samples alpha 1 as well.
    const bool textureOpaque = texture.IsEmpty() || texture.texture->IsOpaque();
    const bool opaque = factorOpaque && m.opaqueVertices && textureOpaque;
    fx->SetOpaqueMaterial(opaque);
    // Vertex and factor alpha play no part here, so a plain material may still be translucent.
    fx->SetPlainMaterial(!colorFromTexture && textureOpaque);
    return opaque;
}

// Replaces the whole content. The old buffers go first and the new ones are stored last, so after
// a failed check the device buffers are empty and Draw refuses to run.
HRESULT MeshBuffer::Build(const std::vector<MeshVertex>& vertices, const std::vector<MeshTriangle>& triangles,
                          const std::vector<MeshMaterial>& materials) {
    InvalidateDeviceObjects();
    materials_.clear();
    table_.clear();
    chunks_.clear();
    chunkStart_.clear();
    vertexCount_ = 0;
    std::unique_ptr<plat::GlMesh> master;
    CComResult hr;
    try {
        // Indices name vertices of this mesh; anything else is refused, not drawn.
        for (const MeshTriangle& t : triangles)
            for (int v : {t.a, t.b, t.c})
                if (v < 0 || static_cast<size_t>(v) >= vertices.size())
                    hr.Check(kEFail);
        std::vector<uint32_t> remap;
        std::vector<MeshVertex> welded = WeldVertices(vertices, triangles, remap);
        // Material runs, each one attribute id.
        std::vector<FaceRun> runs;
        std::vector<uint32_t> corners(3 * triangles.size());
        for (size_t i = 0; i < triangles.size(); ++i) {
            const MeshTriangle& t = triangles[i];
            if (t.material < 0 || static_cast<size_t>(t.material) >= materials.size())
                hr.Check(kEFail);
            // A new run starts at each change of material, not for each material: triangles with
            // materials 0,0,1,0 get ids 0,0,1,2. This keeps the given order of the runs.
            if (i == 0 || t.material != triangles[i - 1].material) {
                const MeshMaterial& m = materials[static_cast<size_t>(t.material)];
                MeshBufferMaterial bm;
                if (m.slot > 0)
                    bm.texture = gGraphicsDevice.GetTexture(m.slot);
                bm.twoSided = m.twoSided;
                bm.opaqueVertices = true;
                materials_.push_back(bm);
                runs.push_back(FaceRun{0, false});
            }
            // One corner with alpha below 255 makes the whole run count as not opaque.
            for (int v : {t.a, t.b, t.c})
                if (vertices[static_cast<size_t>(v)].argb >> 24 != 0xFF)
                    materials_.back().opaqueVertices = false;
            corners[3 * i] = remap[static_cast<size_t>(t.a)];
            corners[3 * i + 1] = remap[static_cast<size_t>(t.b)];
            corners[3 * i + 2] = remap[static_cast<size_t>(t.c)];
            // The end is exclusive and moves with each triangle: materials 0,0,1,1,1 give ends 2
            // and 5.
            runs.back().end = static_cast<uint32_t>(i + 1);
        }
        std::vector<uint32_t>().swap(remap);
        // Faces are put in an order for the driver's vertex cache, as the mesh optimisation does.
        // Faces that blend over each other, or are seen from both sides, keep theirs: there the order
        // shows. Elsewhere it decides only which of two faces at equal depth shows.
        for (size_t r = 0; r < runs.size(); ++r)
            runs[r].reorder = !materials_[r].twoSided && materials_[r].opaqueVertices;
        const std::vector<uint32_t> order =
            CacheFaceOrder(corners, static_cast<uint32_t>(welded.size()), runs);
        // The vertices again in the order the faces now first name them, so each run's span stays short.
        std::vector<uint32_t> renumber(welded.size(), UINT32_MAX);
        std::vector<MeshVertex> shared;
        shared.reserve(welded.size());
        for (uint32_t f : order)
            for (uint32_t k = 0; k < 3; ++k) {
                // Corners (7,3,9) and (9,3,4) become (0,1,2) and (2,1,3).
                uint32_t& n = renumber[corners[3 * f + k]];
                if (n == UINT32_MAX) {
                    n = static_cast<uint32_t>(shared.size());
                    shared.push_back(welded[corners[3 * f + k]]);
                }
            }
        // A large mesh's copies add up while a stage loads: each goes as soon as it has served.
        std::vector<MeshVertex>().swap(welded);
        hr.Check(plat::GlMesh::Create(static_cast<uint32_t>(triangles.size()),
                                      static_cast<uint32_t>(shared.size()), MeshNode::kVertexFormat,
                                      sizeof(MeshVertex), &master, shared.data()));
        void* idx = master->LockIndexBuffer();
        uint32_t* attr = master->LockAttributeBuffer();
        // The buffer's elements have the width the mesh chose, so each index must be written in
        // that width.
        const bool wide = master->GetIndexFormat() == plat::GlIndexFormat::Index32;
        uint32_t id = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            // Works because the face order leaves each run's faces within its own bounds, so the
            // id only ever goes up.
            while (order[i] >= runs[id].end)
                ++id;
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t v = renumber[corners[3 * order[i] + k]];
                if (wide) {
                    static_cast<uint32_t*>(idx)[3 * i + k] = v;
                } else {
                    static_cast<uint16_t*>(idx)[3 * i + k] = static_cast<uint16_t>(v);
                }
            }
            attr[i] = id;
        }
        master->SortByAttribute();
        table_ = master->GetAttributeTable();
        for (const plat::GlAttributeRange& r : table_) {
            // One entry for each range and a closing one after the loop, so range i owns the
            // chunks from chunkStart_[i] up to chunkStart_[i + 1].
            chunkStart_.push_back(chunks_.size());
            for (uint32_t f = 0; f < r.faceCount; f += kChunkFaces) {
                Chunk chunk;
                chunk.faceStart = r.faceStart + f;
                // The last chunk takes what is left: 150 faces make chunks of 64, 64 and 22.
                chunk.faceCount = std::min(kChunkFaces, r.faceCount - f);
                for (uint32_t i = 3 * chunk.faceStart; i < 3 * (chunk.faceStart + chunk.faceCount); ++i) {
                    // Read back from the mesh, since faceStart counts in its order after the sort.
                    const uint32_t index = master->GetIndex(i);
                    const MeshVertex& v = shared[index];
                    const plat::Vec3 p{v.x, v.y, v.z};
                    // The first corner seeds the vertex span and the box; the others only widen
                    // them.
                    const bool first = i == 3 * chunk.faceStart;
                    chunk.firstVertex = first ? index : std::min(chunk.firstVertex, index);
                    chunk.lastVertex = first ? index : std::max(chunk.lastVertex, index);
                    chunk.low = first ? p
                                      : plat::Vec3{std::min(chunk.low.x, p.x), std::min(chunk.low.y, p.y),
                                                   std::min(chunk.low.z, p.z)};
                    chunk.high = first ? p
                                       : plat::Vec3{std::max(chunk.high.x, p.x), std::max(chunk.high.y, p.y),
                                                    std::max(chunk.high.z, p.z)};
                }
                chunks_.push_back(chunk);
            }
        }
        chunkStart_.push_back(chunks_.size());
        // Needs the finished chunks, because faces are paired only within one chunk.
        FindCoverFaces(shared, *master);
        plat::GlDevice* device = gGraphicsDevice.GetDevice();
        if (device == nullptr)
            hr.Check(kEFail);
        std::shared_ptr<plat::GlBuffer> vb, ib;
        hr.Check(plat::GlFailed(master->CloneToDevice(device, &vb, &ib)) ? kEFail : 0);
        // Stored only once the clone has succeeded, so the members do not end up with one buffer
        // of two.
        deviceVertices_ = std::move(vb);
        deviceIndices_ = std::move(ib);
        vertexCount_ = master->GetVertexCount();
        indexFormat_ = master->GetIndexFormat();
        return 0;
    } catch (const CComResult&) {
        InvalidateDeviceObjects();
        return kEFail;
    }
}

// Picks the largest flat triangles and convex quads as cover faces. A quad is joined from two
// triangles of one chunk, since chunks are what Draw keeps or leaves out as a whole.
void MeshBuffer::FindCoverFaces(const std::vector<MeshVertex>& vertices, const plat::GlMesh& mesh) {
    coverFaces_.clear();
    if (vertices.empty())
        return;
    plat::Vec3 low{vertices[0].x, vertices[0].y, vertices[0].z};
    plat::Vec3 high = low;
    for (const MeshVertex& v : vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    const plat::Vec3 size = high - low;
    // A box of 8 by 4 by 1 has sides of 32, 4 and 8, so a face needs an area of at least 2.
    const float least = kCoverShare * std::max({size.x * size.y, size.y * size.z, size.z * size.x});
    // A box without extent in two directions has no side with an area; the negated test turns away
    // NaN as well.
    if (!(least > 0.0f))
        return;
    const auto corner = [&](uint32_t face, uint32_t k) {
        const MeshVertex& v = vertices[mesh.GetIndex(3 * face + k)];
        return plat::Vec3{v.x, v.y, v.z};
    };
    std::vector<std::pair<float, CoverFace>> found;
    std::vector<bool> used;
    for (const Chunk& chunk : chunks_) {
        const uint32_t end = chunk.faceStart + chunk.faceCount;
        // Marks faces already taken as the second half of a quad, counted from the chunk's start.
        used.assign(chunk.faceCount, false);
        for (uint32_t f = chunk.faceStart; f < end; ++f) {
            if (used[f - chunk.faceStart])
                continue;
            CoverFace face;
            face.first = face.last = f;
            face.count = 3;
            for (uint32_t k = 0; k < 3; ++k)
                face.corners[k] = corner(f, k);
            const plat::Vec3 cross =
                plat::vec3_cross(face.corners[1] - face.corners[0], face.corners[2] - face.corners[0]);
            // The length of the cross product is twice the triangle's area. It also serves as the
            // divisor for the normal, which the test below keeps above zero.
            const float twice = std::sqrt(plat::vec3_dot(cross, cross));
            // The larger half of a quad is at least half of it.
            if (!(twice >= least))
                continue;
            const plat::Vec3 normal{cross.x / twice, cross.y / twice, cross.z / twice};
            float area = 0.5f * twice;
            // Another face of the run may make a quad with this one: the same edge the other way
            // round, its third corner in the same plane, and the four corners turning the same way.
            for (uint32_t g = chunk.faceStart; g < end && face.count == 3; ++g) {
                if (g == f || used[g - chunk.faceStart])
                    continue;
                for (uint32_t e = 0; e < 3 && face.count == 3; ++e) {
                    const plat::Vec3 a = face.corners[e];
                    const plat::Vec3 b = face.corners[(e + 1) % 3];
                    for (uint32_t k = 0; k < 3; ++k) {
                        const plat::Vec3 c = corner(g, k);
                        const plat::Vec3 d = corner(g, (k + 1) % 3);
                        // Positions are compared by their bytes, so triangles pair up even where
                        // their vertices differ in other fields and were not welded.
                        if (std::memcmp(&c, &b, sizeof c) != 0 || std::memcmp(&d, &a, sizeof d) != 0)
                            continue;
                        const plat::Vec3 r = corner(g, (k + 2) % 3);
                        // The other triangle's free corner goes between a and b. For (0,0), (1,0),
                        // (0,1) and a free corner (1,1), the quad is (1,0), (1,1), (0,1), (0,0),
                        // and the area grows from 0.5 to 1.
                        const plat::Vec3 quad[4] = {a, r, b, face.corners[(e + 2) % 3]};
                        const float off = std::fabs(plat::vec3_dot(r - a, normal));
                        const float quadArea = 0.5f * ConvexArea(quad, 4, normal);
                        // The root of the area is a length, so the allowed distance from the plane
                        // scales with the face. A quad that is not convex has area 0 and fails the
                        // second test.
                        if (off <= 1e-4f * std::sqrt(twice) && quadArea > area) {
                            std::copy(quad, quad + 4, face.corners);
                            face.count = 4;
                            // Both triangles must be drawn for the quad to count, so the lowest
                            // and highest face are kept for CoverFacesOf.
                            face.first = std::min(f, g);
                            face.last = std::max(f, g);
                            used[g - chunk.faceStart] = true;
                            area = quadArea;
                        }
                        break;
                    }
                }
            }
            // The earlier test let in triangles of half the needed area. With a least area of 2,
            // one of 1.5 passes there but is kept only if a partner made it large enough.
            if (area >= least)
                found.emplace_back(area, face);
        }
    }
    // The stable sort leaves faces of equal area in the order they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    found.resize(std::min(found.size(), kMaxCoverFaces));
    for (const auto& [area, face] : found)
        coverFaces_.push_back(face);
    std::sort(coverFaces_.begin(), coverFaces_.end(),
              [](const CoverFace& a, const CoverFace& b) { return a.first < b.first; });
}

// Passes the device the cover faces that lie wholly within the faces about to be drawn, with their
// corners taken through view into clip space. It must run right before the draw it belongs to.
void MeshBuffer::CoverFacesOf(plat::GlDevice* device, const plat::Matrix& view, uint32_t faceStart,
                              uint32_t faceCount) const {
    for (const CoverFace& face : coverFaces_) {
        // A run of 64 faces from face 64 ends at 127; a quad of faces 127 and 128 is left out, as
        // half of it would not be drawn.
        if (face.first < faceStart || face.last >= faceStart + faceCount)
            continue;
        plat::Vec4 clip[4];
        for (uint32_t k = 0; k < face.count; ++k)
            clip[k] = plat::vec3_transform(face.corners[k], view);
        device->CoverNextDraw(clip, face.count);
    }
}

// Gives up only the device buffers. The tables and materials stay, but Draw fails until the next
// Build.
HRESULT MeshBuffer::InvalidateDeviceObjects() {
    deviceVertices_.reset();
    deviceIndices_.reset();
    return 0;
}

// Draws each attribute range with its own material. With a view matrix, which must lead from mesh
// to clip space, chunks outside the view are left out; without one, each range is drawn whole and
// no cover faces are used.
HRESULT MeshBuffer::Draw(RenderPassSettings& ctx, const plat::Matrix* view) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    Effect* fx = ctx.effect.Get();
    if (!deviceVertices_ || device == nullptr || fx == nullptr) {
        log_debug("%s", Txt(txt::LogMeshBufferNotBuilt));
        return kEFail;
    }
    device->SetFvf(MeshNode::kVertexFormat);
    device->SetStreamSource(deviceVertices_, 0, sizeof(MeshVertex));
    device->SetIndices(deviceIndices_);
    const bool factorOpaque = ctx.colorFactor.a >= 1.0f;
    for (size_t i = 0; i < table_.size(); ++i) {
        const plat::GlAttributeRange& r = table_[i];
        runs_.clear();
        if (view == nullptr || i + 1 >= chunkStart_.size()) {
            // The last vertex is inclusive, hence the 1 taken off here and added again in the draw
            // call.
            runs_.push_back({r.faceStart, r.faceCount, r.vertexStart, r.vertexStart + r.vertexCount - 1});
        } else {
            for (size_t c = chunkStart_[i]; c < chunkStart_[i + 1]; ++c) {
                const Chunk& chunk = chunks_[c];
                if (BoxOutsideView(chunk.low, chunk.high, *view))
                    continue;
                // Joins chunks that follow each other: with faces 0 to 127 visible, 128 to 191
                // hidden and 192 to 255 visible, two runs remain, of 128 and 64 faces.
                if (!runs_.empty() && runs_.back().faceStart + runs_.back().faceCount == chunk.faceStart) {
                    Run& run = runs_.back();
                    run.faceCount += chunk.faceCount;
                    run.firstVertex = std::min(run.firstVertex, chunk.firstVertex);
                    run.lastVertex = std::max(run.lastVertex, chunk.lastVertex);
                } else {
                    runs_.push_back({chunk.faceStart, chunk.faceCount, chunk.firstVertex, chunk.lastVertex});
                }
            }
            // Nothing of this range is visible, so its material is not set and no pass is begun.
            if (runs_.empty())
                continue;
        }
        // attribId is the run number given in Build, which is also the index into materials_.
        const bool opaque = ApplyMeshMaterial(fx, materials_[r.attribId], factorOpaque);
        for (int p = 0; p < ctx.passCount; ++p) {
            fx->BeginPass(static_cast<unsigned>(p));
            // Only where every pixel drawn takes alpha 1 does a depth that rounds to the far end
            // keep the fill's colour off as well.
            const bool cover = view != nullptr && opaque && !coverFaces_.empty() &&
                               device->HasDeferredFill() && !fx->PassMayDiscard();
            for (const Run& run : runs_) {
                // Announced again for each run in each pass, since a cover applies to the next
                // draw.
                if (cover)
                    CoverFacesOf(device, *view, run.faceStart, run.faceCount);
                device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, 0, run.firstVertex,
                                             run.lastVertex - run.firstVertex + 1, run.faceStart * 3,
                                             run.faceCount);
            }
            fx->EndPass();
        }
    }
    // The flags belong to the last material drawn; clearing them keeps the next user of this
    // effect from taking them over.
    fx->SetOpaqueMaterial(false);
    fx->SetPlainMaterial(false);
    device->SetStreamSource(nullptr, 0, 0);
    device->SetIndices(nullptr);
    return 0;
}
