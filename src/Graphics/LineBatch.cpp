/*
 * Turns line and rectangle coordinates into coloured, screen-scaled vertices and either queues
 * them or draws them at once. Both routes build their vertices through MakeLine, so they agree on
 * scaling and on the repeat values for colour and alpha. Draw submits the whole queue but leaves
 * it filled; Clear has to be called before the lines of a new frame are added.
 */
#include "Graphics/LineBatch.h"

#include "Data/CComResult.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"

namespace {

ColorVertex Vertex(float x, float y, float z, uint32_t argb) {
    float sx = 1.0f;
    float sy = 1.0f;
    // The scale is read when the line is built, so lines already queued keep the old one if it
    // changes. With a scale of 2, point (10, 5) becomes (20, 10); z is not scaled.
    gGraphicsDevice.GetScreenScale(sx, sy);
    return ColorVertex{x * sx, y * sy, z, 1.0f, argb};
}

} // namespace

LineBatch::LineBatch()
    : lines_(RefPtr<ReservedArray<BatchLine>>::Adopt(new ReservedArray<BatchLine>(kInitialCapacity))) {}

BatchLine LineBatch::MakeLine(float x1, float y1, float x2, float y2, uint32_t colour1, float alpha1,
                              uint32_t colour2, float alpha2, float z1, float z2) {
    if (colour2 == 0xFFFFFFFFu)
        colour2 = colour1;
    // An alpha2 of 0 is a real value and fades the line out towards its second end; a negative one
    // such as -1 copies alpha1.
    if (alpha2 < 0.0f)
        alpha2 = alpha1;
    return BatchLine{{Vertex(x1, y1, z1, batch_rgb_alpha(colour1, alpha1)),
                      Vertex(x2, y2, z2, batch_rgb_alpha(colour2, alpha2))}};
}

void LineBatch::MakeOutline(float x1, float y1, float x2, float y2, uint32_t colour, float alpha, float z,
                            BatchLine out[4]) {
    // The sides run round the rectangle, each starting at the corner where the previous one ended,
    // and the last returns to (x1, y1).
    out[0] = MakeLine(x1, y1, x2, y1, colour, alpha, colour, alpha, z, z);
    out[1] = MakeLine(x2, y1, x2, y2, colour, alpha, colour, alpha, z, z);
    out[2] = MakeLine(x2, y2, x1, y2, colour, alpha, colour, alpha, z, z);
    out[3] = MakeLine(x1, y2, x1, y1, colour, alpha, colour, alpha, z, z);
}

bool LineBatch::AddLine(float x1, float y1, float x2, float y2, uint32_t colour1, float alpha1,
                        uint32_t colour2, float alpha2, float z1, float z2) {
    lines_->Append(MakeLine(x1, y1, x2, y2, colour1, alpha1, colour2, alpha2, z1, z2));
    return true;
}

bool LineBatch::AddRectOutline(float x1, float y1, float x2, float y2, uint32_t colour, float alpha,
                               float z) {
    BatchLine four[4];
    MakeOutline(x1, y1, x2, y2, colour, alpha, z, four);
    for (const BatchLine& l : four)
        lines_->Append(l);
    return true;
}

int32_t LineBatch::Draw() {
    if (lines_->Count() == 0)
        return plat::kGlOk;
    // The queued lines are read as one flat vertex array, two vertices per line.
    return DrawLinesNow(lines_->Data()->v, lines_->Count());
}

bool LineBatch::Clear() {
    lines_->Clear();
    return true;
}

int32_t LineBatch::DrawLinesNow(const ColorVertex* vertices, int lineCount) {
    // The count passed on is in lines, not vertices: an outline passes 4 for its 8 vertices.
    return batch_draw_untextured(plat::GlPrimitive::LineList, static_cast<uint32_t>(lineCount), vertices);
}

int32_t LineBatch::DrawLineNow(float x1, float y1, float x2, float y2, uint32_t colour1, float alpha1,
                               uint32_t colour2, float alpha2, float z1, float z2) {
    BatchLine l = MakeLine(x1, y1, x2, y2, colour1, alpha1, colour2, alpha2, z1, z2);
    return DrawLinesNow(l.v, 1);
}

int32_t LineBatch::DrawRectOutlineNow(float x1, float y1, float x2, float y2, uint32_t colour, float alpha,
                                      float z) {
    BatchLine four[4];
    MakeOutline(x1, y1, x2, y2, colour, alpha, z, four);
    return DrawLinesNow(four[0].v, 4);
}
