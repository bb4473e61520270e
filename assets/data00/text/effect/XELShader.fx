effect 1
# The standard mesh effect: unlit and lit, each with and without linear fog. Every technique's alpha
# is vertex alpha x texture alpha x colour factor alpha (MaterialAlpha), so an opaque material is
# drawn without blending.
# Matrices are row-vector matrices (m * v in GLSL applies v·M).

param float4x4 xelVSMatrix
param float4x4 xelVSMatrixToView
param float4x4 xelVSMatrixToWorld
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

shader UnlitVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSZDistanceVector;
uniform float xelBreakFactor;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
out vec4 vColor;
out vec2 vUv;
out float vDepth;
out float vKeep;
flat out vec3 vFog;
void main() {
    // The break factor pushes every corner out along its normal; 0 changes nothing.
    vec4 p = vec4(aPos.xyz + aNormal * xelBreakFactor, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vDepth = dot(p, xelVSZDistanceVector);
    // How much of the colour the fog keeps runs linearly with the depth, as the depth does across a
    // triangle, so it is worked out per corner; only its clamp needs each pixel.
    float span = xelFogEnd - xelFogStart;
    vKeep = span != 0.0 ? (xelFogEnd - vDepth) / span : 1.0;
    vFog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
    vColor = aColor;
    vUv = aUv;
}
END

shader LitVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSZDistanceVector;
uniform vec4 xelVSLightDir;
uniform vec4 xelAmbientColor;
uniform vec4 xelDiffuseColor;
uniform float xelBreakFactor;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
out vec4 vColor;
out vec2 vUv;
out float vDepth;
out float vKeep;
flat out vec3 vFog;
void main() {
    vec4 p = vec4(aPos.xyz + aNormal * xelBreakFactor, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vDepth = dot(p, xelVSZDistanceVector);
    float span = xelFogEnd - xelFogStart;
    vKeep = span != 0.0 ? (xelFogEnd - vDepth) / span : 1.0;
    vFog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    float diffuse = max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = vec4(aColor.rgb * (xelAmbientColor.rgb + xelDiffuseColor.rgb * diffuse), aColor.a);
    vUv = aUv;
}
END

shader PlainFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = xelMaterialTexel(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    // The colour factor adds a flash and scales the opacity.
    c = xelColorFactor(c);
    xelOutput(c);
}
END

shader FogFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
in vec4 vColor;
in vec2 vUv;
in float vKeep;
flat in vec3 vFog;
void main() {
    vec4 tex = xelMaterialTexel(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    c = xelColorFactor(c);
    c.rgb = mix(vFog, c.rgb, clamp(vKeep, 0.0, 1.0));
    xelOutput(c);
}
END

technique Transform
annotate Transform MaterialAlpha "vertex, texture, factor"
pass
vertex UnlitVS
fragment PlainFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp

technique TransformFog
annotate TransformFog MaterialAlpha "vertex, texture, factor"
pass
vertex UnlitVS
fragment FogFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp

technique TransformLight
annotate TransformLight MaterialAlpha "vertex, texture, factor"
pass
vertex LitVS
fragment PlainFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp

technique TransformLightFog
annotate TransformLightFog MaterialAlpha "vertex, texture, factor"
pass
vertex LitVS
fragment FogFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp
