/*
 * Checks clip bodies from bytes to names. LwoWriter builds a body, lw_read_clip turns it into an
 * LwClip whose optional members tell which sub-chunks were found, and the display-name functions
 * turn it into text. The tests on ClipObject add an object database, where LWOB image descriptions
 * become stored clips that are numbered and looked up again. Paths have forward slashes inside a
 * body and backslashes in display names, and the tests cover the conversion both ways.
 */
#include "LightWave/LwClip.h"
#include "LightWave/LwSurface1.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Parses from an exactly-sized heap copy so a sanitizer sees any read past the body.
LwClip Parse(const std::vector<uint8_t>& body) {
    // An empty body still gets one byte, because malloc(0) may return null and the parser would
    // then see a different kind of input.
    uint8_t* copy = static_cast<uint8_t*>(malloc(body.size() ? body.size() : 1));
    if (!body.empty())
        memcpy(copy, body.data(), body.size());
    LwClip clip;
    lw_read_clip(nullptr, body.size(), copy, &clip);
    // The buffer goes away before the caller looks at the clip, so the checks hold only if the
    // clip owns its strings and data instead of pointing into the body.
    free(copy);
    return clip;
}

std::string DisplayName(const std::vector<uint8_t>& body) {
    char name[kLwTextSize];
    lw_clip_body_display_name(body.data(), body.size(), name, sizeof name);
    return name;
}

// Puts the sub-chunks into a single body, so a wrong length or a missed pad byte in one of them
// also upsets those that follow.
TEST(LwClip, EverySubChunkIsParsed) {
    LwoWriter w;
    w.BeginSub("STIL").S0("images/wood.tga").End();
    // The six numbers differ from each other, so swapped fields would show, and -2 would come back
    // as 65534 if the offset were read unsigned.
    w.BeginSub("ISEQ").U1(3).U1(0x11).I2(-2).I2(9).I2(1).I2(40).S0("seq/f").S0(".iff").End();
    w.BeginSub("ANIM").S0("movies/a.avi").S0("AVI").U2(0xAAAA).End();
    w.BeginSub("XREF").U4(7).S0("other").End();
    w.BeginSub("STCC").I2(-1).I2(3).S0("cycle").End();
    w.BeginSub("CONT").F4(0.1f).Vx(1).End();
    // An index of 0xFF00 or more takes the four-byte VX form, where the others here take two
    // bytes.
    w.BeginSub("BRIT").F4(0.2f).Vx(0x12345).End();
    w.BeginSub("SATR").F4(0.3f).Vx(3).End();
    w.BeginSub("HUE ").F4(0.4f).Vx(4).End();
    w.BeginSub("GAMM").F4(0.5f).Vx(5).End();
    w.BeginSub("NEGA").U2(1).End();
    w.BeginSub("CROP").F4(0.1f).F4(0.2f).F4(0.8f).F4(0.9f).End();
    w.BeginSub("ALPH").Vx(2).End();
    w.BeginSub("COMP").Vx(3).F4(0.75f).Vx(6).End();
    // The three bytes after the flags have no field of their own; they must arrive as the filter's
    // data.
    w.BeginSub("IFLT").S0("Blur").U2(5).U1(1).U1(2).U1(3).End();
    w.BeginSub("PFLT").S0("Sharp").U2(6).End();
    w.BeginSub("FLAG").U4(0x01020304).End();
    w.BeginSub("TIME").F4(1).F4(2).F4(3).End();
    w.BeginSub("AMOD").U2(2).End();
    const LwClip c = Parse(w.Bytes());

    ASSERT_TRUE(c.still);
    EXPECT_EQ(c.still->text, "images/wood.tga");
    // The size counts the terminator: 15 characters and a zero make 16, which is already even and
    // needs no pad.
    EXPECT_EQ(c.still->size, 16);
    ASSERT_TRUE(c.sequence);
    EXPECT_EQ(c.sequence->digits, 3);
    EXPECT_EQ(c.sequence->flags, 0x11);
    EXPECT_EQ(c.sequence->offset, -2);
    EXPECT_EQ(c.sequence->reserved, 9);
    EXPECT_EQ(c.sequence->start, 1);
    EXPECT_EQ(c.sequence->end, 40);
    EXPECT_EQ(c.sequence->prefix, "seq/f");
    EXPECT_EQ(c.sequence->suffix, ".iff");
    ASSERT_TRUE(c.animation);
    EXPECT_EQ(c.animation->fileName, "movies/a.avi");
    EXPECT_EQ(c.animation->server, "AVI");
    // The 12-character file name and its zero are padded from 13 to 14, "AVI" with its zero takes
    // 4 and the trailing word 2, which makes 20.
    EXPECT_EQ(c.animation->size, 20);
    ASSERT_TRUE(c.reference);
    EXPECT_EQ(c.reference->index, 7u);
    EXPECT_EQ(c.reference->text, "other");
    ASSERT_TRUE(c.colourCycle);
    EXPECT_EQ(c.colourCycle->low, -1);
    EXPECT_EQ(c.colourCycle->high, 3);
    EXPECT_EQ(c.colourCycle->name, "cycle");
    // The five value sub-chunks share one layout and were written with 0.1 to 0.5 in this order,
    // so entry i must hold 0.1 * (i + 1).
    const std::optional<LwClipValue>* values[5] = {&c.contrast, &c.brightness, &c.saturation, &c.hue,
                                                   &c.gamma};
    const uint32_t envelopes[5] = {1, 0x12345, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(*values[i]) << i;
        EXPECT_FLOAT_EQ((*values[i])->value, 0.1f * float(i + 1)) << i;
        EXPECT_EQ((*values[i])->envelope, envelopes[i]) << i;
    }
    // Four bytes of value and four of the long index; a two-byte index would have given 6.
    EXPECT_EQ(c.brightness->size, 8);
    ASSERT_TRUE(c.negative);
    EXPECT_EQ(c.negative->value, 1);
    ASSERT_TRUE(c.crop);
    EXPECT_FLOAT_EQ(c.crop->values[2], 0.8f);
    ASSERT_TRUE(c.alpha);
    EXPECT_EQ(c.alpha->index, 2u);
    ASSERT_TRUE(c.composite);
    EXPECT_EQ(c.composite->index, 3u);
    EXPECT_FLOAT_EQ(c.composite->value, 0.75f);
    EXPECT_EQ(c.composite->envelope, 6u);
    ASSERT_TRUE(c.imageFilter);
    EXPECT_EQ(c.imageFilter->server, "Blur");
    EXPECT_EQ(c.imageFilter->flags, 5);
    EXPECT_EQ(c.imageFilter->data, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(c.pixelFilter);
    EXPECT_EQ(c.pixelFilter->server, "Sharp");
    // The padded name and the flags use up the whole sub-chunk, so nothing is left over as data.
    EXPECT_TRUE(c.pixelFilter->data.empty());
    ASSERT_TRUE(c.flags);
    EXPECT_EQ(c.flags->value, 0x01020304u);
    ASSERT_TRUE(c.time);
    EXPECT_FLOAT_EQ(c.time->values[2], 3);
    ASSERT_TRUE(c.animationMode);
    EXPECT_EQ(c.animationMode->value, 2);
}

TEST(LwClip, ReadClearsTheClipAndSkipsUnknownIds) {
    LwClip c;
    // A leftover from an earlier read. The body below has no STIL, so this still can only
    // disappear if the read resets the clip first.
    c.still = LwClipText{4, "old"};
    LwoWriter w;
    w.BeginSub("ZZZZ").U4(0xFFFFFFFF).End();
    // The reader has to step over all 4 declared bytes. If it stopped after the one word it
    // understands, 0xBEEF would be taken as the start of the next id and AMOD would be lost.
    w.BeginSub("NEGA").U2(1).U2(0xBEEF).End(); // longer than its fields: read by declared size
    w.BeginSub("AMOD").U2(3).End();
    lw_read_clip(nullptr, w.Size(), w.Bytes().data(), &c);
    EXPECT_FALSE(c.still);
    ASSERT_TRUE(c.negative);
    EXPECT_EQ(c.negative->value, 1);
    EXPECT_EQ(c.negative->size, 4);
    ASSERT_TRUE(c.animationMode);
    EXPECT_EQ(c.animationMode->value, 3);
}

// Sub-chunks whose fields run past their declared size or past the body: fields beyond the data
// read as zeros and nothing is read outside the body.
TEST(LwClip, ShortAndTruncatedSubChunks) {
    {
        LwoWriter w;
        w.BeginSub("IFLT").S0("LongServerName").U2(5).End();
        std::vector<uint8_t> body = w.Bytes();
        // The size is a big-endian word after the four-byte id, so byte 5 is its low half. The
        // true size of 18 becomes 4.
        body[5] = 4; // the declared size ends inside the server name
        // Six bytes of header and the four declared bytes. The name now has no terminator, so the
        // reader must stop at the end of the data and return "Long".
        const LwClip c = Parse(std::vector<uint8_t>(body.begin(), body.begin() + 10));
        ASSERT_TRUE(c.imageFilter);
        EXPECT_EQ(c.imageFilter->server, "Long");
        EXPECT_EQ(c.imageFilter->flags, 0);
        EXPECT_TRUE(c.imageFilter->data.empty());
    }
    {
        LwoWriter w;
        w.BeginSub("COMP").Vx(3).F4(0.75f).Vx(6).End();
        std::vector<uint8_t> body = w.Bytes();
        // The whole is 14 bytes: 6 of header, 2 of index, 4 of value and 2 of envelope. Cutting it
        // to 9 keeps the index and a single byte of the value, so the index survives and the
        // envelope reads as 0.
        body.resize(body.size() - 5); // cut inside the value
        const LwClip c = Parse(body);
        ASSERT_TRUE(c.composite);
        EXPECT_EQ(c.composite->index, 3u);
        EXPECT_EQ(c.composite->envelope, 0u);
    }
    {
        // A header cut short is not a sub-chunk.
        const LwClip c = Parse({'S', 'T', 'I', 'L', 0});
        EXPECT_FALSE(c.still);
    }
}

// The name comes from the animation if there is one, else from the sequence, else from the still,
// whatever their order in the body. A volume such as "Work:" gains a backslash after its colon,
// and a sequence shows its prefix followed by " (sequence)".
TEST(LwClip, DisplayNames) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        const char* name;
    };
    auto still = [](LwoWriter& w, const char* name) { w.BeginSub("STIL").S0(name).End(); };
    auto sequence = [](LwoWriter& w, const char* prefix) {
        w.BeginSub("ISEQ").U1(3).U1(0).I2(0).I2(0).I2(1).I2(5).S0(prefix).S0(".tga").End();
    };
    auto anim = [](LwoWriter& w, const char* name) { w.BeginSub("ANIM").S0(name).S0("srv").End(); };
    std::vector<Case> cases;
    {
        LwoWriter w;
        still(w, "images/wood.tga");
        cases.push_back({"still", w.Bytes(), "images\\wood.tga"});
    }
    {
        LwoWriter w;
        still(w, "Work:images/wood.tga");
        cases.push_back({"volume", w.Bytes(), "Work:\\images\\wood.tga"});
    }
    {
        LwoWriter w;
        sequence(w, "seq/frame");
        cases.push_back({"sequence", w.Bytes(), "seq\\frame (sequence)"});
    }
    {
        LwoWriter w;
        sequence(w, "seq/frame");
        still(w, "images/wood.tga");
        cases.push_back({"a sequence wins over a still in any order", w.Bytes(), "seq\\frame (sequence)"});
    }
    {
        LwoWriter w;
        anim(w, "movies/a.avi");
        sequence(w, "seq/frame");
        cases.push_back({"an animation wins", w.Bytes(), "movies\\a.avi"});
    }
    {
        LwoWriter w;
        w.BeginSub("XREF").U4(1).S0("x").End();
        cases.push_back({"no image", w.Bytes(), ""});
    }
    cases.push_back({"empty body", {}, ""});
    for (const Case& c : cases)
        EXPECT_EQ(DisplayName(c.body), c.name) << c.what;

    char small[8];
    LwoWriter w;
    sequence(w, "seq/frame");
    lw_clip_body_display_name(w.Bytes().data(), w.Size(), small, sizeof small);
    // Eight bytes hold seven characters and the terminator, so the text is cut after "seq\fra".
    EXPECT_STREQ(small, "seq\\fra") << "cut to the buffer";
}

// Gives each test a database of its own and frees it afterwards, so clip ids start afresh in every
// test.
struct ClipObject : ::testing::Test {
    LwObjectDatabase* o = lw_object_create(0);
    ~ClipObject() override { lw_object_free(&o); }

    LwImage1 Image(const char* name, bool sequence = false) {
        LwImage1 i;
        i.fileName = name;
        if (sequence)
            i.sequence = LwSurf1Words{6, {5, 0x1203, 7}};
        return i;
    }
};

TEST_F(ClipObject, LwobImageDescriptions) {
    LwClip c;
    LwImage1 image = Image("C:\\tex\\anim012.tga (sequence)", true);
    lw_clip_from_image1(o, &c, &image);
    ASSERT_TRUE(c.sequence);
    EXPECT_FALSE(c.still);
    // The digits "012" and the " (sequence)" ending are taken out of the name, the backslash after
    // the volume is dropped and the other one is turned round.
    EXPECT_EQ(c.sequence->prefix, "C:tex/anim");
    EXPECT_EQ(c.sequence->suffix, ".tga");
    EXPECT_EQ(c.sequence->digits, 3);
    EXPECT_EQ(c.sequence->offset, 5);
    EXPECT_EQ(c.sequence->flags, 0x03);
    EXPECT_EQ(c.sequence->reserved, 7);
    EXPECT_EQ(c.sequence->start, 1);
    EXPECT_EQ(c.sequence->end, 1);

    // The same clip is filled again on purpose: the sequence from the first image must be gone
    // once the still is set.
    image = Image("C:\\tex\\wood.tga");
    lw_clip_from_image1(o, &c, &image);
    ASSERT_TRUE(c.still);
    EXPECT_FALSE(c.sequence);
    EXPECT_EQ(c.still->text, "C:tex/wood.tga");
    char name[kLwTextSize];
    lw_clip_display_name(o, &c, name, sizeof name);
    EXPECT_STREQ(name, "C:\\tex\\wood.tga") << "the display name gives the image name back";
}

TEST_F(ClipObject, LwobImagesBecomeStoredClipsOnce) {
    const LwImage1 wood = Image("C:\\tex\\wood.tga");
    const LwImage1 woodUpper = Image("C:\\TEX\\WOOD.TGA");
    const LwImage1 anim = Image("C:\\tex\\anim012.tga (sequence)", true);
    const int a = lw_clip_add_image1(o, &wood);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(lw_clip_add_image1(o, &woodUpper), a) << "names compare in any letter case";
    const int b = lw_clip_add_image1(o, &anim);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(lw_clip_add_image1(o, &anim), b);
    // Four successful adds, but only two clips, since the repeats returned ids already given out.
    ASSERT_EQ(lw_clip_count(o), 2);
    EXPECT_STREQ(lw_clip_name_of(o, a), "C:\\tex\\wood.tga");
    // The stored name has lost the digits and the suffix, so the repeated add above found its clip
    // although the image's own name reads differently.
    EXPECT_STREQ(lw_clip_name_of(o, b), "C:\\tex\\anim (sequence)");

    // The stored body is a clip body of its own: byte for byte one STIL sub-chunk.
    LwoWriter still;
    still.BeginSub("STIL").S0("C:tex/wood.tga").End();
    // lw_clip_get takes a position counted from 0, while the ids returned above count from 1: id 1
    // is at position 0.
    EXPECT_EQ(lw_clip_get(o, 0)->chunk, still.Bytes());
    LwClip parsed;
    lw_read_clip(o, lw_clip_get(o, 1)->chunk.size(), lw_clip_get(o, 1)->chunk.data(), &parsed);
    ASSERT_TRUE(parsed.sequence);
    EXPECT_EQ(parsed.sequence->prefix, "C:tex/anim");
    EXPECT_EQ(parsed.sequence->suffix, ".tga");
    EXPECT_EQ(parsed.sequence->offset, 5);

    // An image without a name and a null image both give 0, which is no clip id, and store
    // nothing.
    const LwImage1 unnamed = Image("");
    EXPECT_EQ(lw_clip_add_image1(o, &unnamed), 0);
    EXPECT_EQ(lw_clip_add_image1(o, nullptr), 0);
    EXPECT_EQ(lw_clip_count(o), 2);
}

TEST_F(ClipObject, FindByNameAndUnknownIds) {
    LwoWriter body;
    body.BeginSub("STIL").S0("images/wood.tga").End();
    // The id is chosen as 4 while the call returns a position. Later calls need the right one of
    // the two: set_data takes the position, the lookups return the id.
    const int position = lw_clip_add(o, 4);
    ASSERT_GE(position, 0);
    lw_clip_set_data(o, position, int(body.Size()), body.Bytes().data());
    // No name stored yet: the display name of the body is the name.
    EXPECT_EQ(lw_clip_find_by_name(o, "IMAGES\\WOOD.TGA"), 4);
    EXPECT_EQ(lw_clip_find_by_name(o, "images\\oak.tga"), 0);
    EXPECT_EQ(lw_clip_find_by_name(o, nullptr), 0);
    // Must come before the next call, which creates id 5.
    EXPECT_EQ(lw_clip_name_of(o, 5), nullptr);
    // The new clip gets the id after the highest in use, 4 + 1, and asking again for the same file
    // returns that clip.
    EXPECT_EQ(lw_clip_add_file(o, "images\\oak.tga"), 5);
    EXPECT_EQ(lw_clip_add_file(o, "images\\oak.tga"), 5);
    EXPECT_EQ(lw_clip_take_name(o, 7), -1);
}

} // namespace
