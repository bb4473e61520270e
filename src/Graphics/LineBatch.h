/*
 * Holds a queue of two-vertex lines that can be drawn repeatedly until it is cleared, next to
 * static functions that draw without touching the queue. The vertices are finished when a line is
 * added, so drawing needs no further conversion.
 */
#pragma once
// Lines and rectangle outlines of one render layer, queued in logical
// coordinates and drawn in one call per frame.

#include "Graphics/BatchVertex.h"
#include "Graphics/RefCounted.h"
#include "Graphics/RefPtr.h"
#include "Graphics/ReservedArray.h"

#include <cstdint>

struct BatchLine {
    ColorVertex v[2];
};
// Drawing walks an array of lines as plain vertices, which works just as long as a line is two
// 20-byte vertices with no padding.
static_assert(sizeof(BatchLine) == 40);

class LineBatch : public RefCounted {
public:
    // Counted in lines: 65536 lines of 40 bytes take 2.5 MiB for each batch.
    static constexpr int kInitialCapacity = 65536;

    LineBatch();

    // colour2 -1 (all bits set) repeats colour1; a negative alpha2 repeats alpha1.
    bool AddLine(float x1, float y1, float x2, float y2, uint32_t colour1, float alpha1, uint32_t colour2,
                 float alpha2, float z1, float z2);
    bool AddRectOutline(float x1, float y1, float x2, float y2, uint32_t colour, float alpha, float z);
    // An empty queue returns kGlOk without a draw call; otherwise the result is that of the draw
    // call.
    int32_t Draw();
    bool Clear();

    // `vertices` must hold 2 * lineCount entries.
    static int32_t DrawLinesNow(const ColorVertex* vertices, int lineCount);
    static int32_t DrawLineNow(float x1, float y1, float x2, float y2, uint32_t colour1, float alpha1,
                               uint32_t colour2, float alpha2, float z1, float z2);
    static int32_t DrawRectOutlineNow(float x1, float y1, float x2, float y2, uint32_t colour, float alpha,
                                      float z);

    int Count() const { return lines_->Count(); }
    // The vertices returned are already scaled to the screen, so they can differ from the
    // coordinates given to AddLine.
    const BatchLine& At(int i) const { return (*lines_)[i]; }

private:
    static BatchLine MakeLine(float x1, float y1, float x2, float y2, uint32_t colour1, float alpha1,
                              uint32_t colour2, float alpha2, float z1, float z2);
    static void MakeOutline(float x1, float y1, float x2, float y2, uint32_t colour, float alpha, float z,
                            BatchLine out[4]);
    RefPtr<ReservedArray<BatchLine>> lines_;
};

using LineBatchRef = RefPtr<LineBatch>;
