effect 1
# The stage-1 background planes: the scene's unlit fogged drawing with the texture pushed along the
# planes by the scroll value, which grows a little every frame. The planes fade out towards their
# edges, so the haze they make has no border. The picture is white haze: only its alpha is read.

param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param float4 xelVSZDistanceVector = 0 0 1 0
param float xelBreakFactor = 0
param float xelFogStart = 0
param float xelFogEnd = 1
param int xelFogColor = 0
param int xelCullMode = 3
param int xelTextureColorOp = 4
param int xelDestBlend = 6
param int xelZEnable = 1
param bool xelZWriteEnable = true
param texture xelTexture
param float xelScroll = 0
param float xelHazeAlphaLow = 0
param float xelHazeAlphaHigh = 255
param float xelHazeAlphaInside = 1

shader ScrollVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSZDistanceVector;
uniform vec4 xelTFactor;
uniform float xelScroll;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
out vec2 vUv;
out vec2 vAlphaKeep;
flat out vec3 vTint;
flat out vec3 vFog;
void main() {
    vec4 p = vec4(aPos.xyz, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    // The planes' corners are all one colour, so it goes to the pixels as it is, not interpolated:
    // the rasteriser interpolates only the alpha and the fog's share, as one pair, at every pixel.
    vTint = aColor.rgb + xelTFactor.rgb;
    // The planes span 30 units each way from their middle.
    vAlphaKeep.x = aColor.a * (1.0 - smoothstep(16.0, 30.0, max(abs(aPos.x), abs(aPos.z))));
    // The texture drifts along +x with the city below (the first plane at its pace); each plane
    // repeats it a different number of times.
    vUv = aUv - vec2(xelScroll * 20.0, 0.0);
    // The fog's share is linear in depth, so it is found here and only clamped per pixel; the
    // constant fog colour is unpacked once a vertex instead of once a pixel.
    float span = xelFogEnd - xelFogStart;
    vAlphaKeep.y = span != 0.0 ? (xelFogEnd - dot(p, xelVSZDistanceVector)) / span : 1.0;
    vFog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
}
END

shader ScrollFS <<END
uniform sampler2D xelTexture;
uniform vec4 xelTFactor;
uniform float xelHazeAlphaLow;
uniform float xelHazeAlphaHigh;
uniform float xelHazeAlphaInside;
in vec2 vUv;
in vec2 vAlphaKeep;
flat in vec3 vTint;
flat in vec3 vFog;
void main() {
    // A white picture leaves the vertex colour as it is; reading its alpha alone spares the
    // rasteriser three channels' filtering on every pixel. The picture is read at full size, so
    // no mipmap level is worked out per pixel: its wisps are soft enough that where the planes are
    // seen small (far off, in a small window) the smaller copies would move a pixel by a few
    // levels of 255 at most.
    vec4 c = vec4(mix(vFog, vTint, clamp(vAlphaKeep.y, 0.0, 1.0)),
                  vAlphaKeep.x * textureLod(xelTexture, vUv, 0.0).a * xelTFactor.a);
    // Each cell is wound both ways and its material is two-sided, so every pixel would take the
    // same colour twice at alpha a; once at a(2 - a) leaves the same picture for half the fill.
    c.a = clamp(c.a, 0.0, 1.0);
    c.a *= 2.0 - c.a;
    // The scene's alpha test, given by the visual as the range of alphas (out of 255) that pass it,
    // or with the flag 0 that fail it, leaves a failing pixel at alpha 0 instead of discarding it:
    // blended at alpha 0 the target keeps its colour all the same, and without a discard the
    // rasteriser tests depth before shading, so the haze behind the city costs nothing.
    float a = floor(c.a * 255.0 + 0.5);
    bool inside = a >= xelHazeAlphaLow && a <= xelHazeAlphaHigh;
    c.a = inside == (xelHazeAlphaInside != 0.0) ? c.a : 0.0;
    xelOutput(c);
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
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
# The picture is read at full size; with mipmap filtering on, a software rasteriser would still work
# a level out for every pixel.
state MipFilter 0
