effect 1
# The aura round the three-form boss. AuraBody draws the visible groups lit and tinted by the aura
# colour at RingAlpha x EffectAlpha; AuraSheen adds a bright band running round the rings, scaled by
# RingLevel, at EffectAlpha; AuraGlow adds the soft discs of the glow groups (told apart by their
# half-transparent surface) at EffectAlpha, and everything else at RingAlpha. AuraTime carries two
# slow phases, AuraFlash the boss's hit flash. xelTFactor adds its rgb and scales the opacity;
# xelBreakFactor pushes faces out along their normals. Matrices are row-vector matrices.

param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param float4 xelVSZDistanceVector = 0 0 1 0
param float4 xelVSLightDir = 0 0 -1 0
param float4 xelLightDir = 0 0 1 0
param float4 xelAmbientColor = 0.3 0.3 0.3 0
param float4 xelDiffuseColor = 0.7 0.7 0.7 0
param float xelBreakFactor = 0
param int xelCullMode = 1
param int xelTextureColorOp = 4
param int xelDestBlend = 6
param int xelZEnable = 1
param bool xelZWriteEnable = false
param texture xelTexture
param float4 AuraTime = 0 0 0 0
param float4 AuraColor = 1 0.6 0.3 1
param float AuraFlash = 0
param float RingAlpha = 1
param float RingLevel = 1
param float EffectAlpha = 1

shader AuraVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSLightDir;
uniform float xelBreakFactor;
out vec4 vColor;
out vec3 vPos;
out float vLight;
void main() {
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    // A pulse breaks a ring's segments apart, a tenth of its radius per unit.
    vec4 p = vec4(aPos.xyz + n * xelBreakFactor * 0.1, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vLight = max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = aColor;
    vPos = aPos.xyz;
}
END

shader BodyFS <<END
uniform vec4 xelTFactor;
uniform vec4 AuraColor;
uniform float AuraFlash;
uniform float RingAlpha;
uniform float EffectAlpha;
in vec4 vColor;
in vec3 vPos;
in float vLight;
void main() {
    vec3 lit = vColor.rgb * (0.45 + 0.55 * vLight);
    vec3 c = mix(lit, AuraColor.rgb, 0.45) + vec3(clamp(AuraFlash, 0.0, 1.0) * 0.6);
    vec4 o = vec4(c + xelTFactor.rgb, vColor.a * RingAlpha * EffectAlpha * 0.85 * xelTFactor.a);
    xelOutput(o);
}
END

shader SheenFS <<END
uniform vec4 xelTFactor;
uniform vec4 AuraColor;
uniform vec4 AuraTime;
uniform float RingAlpha;
uniform float RingLevel;
uniform float EffectAlpha;
in vec4 vColor;
in vec3 vPos;
in float vLight;
void main() {
    float turn = atan(vPos.y, vPos.x);
    float band = pow(0.5 + 0.5 * sin(turn * 3.0 - AuraTime.y * 40.0 - AuraTime.x * 90.0), 4.0);
    float strength = (0.25 + 0.75 * band) * clamp(RingLevel, 0.0, 2.0) * RingAlpha * EffectAlpha * xelTFactor.a;
    xelOutput(vec4(AuraColor.rgb * strength * vColor.a + xelTFactor.rgb * strength, 1.0));
}
END

shader GlowFS <<END
uniform vec4 xelTFactor;
uniform vec4 AuraColor;
uniform float RingAlpha;
uniform float EffectAlpha;
in vec4 vColor;
in vec3 vPos;
in float vLight;
void main() {
    float glow = clamp((1.0 - vColor.a) * 2.0, 0.0, 1.0);
    float r = clamp(length(vPos.xz), 0.0, 1.0);
    float soft = (1.0 - r) * (1.0 - r);
    float strength = glow * soft * EffectAlpha + (1.0 - glow) * RingAlpha * 0.3;
    xelOutput(vec4(AuraColor.rgb * strength * xelTFactor.a, 1.0));
}
END

technique AuraBody
annotate AuraBody Override "TransformLight"
pass
vertex AuraVS
fragment BodyFS
state CullMode 1
state ZEnable 1
state ZWriteEnable 0
state AlphaTestEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique AuraSheen
annotate AuraSheen Override "TransformLight"
pass
vertex AuraVS
fragment SheenFS
state CullMode 1
state ZEnable 1
state ZWriteEnable 0
state AlphaTestEnable 0
state AlphaBlendEnable 1
state SrcBlend 2
state DestBlend 2

technique AuraGlow
annotate AuraGlow Override "TransformLight"
pass
vertex AuraVS
fragment GlowFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaTestEnable 0
state AlphaBlendEnable 1
state SrcBlend 2
state DestBlend 2
