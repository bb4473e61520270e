effect 1
# The score items' models: lit in their own colours, tinted towards xelItemColor (rgb) and drawn
# at its opacity (a); glowing (added on) or solid.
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
param float4 xelItemColor = 1 1 1 1

shader LitVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSLightDir;
uniform vec4 xelAmbientColor;
uniform vec4 xelDiffuseColor;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = xelToClip(xelVSMatrix * vec4(aPos.xyz, 1.0));
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    float diffuse = max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = vec4(aColor.rgb * (xelAmbientColor.rgb + xelDiffuseColor.rgb * diffuse), aColor.a);
    vUv = aUv;
}
END

shader ItemFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
uniform vec4 xelTFactor;
uniform vec4 xelItemColor;
in vec4 vColor;
in vec2 vUv;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    vec3 c = xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb;
    c = c * 0.5 + xelItemColor.rgb;
    xelOutput(vec4(c + xelTFactor.rgb, vColor.a * tex.a * xelItemColor.a * xelTFactor.a));
}
END

technique ItemGlow
pass
vertex LitVS
fragment ItemFS
state CullMode 3
state ZEnable 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
state ColorOp xelTextureColorOp

technique ItemSolid
pass
vertex LitVS
fragment ItemFS
state CullMode 3
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
state ColorOp xelTextureColorOp

# The item meshes are lit ones: both techniques stand in for the lit standard technique.
annotate ItemGlow Override "TransformLight"
annotate ItemSolid Override "TransformLight"
