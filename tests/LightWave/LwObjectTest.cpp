/*
 * Checks the object database itself: its error code, freeing and cloning, layers with their
 * parents and polygon kinds, and the lists of surfaces and clips. Layer calls work on a current
 * layer, which creating a layer sets, so the order of calls matters. Surfaces are found by name
 * and clips by a number that differs from their position.
 */
#include "LightWave/LwObject.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwo2.h"

#include <gtest/gtest.h>

namespace {

TEST(LwObject, ErrorTextReadsAndClearsTheCode) {
    LwObjectDatabase* o = lw_object_create(0);
    ASSERT_NE(o, nullptr);
    o->error = kLwErrFormat;
    EXPECT_STREQ(lw_error_text(o), "bad file format");
    // The first read reset the code, so a caller that needs the text twice must keep it.
    EXPECT_STREQ(lw_error_text(o), "no error");
    EXPECT_STREQ(lw_error_text_of(kLwErrUvTexture), "uv texture not found");
    // A code outside the table gets the text of a parameter error.
    EXPECT_STREQ(lw_error_text_of(99), "function param error");
    EXPECT_STREQ(lw_format_name(kLwFormatLwo2), "LWO2");
    EXPECT_STREQ(lw_object_version(o), "1.0b24");
    lw_object_free(&o);
    EXPECT_EQ(o, nullptr);
    // Freeing sets the handle to null, and both a null handle and a null pointer to one are
    // accepted.
    lw_object_free(&o);
    lw_object_free(nullptr);
}

TEST(LwObject, FreeingACloneLeavesTheOwnerIntact) {
    auto bytes = lwfix::Cube();
    LwObjectDatabase* o = lw_object_create(0);
    ASSERT_EQ(lw_read_lwo2_memory(o, "cube", bytes.data(), bytes.size()), kLwOk);
    LwObjectDatabase* c = lw_object_clone(o);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->flags & kLwObjectShared);
    EXPECT_EQ(lw_point_count(c), 8);
    // The clone is marked as shared, so freeing it must leave the points, surfaces and tracker to
    // the owner.
    lw_object_free(&c);
    EXPECT_EQ(lw_point_count(o), 8);
    EXPECT_EQ(lw_surface_count(o), 1);
    EXPECT_NE(o->tracker, nullptr);
    lw_object_free(&o); // the leak checker sees everything released here
}

TEST(LwObject, LayersKindsAndStoredChunks) {
    LwObjectDatabase* o = lw_object_create(0);
    // Without a layer there is nothing to select, and reading the pivot fails as well.
    EXPECT_EQ(lw_layer_select(o, 0), kLwErrParam);
    double xyz[3];
    EXPECT_EQ(lw_layer_get_pivot(o, xyz), kLwErrParam);
    LwLayer* a = lw_layer_create(o, "base");
    LwLayer* b = lw_layer_create(o, nullptr);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(b->number, a->number + 1);
    // This acts on the second layer, which became current when it was created.
    EXPECT_EQ(lw_layer_set_parent(o, "base"), kLwOk);
    char name[256];
    lw_layer_get_parent_name(o, name, sizeof name);
    EXPECT_STREQ(name, "base");
    // A name that matches no layer clears the parent set before.
    lw_layer_set_parent(o, "nobody");
    lw_layer_get_parent_name(o, name, sizeof name);
    EXPECT_STREQ(name, "");

    // Passing 0 starts the walk over the kinds; the last kind and an unknown one both give 0.
    EXPECT_EQ(lw_layer_next_kind(o, 0), kLwKindFace);
    EXPECT_EQ(lw_layer_next_kind(o, kLwKindMbal), kLwKindBone);
    EXPECT_EQ(lw_layer_next_kind(o, kLwKindBone), 0u);
    EXPECT_EQ(lw_layer_next_kind(o, lw_id("ABCD")), 0u);
    lw_layer_select_kind(o, lw_id("ABCD"));
    EXPECT_EQ(b->Kind(), kLwKindFace);

    EXPECT_STREQ(lw_surface_add(o, "Zed"), "Zed");
    lw_surface_add(o, "\xC3\xA9t\xC3\xA9");
    lw_surface_add(o, "Zed"); // existing name
    lw_surface_add(o, "Ze");
    // Four additions, one of them a repeat; "Ze" counts apart from "Zed" although it is a prefix
    // of it.
    EXPECT_EQ(lw_surface_count(o), 3);
    EXPECT_STREQ(lw_surface_next_name(o, nullptr), "Zed");
    EXPECT_EQ(lw_surface_next_name(o, "Ze"), nullptr);
    lw_sort_surfaces(o);
    // This is the order of signed bytes, where 0xC3 is -61 and comes before any ASCII letter.
    EXPECT_STREQ(lw_surface_next_name(o, nullptr), "\xC3\xA9t\xC3\xA9") << "bytes of 0x80 and above first";
    EXPECT_STREQ(lw_surface_next_name(o, "\xC3\xA9t\xC3\xA9"), "Ze") << "shorter prefix first";
    EXPECT_EQ(lw_surface_get(o, 0)->index, 0);
    EXPECT_EQ(lw_surface_rename(o, "Ze", ""), kLwErrParam);
    EXPECT_EQ(lw_surface_rename(o, "Ze", "Zz"), kLwOk);
    EXPECT_NE(lw_surface_find(o, "Zz"), nullptr);

    EXPECT_EQ(lw_clip_next_id(o), 1);
    // The return value is the position, here 0, while 7 is the clip's own number. The next free
    // number is one above it, 8.
    EXPECT_EQ(lw_clip_add(o, 7), 0);
    EXPECT_EQ(lw_clip_set_data(o, 3, 1, "x"), kLwErrParam);
    EXPECT_EQ(lw_clip_position(o, 7), 0);
    EXPECT_EQ(lw_clip_position(o, 8), -1);
    EXPECT_EQ(lw_clip_next_id(o), 8);
    lw_object_free(&o);
}

} // namespace
