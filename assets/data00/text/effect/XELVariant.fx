effect 1
# The variant scenes' effect: the techniques and parameters of the stage scene effect, with a cold
# look of their own. The cycle pulses a violet-blue tint in place of the turning hue.
# xelCycle runs 0..1 (or flickers), xelFade is the fade level, xelLevelA and xelLevelB the
# strengths of the main look and of the additive glow pass.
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
out vec4 vColor;
out vec2 vUv;
out float vDepth;
void main() {
    // The break factor pushes every corner out along its normal; 0 changes nothing.
    vec4 p = vec4(aPos.xyz + aNormal * xelBreakFactor, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vDepth = dot(p, xelVSZDistanceVector);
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
out vec4 vColor;
out vec2 vUv;
out float vDepth;
void main() {
    vec4 p = vec4(aPos.xyz + aNormal * xelBreakFactor, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vDepth = dot(p, xelVSZDistanceVector);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    float diffuse = max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = vec4(aColor.rgb * (xelAmbientColor.rgb + xelDiffuseColor.rgb * diffuse), aColor.a);
    vUv = aUv;
}
END

shader PlainFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    // The colour factor adds a flash and scales the opacity.
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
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

param float xelCycle = 0
param float xelLevelA = 1
param float xelFade = 0
param float xelLevelB = 0

shader CycleFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform float xelCycle;
uniform float xelLevelA;
uniform float xelFade;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    // A cold tint that swells and fades once per cycle, as far as the fade has come.
    vec3 hue = vec3(0.55, 0.6, 1.0) + 0.25 * sin(6.2831853 * xelCycle);
    c.rgb = mix(c.rgb, c.rgb * hue, clamp(xelFade * xelLevelA, 0.0, 1.0));
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader CycleFogFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform float xelCycle;
uniform float xelLevelA;
uniform float xelFade;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    vec3 hue = vec3(0.55, 0.6, 1.0) + 0.25 * sin(6.2831853 * xelCycle);
    c.rgb = mix(c.rgb, c.rgb * hue, clamp(xelFade * xelLevelA, 0.0, 1.0));
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    vec3 fog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
    float span = xelFogEnd - xelFogStart;
    float keep = span != 0.0 ? clamp((xelFogEnd - vDepth) / span, 0.0, 1.0) : 1.0;
    c.rgb = mix(fog, c.rgb, keep);
    xelOutput(c);
}
END

shader FlickerFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform float xelCycle;
uniform float xelLevelA;
uniform float xelFade;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    // The cycle value darkens the scene by up to half of the faded strength.
    c.rgb *= 1.0 - clamp(xelFade * xelLevelA, 0.0, 1.0) * xelCycle * 0.5;
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader FlickerFogFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform float xelCycle;
uniform float xelLevelA;
uniform float xelFade;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    c.rgb *= 1.0 - clamp(xelFade * xelLevelA, 0.0, 1.0) * xelCycle * 0.5;
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    vec3 fog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
    float span = xelFogEnd - xelFogStart;
    float keep = span != 0.0 ? clamp((xelFogEnd - vDepth) / span, 0.0, 1.0) : 1.0;
    c.rgb = mix(fog, c.rgb, keep);
    xelOutput(c);
}
END

shader FlatFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform float xelLevelA;
uniform float xelFade;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    // The scene fades toward one flat grey of level A.
    c.rgb = mix(c.rgb, vec3(xelLevelA), clamp(xelFade, 0.0, 1.0));
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader GlowFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float xelLevelB;
uniform float xelFade;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    // Added onto the picture: nothing at fade 0.
    c.rgb *= clamp(xelFade * xelLevelB, 0.0, 1.0);
    xelOutput(c);
}
END

shader GlowFogFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float xelLevelB;
uniform float xelFade;
uniform float xelFogStart;
uniform float xelFogEnd;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    float span = xelFogEnd - xelFogStart;
    float keep = span != 0.0 ? clamp((xelFogEnd - vDepth) / span, 0.0, 1.0) : 1.0;
    // The glow fades out with the fog instead of taking its colour.
    c.rgb *= clamp(xelFade * xelLevelB, 0.0, 1.0) * keep;
    xelOutput(c);
}
END
technique Transform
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

technique SceneCycle
annotate SceneCycle Override "TransformLight"
pass
vertex LitVS
fragment CycleFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp
technique SceneCycleFog
annotate SceneCycleFog Override "TransformLightFog"
pass
vertex LitVS
fragment CycleFogFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp
technique SceneFlicker
annotate SceneFlicker Override "TransformLight"
pass
vertex LitVS
fragment FlickerFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp
technique SceneFlickerFog
annotate SceneFlickerFog Override "TransformLightFog"
pass
vertex LitVS
fragment FlickerFogFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp
technique SceneFlat
annotate SceneFlat Override "TransformLight"
pass
vertex LitVS
fragment FlatFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp
technique SceneGlow
annotate SceneGlow Override "TransformLight"
pass
vertex LitVS
fragment GlowFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
state ColorOp xelTextureColorOp
technique SceneGlowFog
annotate SceneGlowFog Override "TransformLightFog"
pass
vertex LitVS
fragment GlowFogFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
state ColorOp xelTextureColorOp
