effect 1
# The stage-1 background planes: the scene's unlit fogged drawing with the texture pushed along the
# planes by the scroll value, which grows a little every frame. The planes fade out towards their
# edges, so the haze they make has no border. The picture is white haze: only its alpha is read.
#
# The three stacked planes are drawn as one: the visual gives one plane of geometry at the middle
# plane's height, and each of its pixels finds where its line of sight crosses each plane, then
# blends the three layers in the order the planes would be drawn, bottom plane last, and hands the
# target the sum. A software rasteriser then covers, tests and blends each pixel once instead of
# three times. All three are tested against the drawn plane's depth: where a wall rises through
# the planes, the pixel or two between its crossings takes or loses a layer. The picture holds
# while the eye is far above the planes next to their spacing, as the stage's camera is (about 18
# units over 0.4): the outer planes' edges then lie within a fraction of a unit of the drawn one's,
# where the fade has all but gone.

param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param float4 xelVSZDistanceVector = 0 0 1 0
param float xelBreakFactor = 0
param float xelFogStart = 0
param float xelFogEnd = 1
param int xelFogColor = 0
param int xelCullMode = 3
param int xelTextureColorOp = 4
param int xelZEnable = 1
param bool xelZWriteEnable = true
param texture xelTexture
param float xelScroll = 0
param float xelHazeAlphaLow = 0
param float xelHazeAlphaHigh = 255
param float xelHazeAlphaInside = 1
# The planes' heights (top first) and, in w, the height of the plane drawn.
param float4 xelHazeHeights
# How many times each plane repeats the picture.
param float4 xelHazeRepeats
# The planes' grid: its first line, the side of a cell, the texture coordinates a cell spans and the
# cells along a side.
param float4 xelHazeGrid

shader ScrollVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSZDistanceVector;
uniform vec4 xelTFactor;
uniform float xelScroll;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
uniform vec4 xelHazeHeights;
uniform vec4 xelHazeRepeats;
uniform vec4 xelHazeGrid;
out vec4 vUv01;
out vec2 vUv2;
out vec3 vKeep;
out vec3 vFogShare;
flat out vec3 vTint;
flat out vec3 vFog;

float EdgeFade(vec2 p) {
    return 1.0 - smoothstep(16.0, 30.0, max(abs(p.x), abs(p.y)));
}

// The fade as a plane's own cells would carry it from their corners: linear across each half
// cell, split along the diagonal from the cell's (+x, 0) corner to its (0, +z) one; none off the
// plane.
float CellFade(vec2 xz) {
    float side = xelHazeGrid.y;
    vec2 g = (xz - xelHazeGrid.x) / side;
    if (any(lessThan(g, vec2(0.0))) || any(greaterThan(g, vec2(xelHazeGrid.w))))
        return 0.0;
    vec2 cell = min(floor(g), vec2(xelHazeGrid.w - 1.0));
    vec2 f = g - cell;
    vec2 a = cell * side + xelHazeGrid.x;
    float b = EdgeFade(a + vec2(side, 0.0));
    float d = EdgeFade(a + vec2(0.0, side));
    if (f.x + f.y <= 1.0) {
        float fa = EdgeFade(a);
        return fa + f.x * (b - fa) + f.y * (d - fa);
    }
    float e = EdgeFade(a + vec2(side));
    return e + (1.0 - f.x) * (d - e) + (1.0 - f.y) * (b - e);
}

void main() {
    vec4 p = vec4(aPos.xyz, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    // The eye, in the plane's own space, is the one point that the matrix takes to clip x, y and
    // w all 0.
    mat3 rows = mat3(xelVSMatrix[0].xyw, xelVSMatrix[1].xyw, xelVSMatrix[2].xyw);
    vec3 eye = inverse(rows) * -xelVSMatrix[3].xyw;
    float lift = eye.y - xelHazeHeights.w;
    float span = xelFogEnd - xelFogStart;
    vec2 uv[3];
    for (int i = 0; i < 3; ++i) {
        // Where the line from the eye through this corner crosses plane i. The crossing moves
        // linearly with the corner, so the texture coordinates and the fog's share carry across the
        // drawn triangles as across the plane's own; the fade, found at the corners, bends only a
        // little between them.
        float s = lift != 0.0 ? (eye.y - xelHazeHeights[i]) / lift : 0.0;
        vec3 q = eye + (p.xyz - eye) * s;
        uv[i] = (q.xz - xelHazeGrid.x) / xelHazeGrid.y * (xelHazeGrid.z * xelHazeRepeats[i]) -
                vec2(xelScroll * 20.0, 0.0);
        // A plane on the eye's far side of the drawn one is behind the eye: not seen.
        vKeep[i] = s > 0.0 ? aColor.a * CellFade(q.xz) : 0.0;
        // The fog's share is linear in depth, so it is found here and only clamped per pixel.
        vFogShare[i] = span != 0.0 ? (xelFogEnd - dot(vec4(q, 1.0), xelVSZDistanceVector)) / span : 1.0;
    }
    vUv01 = vec4(uv[0], uv[1]);
    vUv2 = uv[2];
    // The planes' corners are all one colour, so it goes to the pixels as it is, not interpolated.
    vTint = aColor.rgb + xelTFactor.rgb;
    vFog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
}
END

shader ScrollFS <<END
uniform sampler2D xelTexture;
uniform vec4 xelTFactor;
uniform float xelHazeAlphaLow;
uniform float xelHazeAlphaHigh;
uniform float xelHazeAlphaInside;
in vec4 vUv01;
in vec2 vUv2;
in vec3 vKeep;
in vec3 vFogShare;
flat in vec3 vTint;
flat in vec3 vFog;

void main() {
    vec2 uv[3] = vec2[3](vUv01.xy, vUv01.zw, vUv2);
    // The layers over the target in the planes' order: what they add, and how much of the target
    // shows through all three.
    vec3 added = vec3(0.0);
    float through = 1.0;
    for (int i = 0; i < 3; ++i) {
        vec3 rgb = mix(vFog, vTint, clamp(vFogShare[i], 0.0, 1.0));
        // A white picture leaves the vertex colour as it is, so only its alpha is read. It is read
        // at full size, so no mipmap level is worked out per pixel: its wisps are soft enough that
        // where the planes are seen small the smaller copies would move a pixel by a few levels of
        // 255 at most.
        float a = clamp(vKeep[i] * textureLod(xelTexture, uv[i], 0.0).a * xelTFactor.a, 0.0, 1.0);
        // Each cell is wound both ways and its material is two-sided, so every plane would cover a
        // pixel twice at alpha a; once at a(2 - a) leaves the same picture.
        a *= 2.0 - a;
        // The scene's alpha test, given by the visual as the range of alphas (out of 255) that
        // pass it, or with the flag 0 that fail it, holds for each plane's pixel; a failing one
        // adds nothing.
        float level = floor(a * 255.0 + 0.5);
        bool inside = level >= xelHazeAlphaLow && level <= xelHazeAlphaHigh;
        a = inside == (xelHazeAlphaInside != 0.0) ? a : 0.0;
        added = rgb * a + added * (1.0 - a);
        through *= 1.0 - a;
    }
    // Without a discard the rasteriser tests depth before shading, so the haze behind the city
    // costs nothing.
    xelOutput(vec4(added, 1.0 - through));
}
END

technique S1BackScroll
annotate S1BackScroll Override "TransformFog"
pass
vertex ScrollVS
fragment ScrollFS
# One winding of each cell, whichever side it is seen from (the other is the alpha's second cover).
state CullMode 3
state AlphaTestEnable 0
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
# The shader hands over the three layers' colour already weighted and the share of the target left.
state AlphaBlendEnable 1
state SrcBlend 2
state DestBlend 6
# The picture is read at full size; with mipmap filtering on, a software rasteriser would still work
# a level out for every pixel.
state MipFilter 0
