effect 1
# The player's ship and aura. A: the ship glowing cyan (added on); B: the ship as a dark
# silhouette with a pale rim; C: the aura, added on in the colour and opacity of its colour factor.
# The colour factor's opacity scales every look, so looks cross-fade by it.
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
param int xelTextureColorOp = 4
param texture xelTexture

shader PlayerVS <<END
uniform mat4 xelVSMatrix;
uniform mat4 xelVSMatrixToView;
uniform vec4 xelVSLightDir;
uniform float xelBreakFactor;
out vec4 vColor;
out vec2 vUv;
out float vLight;
out float vRim;
void main() {
    // The break factor pushes every corner out along its normal; 0 changes nothing.
    vec4 p = vec4(aPos.xyz + aNormal * xelBreakFactor, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    vLight = max(dot(n, xelVSLightDir.xyz), 0.0);
    vec3 nv = (xelVSMatrixToView * vec4(n, 0.0)).xyz;
    // 1 where the surface turns away from the viewer, 0 where it faces it.
    vRim = length(nv) > 0.0 ? 1.0 - abs(normalize(nv).z) : 0.0;
    vColor = aColor;
    vUv = aUv;
}
END

shader GlowFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
in vec4 vColor;
in vec2 vUv;
in float vLight;
in float vRim;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    float shade = 0.35 + 0.4 * vLight + 0.6 * vRim;
    vec3 c = vec3(0.3, 0.85, 1.0) * shade;
    xelOutput(vec4(c, vColor.a * tex.a * xelTFactor.a));
}
END

shader ShadeFS <<END
uniform sampler2D xelTexture;
uniform vec4 xelTFactor;
in vec4 vColor;
in vec2 vUv;
in float vLight;
in float vRim;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec3 c = mix(vec3(0.02, 0.03, 0.08), vec3(0.55, 0.7, 0.9), vRim * vRim);
    xelOutput(vec4(c, vColor.a * tex.a * xelTFactor.a));
}
END

shader AuraFS <<END
uniform vec4 xelTFactor;
in vec4 vColor;
in vec2 vUv;
in float vLight;
in float vRim;
void main() {
    // Brightest at the outline, so the aura reads as a shell round the ship.
    float edge = 0.35 + 0.65 * vRim;
    xelOutput(vec4(xelTFactor.rgb * edge, xelTFactor.a * edge));
}
END

technique PlayerGlow
pass
vertex PlayerVS
fragment GlowFS
state CullMode 3
state ZEnable 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique PlayerShade
pass
vertex PlayerVS
fragment ShadeFS
state CullMode 3
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique PlayerAura
pass
vertex PlayerVS
fragment AuraFS
state CullMode 1
state ZEnable 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

# The ship and aura meshes are lit ones: every technique stands in for the lit standard technique.
annotate PlayerGlow Override "TransformLight"
annotate PlayerShade Override "TransformLight"
annotate PlayerAura Override "TransformLight"
