/*
 * Tests for matrix storage and the operations built on it. MatrixPool hands out aligned blocks
 * through static calls, so its free list and chunk count are shared by the tests in a process, and
 * tests that take blocks directly give them back. The MatrixRef tests compare its in-place
 * shortcuts with untouched input or with full matrix products. The MatrixStack tests follow push,
 * pre-multiply and pop, then count pool blocks to show that a stack returns what it took.
 */
#include "Graphics/MatrixPool.h"
#include "Graphics/MatrixRef.h"
#include "Graphics/MatrixStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Fills the matrix row by row with 1.75, 2.5, 3.25 and so on up to 13.0. No two elements match, so
// a swapped row or column shows, and the steps are exact in float. The last column is not 0, 0, 0,
// 1, so the matrix is not affine.
plat::Matrix Sample() {
    plat::Matrix m;
    float v = 1.0f;
    for (auto& row : m.m)
        for (float& x : row)
            x = (v += 0.75f);
    return m;
}

// Compares bytes, so 0.0 and -0.0 count as different although a float comparison calls them equal.
bool BitEqual(const plat::Matrix& a, const plat::Matrix& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(MatrixPoolTest, FreedBlockIsHandedOutNextAndBlocksAreAligned) {
    plat::Matrix* a = MatrixPool::Alloc();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u);
    MatrixPool::Free(a);
    EXPECT_EQ(MatrixPool::Alloc(), a);
    MatrixPool::Free(a);
}

TEST(MatrixPoolTest, ExhaustingTheFreeListOpensOneMoreChunkInAddressOrder) {
    MatrixPool::Free(MatrixPool::Alloc()); // the pool exists
    std::vector<plat::Matrix*> taken;
    const size_t chunks = MatrixPool::ChunkCount();
    const size_t free = MatrixPool::FreeCount();
    // The count is read before the loop because FreeCount falls with each Alloc.
    for (size_t i = 0; i < free; ++i)
        taken.push_back(MatrixPool::Alloc());
    EXPECT_EQ(MatrixPool::ChunkCount(), chunks);
    plat::Matrix* first = MatrixPool::Alloc();
    plat::Matrix* second = MatrixPool::Alloc();
    EXPECT_EQ(MatrixPool::ChunkCount(), chunks + 1);
    EXPECT_EQ(second, first + 1);
    // The old free list was drained above, so only the new chunk's blocks remain, less the two
    // just taken.
    EXPECT_EQ(MatrixPool::FreeCount(), MatrixPool::kBlocksPerChunk - 2);
    taken.push_back(first);
    taken.push_back(second);
    for (plat::Matrix* p : taken)
        MatrixPool::Free(p);
}

TEST(MatrixRefTest, UnitFactorsLeaveTheMatrixBitIdentical) {
    MatrixRef m;
    m.Set(Sample());
    m.Scale(1.0f, 1.0f, 1.0f);
    m.PreScale(1.0f, 1.0f, 1.0f);
    m.Rotate({0.0f, 0.0f, 0.0f, 1.0f});
    // A quaternion and its negative give the same rotation, so w = -1 is also a unit factor.
    m.Rotate({0.0f, 0.0f, 0.0f, -1.0f});
    m.PreRotate({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(BitEqual(*m, Sample()));
    m.Rotate({0.0f, 0.0f, 0.0f, 0.0f}); // the zero quaternion's matrix is the identity
    EXPECT_TRUE(*m == Sample());
}

TEST(MatrixRefTest, ScaleTouchesOnlyTheScaledColumn) {
    MatrixRef m;
    m.Set(Sample());
    m.Scale(1.0f, 2.0f, 1.0f);
    const plat::Matrix s = Sample();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m->m[r][c], c == 1 ? s.m[r][c] * 2.0f : s.m[r][c]) << r << c;
}

TEST(MatrixRefTest, TranslateOfAnAffineMatrixMovesRowThreeOnly) {
    MatrixRef m;
    // A rotation's last column is 0, 0, 0, 1, so a translation applied after it reaches row 3
    // alone. Sample() has 4.0 at the end of row 0, so there row 0 would move too.
    m.Set(plat::mat_rotation_y(0.5f));
    const plat::Matrix before = *m;
    m.Translate({1.0f, -2.0f, 3.0f});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m->m[r][c], before.m[r][c]);
    EXPECT_EQ(m->m[3][0], before.m[3][0] + 1.0f);
    EXPECT_EQ(m->m[3][1], before.m[3][1] - 2.0f);
    EXPECT_EQ(m->m[3][2], before.m[3][2] + 3.0f);
}

TEST(MatrixRefTest, PreAndPostOperationsMatchFullProducts) {
    const plat::Matrix s = Sample();
    const plat::Quat q = plat::quat_rotation_axis({1.0f, 2.0f, 3.0f}, 0.7f);
    struct Case {
        const char* name;
        void (*apply)(MatrixRef&, const plat::Quat&);
        plat::Matrix expected;
    };
    // Pre operations put the new factor on the left of s, the others on the right. The lambdas
    // capture nothing, as a plain function pointer requires, so the quaternion comes in as an
    // argument.
    const Case cases[] = {
        {"PreTranslate", [](MatrixRef& m, const plat::Quat&) { m.PreTranslate(1.0f, 2.0f, 3.0f); },
         plat::mat_multiply(plat::mat_translation(1.0f, 2.0f, 3.0f), s)},
        {"PreScale", [](MatrixRef& m, const plat::Quat&) { m.PreScale(2.0f, 1.0f, -3.0f); },
         plat::mat_multiply(plat::mat_scaling(2.0f, 1.0f, -3.0f), s)},
        {"Rotate", [](MatrixRef& m, const plat::Quat& r) { m.Rotate(r); },
         plat::mat_multiply(s, plat::mat_rotation_quaternion(q))},
        {"PreRotate", [](MatrixRef& m, const plat::Quat& r) { m.PreRotate(r); },
         plat::mat_multiply(plat::mat_rotation_quaternion(q), s)},
    };
    for (const Case& c : cases) {
        MatrixRef m;
        m.Set(s);
        c.apply(m, q);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(m->m[r][k], c.expected.m[r][k], 1e-4f) << c.name << " " << r << k;
    }
}

TEST(MatrixRefTest, CopyTakesItsOwnBlock) {
    MatrixRef a;
    a.Set(Sample());
    MatrixRef b(a);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(BitEqual(*a, *b));
    b.SetIdentity();
    EXPECT_TRUE(BitEqual(*a, Sample()));
}

TEST(MatrixStackTest, PushPreMultiplyPopRestoresBitIdentical) {
    MatrixStack st;
    EXPECT_TRUE(*st == plat::mat_identity());
    st.Set(Sample());
    st.Push();
    st.PreMultiply(plat::mat_rotation_x(0.3f));
    st.Push();
    st.PreMultiply(plat::mat_translation(1.0f, 2.0f, 3.0f));
    // Depth counts saved matrices, not the current one: two pushes give 2.
    EXPECT_EQ(st.Depth(), 2u);
    st.Pop();
    // The first Pop discards the translation but keeps the rotation, which was applied before the
    // second Push.
    EXPECT_TRUE(*st == plat::mat_multiply(plat::mat_rotation_x(0.3f), Sample()));
    st.Pop();
    EXPECT_TRUE(BitEqual(*st, Sample()));
    EXPECT_EQ(st.Depth(), 0u);
    st.DropTop(); // empty: nothing happens
    EXPECT_EQ(st.Depth(), 0u);
}

TEST(MatrixStackTest, ClearReturnsEverySavedBlock) {
    MatrixPool::Refill(); // enough free blocks that counting opens no chunk
    const size_t freeBefore = MatrixPool::FreeCount();
    {
        MatrixStack st;
        for (int i = 0; i < 5; ++i)
            st.Push();
        // Five saved matrices and the current one take six blocks.
        EXPECT_EQ(MatrixPool::FreeCount(), freeBefore - 6);
        st.Clear();
        // Clear gives back the five saved blocks; the current matrix keeps its own until the stack
        // is destroyed at the end of the scope.
        EXPECT_EQ(MatrixPool::FreeCount(), freeBefore - 1);
    }
    EXPECT_EQ(MatrixPool::FreeCount(), freeBefore);
}

} // namespace
