/*
 * Writes a small archive holding a version member, a good mesh and a truncated one, then reads
 * meshes back through the global archive set by path.
 */
#include "Graphics/XMeshFile.h"
#include "Data/ArchiveVersions.h"
#include "Data/PackArchiveSet.h"
#include "Support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The archive set is global, so it is reset on both sides of a test to keep one test's archives
// out of the next.
class XMeshFileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetArchiveSet(gPackArchiveSet); }
    void TearDown() override { ResetArchiveSet(gPackArchiveSet); }
    ArchiveTestDir dir_;
};

TEST_F(XMeshFileTest, ReadsMeshesThroughTheArchives) {
    char version[16];
    std::snprintf(version, sizeof(version), "00.%04d", kArchiveVersionMinor[0]);
    const std::string quad = "xof 0303txt 0032\n"
                             "Mesh { 4; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;; 1; 4;0,1,2,3;; }\n";
    const std::vector<std::pair<std::string, std::string>> members = {
        {"PL", version}, {"mesh\\quad.x", quad}, {"mesh\\broken.x", "xof 0303txt 0032\nMesh { 4; }"}};
    std::vector<ArchiveEntry> entries;
    uint32_t id = 1;
    for (const auto& [name, bytes] : members)
        entries.push_back({id++, static_cast<uint32_t>(bytes.size()), name});
    ArchiveWriter w;
    w.Directory(0, {0x12, 0x34}, entries);
    // Numbering restarts at 1 so that each member's bytes carry the id its directory entry was
    // given above.
    id = 1;
    for (const auto& [name, bytes] : members)
        w.Member(id++, {0x12, 0x34}, bytes);
    ASSERT_TRUE(w.Save("data00.qmb"));
    ASSERT_TRUE(gPackArchiveSet.Init(1));

    plat::XMeshData d;
    std::string error;
    ASSERT_TRUE(XMeshFile::Read("data\\mesh\\quad.x", &d, &error)) << error;
    // The single four-sided face is split into two triangles, with one attribute each.
    EXPECT_EQ(d.attributes.size(), 2u);
    EXPECT_EQ(d.positions.size(), 4u);

    const char* failing[] = {"data\\mesh\\absent.x", "data\\mesh\\broken.x", nullptr};
    for (const char* path : failing) {
        error.clear();
        EXPECT_FALSE(XMeshFile::Read(path, &d, &error)) << (path ? path : "null");
        EXPECT_FALSE(error.empty()) << (path ? path : "null");
    }
    // The failed reads must leave the mesh from the earlier successful read in place.
    EXPECT_EQ(d.positions.size(), 4u);
}

} // namespace
