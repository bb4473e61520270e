/*
 * Turns a parsed LWOB surface back into a flat run of sub-chunks: nothing is nested, so the
 * options of a texture, image or shader belong to it by following it directly. emit_surface fixes
 * that order and is run over a counting stream by lw_surf1_size, then over the caller's buffer by
 * lw_write_surf1. Both runs store data sizes in the surface's values, and absent optional values
 * put nothing out.
 */
#include "LightWave/LwWriteSurface1.h"

#include "LightWave/LwWriteSub.h"

namespace {

// Takes 10 bytes in all: a 4-byte id, a 2-byte size holding 4, and the float.
void put_float(LwId id, std::optional<LwSurf1Float>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] { lw_put_f4(v->value, s); });
}

void put_vector(LwId id, std::optional<LwSurf1Vector>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] { lw_mput_vec12(v->xyz, 1, s); });
}

void put_bytes4(LwId id, std::optional<LwSurf1Bytes4>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] { lw_mput_bytes(v->bytes, 4, s); });
}

void put_pair(LwId id, std::optional<LwSurf1Pair>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] { lw_mput_u2(v->values, 2, s); });
}

// An image sub-chunk and, after it, the options that belong to it.
void put_image(LwId id, std::optional<LwImage1>& image, LwMemStream* s) {
    // The options are members of the image, so without an image none of them is written.
    if (!image)
        return;
    LwImage1& i = *image;
    lw_put_value(id, i, s, [&] { lw_put_s0(i.fileName, s); });
    if (auto& v = i.sequence)
        lw_put_value(lw_id("IMSQ"), *v, s, [&] { lw_mput_u2(v->values, 3, s); });
    if (auto& v = i.layers)
        lw_put_value(lw_id("FLYR"), *v, s, [&] { lw_mput_u4(v->values, 2, s); });
    if (auto& v = i.colourCycle)
        lw_put_value(lw_id("IMCC"), *v, s, [&] { lw_mput_u2(v->values, 3, s); });
}

void put_texture(LwTexture1& t, LwMemStream* s) {
    // Without its opening sub-chunk every option would land on the texture before it.
    const int n = lw_put_sub(t.kind, s, [&] { lw_put_s0(t.type, s); });
    if (n < 0)
        return;
    // The opening sub-chunk goes through lw_put_sub rather than lw_put_value because its result is
    // needed above; its size is therefore stored by hand.
    t.size = uint16_t(n);
    lw_put_word(lw_id("TFLG"), t.flags, s);
    if (auto& v = t.reference)
        lw_put_value(lw_id("TREF"), *v, s, [&] { lw_put_s0(v->text, s); });
    put_vector(lw_id("TSIZ"), t.textureSize, s);
    put_vector(lw_id("TCTR"), t.centre, s);
    put_vector(lw_id("TFAL"), t.falloff, s);
    put_vector(lw_id("TVEL"), t.velocity, s);
    put_bytes4(lw_id("TCLR"), t.colour, s);
    lw_put_word(lw_id("TVAL"), t.value, s);
    put_float(lw_id("TAMP"), t.amplitude, s);
    static const LwId fp[5] = {lw_id("TFP0"), lw_id("TFP1"), lw_id("TFP2"), lw_id("TFP3"), lw_id("TFP4")};
    static const LwId ip[5] = {lw_id("TIP0"), lw_id("TIP1"), lw_id("TIP2"), lw_id("TIP3"), lw_id("TIP4")};
    static const LwId sp[5] = {lw_id("TSP0"), lw_id("TSP1"), lw_id("TSP2"), lw_id("TSP3"), lw_id("TSP4")};
    // The three parameter groups go out one after another, not interleaved: TFP0 to TFP4, then
    // TIP0 to TIP4, then TSP0 to TSP4. Unset slots are skipped, and the digit in the id still
    // tells which slot a value has.
    for (int k = 0; k < 5; ++k)
        put_float(fp[k], t.floatParams[k], s);
    for (int k = 0; k < 5; ++k)
        lw_put_word(ip[k], t.intParams[k], s);
    for (int k = 0; k < 5; ++k)
        put_float(sp[k], t.spareParams[k], s);
    lw_put_word(lw_id("TFRQ"), t.frequencies, s);
    // Each image brings its own IMSQ, FLYR and IMCC, so TIMG's options must be out before TALP
    // begins.
    put_image(lw_id("TIMG"), t.image, s);
    put_image(lw_id("TALP"), t.alpha, s);
    put_pair(lw_id("TWRP"), t.wrap, s);
    put_float(lw_id("TAAS"), t.antialiasing, s);
    put_float(lw_id("TOPC"), t.opacity, s);
}

void emit_surface(LwSurface1& f, LwMemStream* s) {
    put_bytes4(lw_id("COLR"), f.colour, s);
    lw_put_word(lw_id("FLAG"), f.flags, s);
    lw_put_word(lw_id("DIFF"), f.diffuse, s);
    lw_put_word(lw_id("LUMI"), f.luminosity, s);
    lw_put_word(lw_id("SPEC"), f.specular, s);
    lw_put_word(lw_id("REFL"), f.reflection, s);
    lw_put_word(lw_id("TRAN"), f.transparency, s);
    put_float(lw_id("VDIF"), f.diffuseValue, s);
    put_float(lw_id("VLUM"), f.luminosityValue, s);
    put_float(lw_id("VSPC"), f.specularValue, s);
    put_float(lw_id("VRFL"), f.reflectionValue, s);
    put_float(lw_id("VTRN"), f.transparencyValue, s);
    lw_put_word(lw_id("GLOS"), f.glossiness, s);
    lw_put_word(lw_id("RFLT"), f.reflectionMode, s);
    put_float(lw_id("RSAN"), f.reflectionSeam, s);
    put_float(lw_id("RIND"), f.refractionIndex, s);
    put_float(lw_id("EDGE"), f.edgeTransparency, s);
    put_float(lw_id("SMAN"), f.smoothing, s);
    put_image(lw_id("RIMG"), f.reflectionImage, s);
    put_float(lw_id("GLOW"), f.glow, s);
    put_pair(lw_id("ALPH"), f.alpha, s);
    if (auto& v = f.spare)
        lw_put_value(lw_id("SPBF"), *v, s, [&] { lw_mput_bytes(v->bytes, 4, s); });
    // The kind serves as the id of the texture's opening sub-chunk, so a texture with kind 0 has
    // none to write and is left out with its options.
    for (LwTexture1& t : f.textures)
        if (t.kind)
            put_texture(t, s);
    for (LwShader1& h : f.shaders) {
        const int n = lw_put_sub(lw_id("SHDR"), s, [&] { lw_put_s0(h.name, s); });
        // Without its SHDR the SDAT would follow, and so belong to, the shader before it.
        if (n < 0)
            continue;
        h.size = uint16_t(n);
        if (h.data)
            lw_put_sub(lw_id("SDAT"), s, [&] { lw_put_data(*h.data, s); });
    }
}

} // namespace

int lw_surf1_size(LwObjectDatabase*, LwSurface1* surface) {
    if (!surface)
        return 0;
    return lw_emitted_size([surface](LwMemStream* s) { emit_surface(*surface, s); });
}

// A null surface measures 0, so lw_emit_into returns without running the lambda.
int lw_write_surf1(LwObjectDatabase* o, uint8_t* buffer, size_t capacity, LwSurface1* surface) {
    return lw_emit_into(buffer, capacity, lw_surf1_size(o, surface),
                        [surface](LwMemStream* s) { emit_surface(*surface, s); });
}
