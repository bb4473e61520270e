// The members of frame, mesh and material bodies: references among them are passed over, anything
// but an object is refused with the body named.
#include "Platform/XMeshReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::XMeshData;
using plat::XMeshReader;

const std::string kHead = "xof 0303txt 0032\nMaterial Red { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n";
// Three vertices and one face, without the closing brace, so that a test can add further members
// to the mesh body. It ends its line, which puts those members on the next one.
const std::string kTriangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";

bool Read(const std::string& text, XMeshData* out, std::string* error) {
    return XMeshReader::Read(text.data(), text.size(), out, error);
}

TEST(XMeshBodyTest, ReferencesInBodiesArePassedOver) {
    // The reference stands before TextureFilename, so the texture name is found only if reading
    // goes on after the reference is passed over.
    const std::string material = "MeshMaterialList { 1; 1; 0;; Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; "
                                 "{ Red } TextureFilename { \"t.png\"; } } }";
    const struct {
        const char* where;
        std::string text;
    } cases[] = {
        {"frame", kHead + "Frame { { Red } Mesh {" + kTriangle + "} { Red } }"},
        {"mesh", kHead + "Mesh {" + kTriangle + "{ Red } " + material + " { Red } }"},
        {"material", kHead + "Mesh {" + kTriangle + material + " }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        XMeshData d;
        std::string error;
        ASSERT_TRUE(Read(c.text, &d, &error)) << error;
        EXPECT_EQ(3u, d.positions.size());
        EXPECT_EQ(1u, d.attributes.size());
    }
    XMeshData d;
    std::string error;
    ASSERT_TRUE(Read(cases[2].text, &d, &error)) << error;
    // Red is defined at the top of the file but is not an entry of the mesh's material list, so
    // only the inline material counts.
    ASSERT_EQ(1u, d.materials.size());
    EXPECT_EQ("t.png", d.materials[0].textureFile);
}

TEST(XMeshBodyTest, NonObjectMembersAreRefusedWithTheirBodyAndLine) {
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {kHead + "Frame {\n 5;\n Mesh {" + kTriangle + "} }", "line 4: expected an object in a frame"},
        {kHead + "Mesh {" + kTriangle + " \"text\" }", "line 4: expected an object in a mesh"},
        {kHead + "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n 7; }\nMesh {" + kTriangle + "}",
         "line 4: expected an object in a material"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        XMeshData d;
        std::string error;
        EXPECT_FALSE(Read(c.text, &d, &error));
        // Searching for a part of the message leaves the reader free to put other text around it.
        EXPECT_NE(std::string::npos, error.find(c.expected)) << error;
    }
}

} // namespace
