effect 1
# The stage objects (the tracked floor's tiles, the scrolling field): the lit, fogged drawing with a
# slow swell running across them.
# xelTime grows by one every 120 frames; xelStrength is the swell's height in model units (0 holds
# the tiles still). Matrices are row-vector matrices (m * v in GLSL applies v·M).

param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param float4 xelVSZDistanceVector = 0 0 1 0
param float4 xelVSLightDir = 0 0 -1 0
param float4 xelLightDir = 0 0 1 0
param float4 xelAmbientColor = 0.3 0.3 0.3 0
param float4 xelDiffuseColor = 0.7 0.7 0.7 0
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
param float xelTime = 0
param float xelStrength = 0

shader SwellVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSZDistanceVector;
uniform vec4 xelVSLightDir;
uniform vec4 xelAmbientColor;
uniform vec4 xelDiffuseColor;
uniform float xelTime;
uniform float xelStrength;
out vec4 vColor;
out vec2 vUv;
out float vDepth;
void main() {
    float swell = sin(6.2831853 * xelTime + 3.0 * (aPos.x + aPos.y));
    vec4 p = vec4(aPos.xyz + vec3(0.0, 0.0, xelStrength * swell), 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vDepth = dot(p, xelVSZDistanceVector);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    float diffuse = max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = vec4(aColor.rgb * (xelAmbientColor.rgb + xelDiffuseColor.rgb * diffuse), aColor.a);
    vUv = aUv;
}
END

shader FogFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    vec3 fog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
    float span = xelFogEnd - xelFogStart;
    float keep = span != 0.0 ? clamp((xelFogEnd - vDepth) / span, 0.0, 1.0) : 1.0;
    c.rgb = mix(fog, c.rgb, keep);
    xelOutput(c);
}
END

technique StageObjectDraw
annotate StageObjectDraw Override "TransformLightFog"
pass
vertex SwellVS
fragment FogFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend

# The scrolling field's overlay: the same fogged drawing laid over the field additively, without
# writing depth, so the haze brightens what is behind it and hides nothing.
technique ScrollerOverlay
annotate ScrollerOverlay Override "TransformLightFog"
pass
vertex SwellVS
fragment FogFS
state CullMode 1
state ZEnable xelZEnable
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
