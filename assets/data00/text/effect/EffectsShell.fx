effect 1
# The shell the effects overlay wraps round a node: lit panels added onto the picture.
# xelShellTime counts 45-frame steps: 0..1 while the shell appears and 1..2 while it vanishes
# (ShellAppear: it brightens, then dims, with a bright band sweeping up the panels), and it keeps
# counting while ShellHold holds the shell with a slow shimmer.

param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param float4 xelVSLightDir = 0 0 -1 0
param float4 xelLightDir = 0 0 1 0
param float4 xelAmbientColor = 0.3 0.3 0.3 0
param float4 xelDiffuseColor = 0.7 0.7 0.7 0
param int xelCullMode = 1
param int xelTextureColorOp = 3
param texture xelTexture
param float xelShellTime = 0

shader ShellVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSLightDir;
uniform vec4 xelAmbientColor;
uniform vec4 xelDiffuseColor;
out vec4 vColor;
out float vHeight;
void main() {
    vec4 p = vec4(aPos.xyz, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    // Both faces of a panel catch the light.
    float diffuse = abs(dot(n, xelVSLightDir.xyz));
    vColor = vec4(aColor.rgb * (xelAmbientColor.rgb + xelDiffuseColor.rgb * diffuse), aColor.a);
    vHeight = aPos.y;
}
END

shader AppearFS <<END
uniform float xelShellTime;
uniform vec4 xelTFactor;
in vec4 vColor;
in float vHeight;
void main() {
    float t = xelShellTime;
    float level = clamp(t < 1.0 ? t : 2.0 - t, 0.0, 1.0);
    float sweep = fract(t) * 14.0 - 7.0;
    float band = max(0.0, 1.0 - abs(vHeight - sweep) / 1.5);
    xelOutput(vec4(vColor.rgb * (0.6 + band) + xelTFactor.rgb, vColor.a * level * 0.7 * xelTFactor.a));
}
END

shader HoldFS <<END
uniform float xelShellTime;
uniform vec4 xelTFactor;
in vec4 vColor;
in float vHeight;
void main() {
    float shimmer = 0.55 + 0.15 * sin(xelShellTime * 6.2831853 + vHeight * 0.8);
    xelOutput(vec4(vColor.rgb * 0.6 + xelTFactor.rgb, vColor.a * shimmer * 0.7 * xelTFactor.a));
}
END

technique ShellAppear
pass
vertex ShellVS
fragment AppearFS
state CullMode 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique ShellHold
pass
vertex ShellVS
fragment HoldFS
state CullMode 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

# The shell's panels are lit meshes: both techniques stand in for the lit standard technique.
annotate ShellAppear Override "TransformLight"
annotate ShellHold Override "TransformLight"
