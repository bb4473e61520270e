/*
 * Checks how vertex format flags turn into byte layouts, and that cloning a mesh into another
 * format carries over the parts both formats share. The clone test builds a sphere, splits it into
 * two attribute groups and compares its vertices, indices and group table with the clone's. The
 * last test covers the device's own stride function, which also takes pre-transformed formats that
 * the mesh layout refuses.
 */
#include "Platform/GlMeshFormat.h"
#include "Platform/GlMeshShapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace plat;

namespace {

TEST(GlMeshFormatTest, LayoutsPlacePartsInOrder) {
    // Offsets are in bytes and -1 marks an absent part. Parts follow one another: position 0,
    // normal 12, diffuse 24, texture coordinates 28, which with their 8 bytes make a stride of 36.
    struct Case {
        uint32_t fvf;
        bool ok;
        uint32_t stride;
        int normal, diffuse, tex;
    };
    const Case cases[] = {
        {plat::kGlFvfXyzNormal, true, 24, 12, -1, -1},
        {plat::kGlFvfXyzTex1, true, 20, -1, -1, 12},
        {plat::kGlFvfXyzNormalTex1, true, 32, 12, -1, 24},
        {plat::kGlFvfXyzNormalDiffuseTex1, true, 36, 12, 24, 28},
        {plat::kGlFvfXyzDiffuseTex1, true, 24, -1, 12, 16},
        {plat::kGlFvfXyzRhwDiffuse, false, 0, 0, 0, 0}, // pre-transformed: not a mesh layout
        {plat::kGlFvfNormal, false, 0, 0, 0, 0},        // no position
        {plat::kGlFvfXyz | 0x200, false, 0, 0, 0, 0},   // a second texture set
    };
    for (const Case& c : cases) {
        plat::GlVertexLayout l;
        ASSERT_EQ(plat::GlMeshVertexLayout(c.fvf, &l), c.ok) << std::hex << c.fvf;
        // For a refused format only the return value counts; the zeros in those rows are not
        // compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(l.stride, c.stride) << std::hex << c.fvf;
        EXPECT_EQ(l.normal, c.normal) << std::hex << c.fvf;
        EXPECT_EQ(l.diffuse, c.diffuse) << std::hex << c.fvf;
        EXPECT_EQ(l.texCoord, c.tex) << std::hex << c.fvf;
    }
}

TEST(GlMeshFormatTest, CloneKeepsSharedPartsAndFillsNewOnes) {
    std::unique_ptr<plat::GlMesh> sphere, clone, back;
    ASSERT_EQ(plat::GlCreateSphere(1.0f, 8, 4, &sphere), plat::kGlOk);
    sphere->LockAttributeBuffer()[0] = 1; // one face in its own group
    // Sorting has to come before the clone, since it groups the faces and gives the table its
    // second entry, which is compared below.
    sphere->SortByAttribute();
    ASSERT_EQ(plat::GlCloneMeshFvf(sphere.get(), plat::kGlFvfXyzNormalDiffuseTex1, &clone), plat::kGlOk);
    ASSERT_EQ(clone->GetStride(), 36u);
    ASSERT_EQ(clone->GetVertexCount(), sphere->GetVertexCount());
    const auto* s = static_cast<const plat::GlShapeVertex*>(sphere->LockVertexBuffer());
    const auto* d = static_cast<const uint8_t*>(clone->LockVertexBuffer());
    for (uint32_t i = 0; i < sphere->GetVertexCount(); ++i) {
        float pn[6], uv[2];
        uint32_t argb;
        // Reads the 36-byte vertices by offset: position and normal in the first 24 bytes, then
        // the colour, then two texture floats.
        std::memcpy(pn, d + 36 * i, 24);
        std::memcpy(&argb, d + 36 * i + 24, 4);
        std::memcpy(uv, d + 36 * i + 28, 8);
        EXPECT_EQ(std::memcmp(pn, &s[i], 24), 0) << i;
        // Parts the source lacks get defaults: opaque white for the colour, zero for the texture
        // coordinates.
        EXPECT_EQ(argb, 0xFFFFFFFFu) << i;
        EXPECT_EQ(uv[0], 0.0f);
        EXPECT_EQ(uv[1], 0.0f);
    }
    for (uint32_t k = 0; k < 3 * sphere->GetFaceCount(); ++k)
        ASSERT_EQ(clone->GetIndex(k), sphere->GetIndex(k)) << k;
    ASSERT_EQ(clone->GetAttributeTable().size(), 2u);
    EXPECT_EQ(clone->GetAttributeTable()[1].attribId, 1u);
    EXPECT_EQ(clone->GetAttributeTable()[1].faceStart, sphere->GetAttributeTable()[1].faceStart);

    // Dropping the normal and back: positions survive, normals come back zero.
    ASSERT_EQ(plat::GlCloneMeshFvf(clone.get(), plat::kGlFvfXyzTex1, &back), plat::kGlOk);
    // Here back is both source and destination, so the clone has to finish reading the old mesh
    // before the pointer is replaced.
    ASSERT_EQ(plat::GlCloneMeshFvf(back.get(), plat::kGlFvfXyzNormal, &back), plat::kGlOk);
    const auto* b = static_cast<const plat::GlShapeVertex*>(back->LockVertexBuffer());
    EXPECT_EQ(b[3].x, s[3].x);
    EXPECT_EQ(b[3].z, s[3].z);
    EXPECT_EQ(b[3].nx, 0.0f);

    // An unsupported target format and a null source are both reported as an invalid call.
    EXPECT_EQ(plat::GlCloneMeshFvf(sphere.get(), plat::kGlFvfXyzRhwDiffuse, &back), plat::kGlInvalidCall);
    EXPECT_EQ(plat::GlCloneMeshFvf(nullptr, plat::kGlFvfXyzNormal, &back), plat::kGlInvalidCall);
}

} // namespace

// The device draws every layout a mesh can be cloned into, and still refuses unknown bits.
TEST(GlMeshFormatTest, DeviceStridesCoverMeshLayouts) {
    // A stride of 0 means refused. The pre-transformed position takes 16 bytes instead of 12,
    // hence 16 + 4 = 20 with a colour and 28 with texture coordinates added.
    const struct {
        uint32_t fvf;
        uint32_t stride;
    } cases[] = {
        {kGlFvfXyzRhwDiffuse, 20},        {kGlFvfXyzRhwDiffuseTex1, 28}, {kGlFvfXyzDiffuseTex1, 24},
        {kGlFvfXyzNormalDiffuseTex1, 36}, {kGlFvfXyzNormal, 24},         {kGlFvfXyzTex1, 20},
        {kGlFvfXyzNormalTex1, 32},        {kGlFvfXyz | 0x200u, 0},       {kGlFvfNormal, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlFvfStride(c.fvf), c.stride) << std::hex << c.fvf;
}
