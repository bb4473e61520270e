effect 1
# The emblem behind the system screens: a faint blue body, then bright bands that drift with the
# backdrop's scroll. Both passes add onto the picture.

param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param float4 xelVSLightDir = 0 0 -1 0
param float4 xelLightDir = 0 0 1 0
param float xelScroll = 0

shader EmblemVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSLightDir;
out vec4 vColor;
out float vBand;
void main() {
    vec4 p = vec4(aPos.xyz, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    float light = 0.4 + 0.6 * max(dot(n, xelVSLightDir.xyz), 0.0);
    vColor = vec4(vec3(0.125, 0.25, 1.0) * light, 1.0);
    vBand = aPos.x + aPos.y;
}
END

shader BodyFS <<END
uniform vec4 xelTFactor;
in vec4 vColor;
in float vBand;
void main() {
    xelOutput(vec4(vColor.rgb + xelTFactor.rgb, vColor.a * xelTFactor.a));
}
END

shader BandsFS <<END
uniform vec4 xelTFactor;
uniform float xelScroll;
in vec4 vColor;
in float vBand;
void main() {
    float band = 0.5 + 0.5 * sin((vBand + xelScroll * 0.05) * 0.8);
    xelOutput(vec4(vColor.rgb + xelTFactor.rgb, vColor.a * xelTFactor.a * band * band));
}
END

technique EmblemBody
pass
vertex EmblemVS
fragment BodyFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

technique EmblemBands
pass
vertex EmblemVS
fragment BandsFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2

# The emblem's meshes are lit ones: both techniques stand in for the lit standard technique.
annotate EmblemBody Override "TransformLight"
annotate EmblemBands Override "TransformLight"
