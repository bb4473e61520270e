effect 1
# The last normal stage's timeline background: five looks of its two scenes. Scene B, the backdrop,
# is banded and turned by PhaseAngle (0..2 pi); its echo passes replay past views, additive, faded
# by EchoAlpha. Scene A, the rig, is lit and wears its plating; the spin node glows additively. PhaseBlend is the look's
# cross-fade weight, TimelineFlash a decaying flash, TimelineLevel an effect strength, TimelineNoise
# four fresh values each frame, TimelineDrift four slow drifts, RampLevel the rising glow of look D
# and TintColor the bound node's colour in look D. xelTFactor adds its rgb and scales the opacity
# (the fade nodes' alpha arrives there). Matrices are row-vector matrices (m * v applies v·M).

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
param float PhaseAngle = 0
param float PhaseBlend = 1
param float EchoAlpha = 0
param float TimelineFlash = 0
param float TimelineLevel = 0
param float4 TimelineNoise = 0 0 0 0
param float4 TimelineDrift = 0 0 0 0
param float RampLevel = 0
param float4 TintColor = 1 1 1 1

shader TimelineVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSLightDir;
uniform vec4 xelAmbientColor;
uniform vec4 xelDiffuseColor;
out vec4 vColor;
out vec4 vLit;
out vec3 vPos;
out float vLight;
out vec2 vUv;
void main() {
    vec4 p = vec4(aPos.xyz, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    vLight = max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = aColor;
    vLit = vec4(aColor.rgb * (xelAmbientColor.rgb + xelDiffuseColor.rgb * vLight), aColor.a);
    vPos = aPos.xyz;
    vUv = aUv;
}
END

shader BackAFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float band = 0.5 + 0.5 * sin(vPos.y * 9.0 + PhaseAngle + TimelineDrift.x * 12.0);
    vec3 tint = vec3(0.55, 0.42, 1.0);
    // The bands' troughs thin out, so the rift's rubble and dust show between them.
    vec4 c = vec4(vColor.rgb * tint * (0.55 + 0.45 * band) * 0.3, vColor.a * (0.2 + 0.4 * band) * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader EchoAFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float band = 0.5 + 0.5 * sin(vPos.y * 9.0 + PhaseAngle);
    vec4 c = vec4(vColor.rgb * vec3(0.7, 0.45, 1.0) * band * EchoAlpha * PhaseBlend * 0.15, 1.0);
    xelOutput(c);
}
END

shader FrontAFS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    // The plating's picture; a plain or alpha-only surface keeps its lit colour.
    vec4 plate = texture(xelTexture, vUv);
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(1.0);
    vec4 c = vec4(0.75 * vLit.rgb * plate.rgb * vec3(0.85, 0.8, 1.0), vLit.a * plate.a * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader SpinAFS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    vec4 plate = texture(xelTexture, vUv);
    // Lamps and cores have no plating: they glow about as much as a plate does, keeping their colour.
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(0.35);
    float pulse = 0.6 + 0.4 * sin(PhaseAngle * 4.0);
    // The pass covers the whole rig, so the glow follows its plating rather than washing it white.
    vec4 c = vec4(vColor.rgb * plate.rgb * vec3(0.9, 0.6, 1.0) * pulse * 0.6 * PhaseBlend * xelTFactor.a, 1.0);
    xelOutput(c);
}
END

shader BackBFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float band = 0.5 + 0.5 * sin(vPos.x * 7.0 - PhaseAngle + TimelineDrift.y * 12.0);
    vec3 tint = vec3(1.0, 0.62, 0.3);
    vec4 c = vec4(vColor.rgb * tint * (0.5 + 0.5 * band) * 0.3, vColor.a * 0.6 * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader FlashBFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    // A glow over the whole backdrop, kept faint enough that bullets still stand out on it.
    vec4 c = vec4(vec3(1.0, 0.9, 0.75) * clamp(TimelineFlash, 0.0, 1.0) * PhaseBlend * 0.22, 1.0);
    xelOutput(c);
}
END

shader FrontBFS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    // The plating's picture; a plain or alpha-only surface keeps its lit colour.
    vec4 plate = texture(xelTexture, vUv);
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(1.0);
    vec4 c = vec4(0.75 * vLit.rgb * plate.rgb * vec3(1.0, 0.85, 0.7), vLit.a * plate.a * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader SpinFS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    vec4 plate = texture(xelTexture, vUv);
    // Lamps and cores have no plating: they glow about as much as a plate does, keeping their colour.
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(0.35);
    float pulse = 0.5 + 0.5 * sin(PhaseAngle * 4.0 + TimelineNoise.x * 0.5);
    // The pass covers the whole rig: its plating warms as the beam charges (level 0..1) but stays
    // dark enough that the boss's shots stand out on it.
    float level = clamp(TimelineLevel, 0.0, 1.0);
    vec3 glow = plate.rgb * mix(vec3(0.8, 0.7, 1.0), vec3(1.0, 0.75, 0.5), level);
    vec4 c = vec4(vColor.rgb * glow * (0.25 + 0.25 * pulse + 0.4 * level) * PhaseBlend * xelTFactor.a, 1.0);
    xelOutput(c);
}
END

shader BackCFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float band = 0.5 + 0.5 * sin(vPos.z * 9.0 + PhaseAngle + TimelineDrift.z * 12.0);
    // A deep teal: the boss's red shots must stand out from it as from the other looks.
    vec3 tint = vec3(0.22, 0.72, 0.82);
    vec4 c = vec4(vColor.rgb * tint * (0.45 + 0.55 * band) * 0.15, vColor.a * 0.6 * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader EchoCFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float band = 0.5 + 0.5 * sin(vPos.z * 9.0 + PhaseAngle);
    vec4 c = vec4(vColor.rgb * vec3(0.3, 0.9, 0.95) * band * EchoAlpha * PhaseBlend * 0.15, 1.0);
    xelOutput(c);
}
END

shader FrontCFS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    // The plating's picture; a plain or alpha-only surface keeps its lit colour.
    vec4 plate = texture(xelTexture, vUv);
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(1.0);
    vec4 c = vec4(0.75 * vLit.rgb * plate.rgb * vec3(0.75, 0.95, 1.0), vLit.a * plate.a * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader BackDFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float band = 0.5 + 0.5 * sin(length(vPos) * 5.0 - PhaseAngle * 2.0 + TimelineDrift.w * 12.0);
    // A deep crimson, dark enough that the boss's red and orange shots stand out from it.
    vec3 tint = vec3(0.6, 0.17, 0.22) * (1.0 + min(RampLevel, 10.0) * 0.05);
    vec4 c = vec4(vColor.rgb * tint * (0.5 + 0.5 * band) * 0.3, vColor.a * 0.6 * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader EchoDFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float band = 0.5 + 0.5 * sin(length(vPos) * 5.0 - PhaseAngle * 2.0);
    vec4 c = vec4(vColor.rgb * vec3(1.0, 0.35, 0.4) * band * EchoAlpha * PhaseBlend * 0.08, 1.0);
    xelOutput(c);
}
END

shader FrontDFS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    // The plating's picture; a plain or alpha-only surface keeps its lit colour.
    vec4 plate = texture(xelTexture, vUv);
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(1.0);
    vec3 tint = mix(vec3(1.0), TintColor.rgb, 0.5);
    vec4 c = vec4(0.75 * vLit.rgb * plate.rgb * vec3(1.0, 0.8, 0.8) * tint, vLit.a * plate.a * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader BackEFS <<END
uniform vec4 xelTFactor;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
void main() {
    float flicker = 0.85 + 0.15 * TimelineNoise.y;
    float band = 0.5 + 0.5 * sin(vPos.y * 12.0 + PhaseAngle * 3.0);
    vec4 c = vec4(vColor.rgb * vec3(1.0, 0.92, 0.7) * (0.5 + 0.5 * band) * flicker * 0.3, vColor.a * 0.6 * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader FrontEFS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    // The plating's picture; a plain or alpha-only surface keeps its lit colour.
    vec4 plate = texture(xelTexture, vUv);
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(1.0);
    vec4 c = vec4(0.75 * vLit.rgb * plate.rgb * vec3(1.0, 0.95, 0.8) * (0.9 + 0.1 * TimelineNoise.z), vLit.a * plate.a * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader FrontEDot3FS <<END
uniform vec4 xelTFactor;
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform float PhaseAngle;
uniform float PhaseBlend;
uniform float EchoAlpha;
uniform float TimelineFlash;
uniform float TimelineLevel;
uniform vec4 TimelineNoise;
uniform vec4 TimelineDrift;
uniform float RampLevel;
uniform vec4 TintColor;
in vec4 vColor;
in vec4 vLit;
in vec3 vPos;
in float vLight;
in vec2 vUv;
void main() {
    // The plating's picture; a plain or alpha-only surface keeps its lit colour.
    vec4 plate = texture(xelTexture, vUv);
    if (xelTextureColorOp == 3)
        plate.rgb = vec3(1.0);
    float shade = vLight * vLight;
    vec3 lit = 0.75 * vColor.rgb * plate.rgb * (0.35 + 0.9 * shade);
    vec4 c = vec4(lit * vec3(1.0, 0.95, 0.8) * (0.9 + 0.1 * TimelineNoise.z), vColor.a * plate.a * PhaseBlend);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

# Backdrop passes neither test nor write depth and show both faces; echoes, flashes and the spin
# node add light; the rig is drawn with depth and blended by its opacity.

technique TechA_Back
annotate TechA_Back Override "TransformLight"
pass
vertex TimelineVS
fragment BackAFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechA_Echo
annotate TechA_Echo Override "TransformLight"
pass
vertex TimelineVS
fragment EchoAFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique TechA_Front
annotate TechA_Front Override "TransformLight"
pass
vertex TimelineVS
fragment FrontAFS
state CullMode xelCullMode
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechA_Spin
annotate TechA_Spin Override "TransformLight"
pass
vertex TimelineVS
fragment SpinAFS
state CullMode 1
state ZEnable 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique TechB_Back
annotate TechB_Back Override "TransformLight"
pass
vertex TimelineVS
fragment BackBFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechB_Flash
annotate TechB_Flash Override "TransformLight"
pass
vertex TimelineVS
fragment FlashBFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique TechB_Front
annotate TechB_Front Override "TransformLight"
pass
vertex TimelineVS
fragment FrontBFS
state CullMode xelCullMode
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique Tech_Spin
annotate Tech_Spin Override "TransformLight"
pass
vertex TimelineVS
fragment SpinFS
state CullMode 1
state ZEnable 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique TechC_Back
annotate TechC_Back Override "TransformLight"
pass
vertex TimelineVS
fragment BackCFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechC_Echo
annotate TechC_Echo Override "TransformLight"
pass
vertex TimelineVS
fragment EchoCFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique TechC_Front
annotate TechC_Front Override "TransformLight"
pass
vertex TimelineVS
fragment FrontCFS
state CullMode xelCullMode
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechD_Back
annotate TechD_Back Override "TransformLight"
pass
vertex TimelineVS
fragment BackDFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechD_Echo
annotate TechD_Echo Override "TransformLight"
pass
vertex TimelineVS
fragment EchoDFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique TechD_Front
annotate TechD_Front Override "TransformLight"
pass
vertex TimelineVS
fragment FrontDFS
state CullMode xelCullMode
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechE_Back
annotate TechE_Back Override "TransformLight"
pass
vertex TimelineVS
fragment BackEFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechE_Front
annotate TechE_Front Override "TransformLight"
pass
vertex TimelineVS
fragment FrontEFS
state CullMode xelCullMode
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique TechE_FrontDot3
annotate TechE_FrontDot3 Override "TransformLight"
pass
vertex TimelineVS
fragment FrontEDot3FS
state CullMode xelCullMode
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
