effect 1
# The sky sphere's layers: each a squashed sphere seen from inside, so its ceiling and floor run
# away to the horizon. The cloud picture scrolls by the shared offset and repeats four times each
# way across a layer; the clouds thin out with distance and towards the horizon, where all the
# layers meet, so the far layers do not shimmer and the horizon stays soft.
# The ceilings always show; the factor is how much of the floors (a sea of clouds below) shows, so
# a stage can keep its own ground. Blended over what is behind, without depth.

param float4x4 skyMatrix
param float4 skyOffset = 0 0 0 0
param float skyFactor = 0
param texture skyTexture
annotate skyTexture File "data\visual\picture\SkyClouds.png"

shader SkyVS <<END
uniform mat4 skyMatrix;
uniform vec4 skyOffset;
out vec2 vUv;
out float vDepth;
out float vHeight;
out float vFloor;
void main() {
    vec4 p = skyMatrix * vec4(aPos.xyz, 1.0);
    gl_Position = xelToClip(p);
    vUv = (aUv + skyOffset.xy) * 4.0;
    vDepth = p.w;
    vHeight = p.y;
    vFloor = aPos.y < 0.0 ? 1.0 : 0.0;
}
END

shader SkyFS <<END
uniform sampler2D skyTexture;
uniform float skyFactor;
in vec2 vUv;
in float vDepth;
in float vHeight;
in float vFloor;
void main() {
    // Mirrored at every repeat, whatever addressing the sampler was left with, so the picture's
    // edges meet themselves; the gradients of the unfolded coordinates keep the folds out of the
    // level-of-detail choice.
    vec2 folded = 1.0 - abs(fract(vUv * 0.5) * 2.0 - 1.0);
    vec4 tex = textureGrad(skyTexture, folded, dFdx(vUv), dFdy(vUv));
    float near = 1.0 - smoothstep(4.0, 11.0, vDepth);
    // Every layer meets the horizon at the screen's middle height: there they all fade out.
    float horizon = smoothstep(0.0, 0.35, abs(vHeight / max(vDepth, 0.001)));
    float shown = mix(1.0, clamp(skyFactor, 0.0, 1.0), step(0.5, vFloor));
    xelOutput(vec4(tex.rgb, tex.a * near * horizon * shown));
}
END

technique SkyLayers
pass
vertex SkyVS
fragment SkyFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaTestEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
