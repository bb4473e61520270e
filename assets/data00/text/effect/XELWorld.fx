effect 1
# The stage camera's look on stage 6: the scene in its own colours, tinted by a hue that sweeps
# once every 20 seconds as xelRamp runs from 0 to 1; then a faint glow of the same hue added on.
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
param int xelCullMode = 3
param int xelTextureColorOp = 4
param int xelDestBlend = 6
param int xelZEnable = 1
param bool xelZWriteEnable = true
param texture xelTexture
param float xelRamp = 0

shader LitVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSLightDir;
uniform vec4 xelAmbientColor;
uniform vec4 xelDiffuseColor;
uniform float xelBreakFactor;
out vec4 vColor;
out vec2 vUv;
void main() {
    vec4 p = vec4(aPos.xyz + aNormal * xelBreakFactor, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    float diffuse = max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = vec4(aColor.rgb * (xelAmbientColor.rgb + xelDiffuseColor.rgb * diffuse), aColor.a);
    vUv = aUv;
}
END

shader RampFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform float xelRamp;
in vec4 vColor;
in vec2 vUv;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec4 c = vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a);
    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (xelRamp + vec3(0.0, 0.33, 0.67)));
    c.rgb = mix(c.rgb, c.rgb * (0.5 + hue), 0.5);
    c.rgb += xelTFactor.rgb;
    c.a *= xelTFactor.a;
    xelOutput(c);
}
END

shader RampGlowFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform float xelRamp;
in vec4 vColor;
in vec2 vUv;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec3 c = xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb;
    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (xelRamp + vec3(0.0, 0.33, 0.67)));
    xelOutput(vec4(c * hue * 0.25, vColor.a * tex.a * xelTFactor.a));
}
END

technique WorldRamp
pass
vertex LitVS
fragment RampFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend xelDestBlend
state ColorOp xelTextureColorOp

technique WorldRampGlow
pass
vertex LitVS
fragment RampGlowFS
state CullMode xelCullMode
state ZEnable xelZEnable
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
state ColorOp xelTextureColorOp

# The stage's meshes are lit ones: both techniques stand in for the lit standard technique.
annotate WorldRamp Override "TransformLight"
annotate WorldRampGlow Override "TransformLight"
