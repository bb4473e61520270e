effect 1
# A marker at an actor's node: the mesh lit from the light direction in the mesh's own space, its
# rim glowing red and pulsing with the time, faded by the alpha.

param float4x4 markerWorldViewProj
param float4x4 markerWorldView
param float4x4 markerWorld
param float4 markerLightDir = 0 -1 0 0
param float markerAlpha = 1
param float markerTime = 0

shader MarkerVS <<END
uniform mat4 markerWorldViewProj;
out vec3 vNormal;
void main() {
    gl_Position = xelToClip(markerWorldViewProj * vec4(aPos.xyz, 1.0));
    vNormal = aNormal;
}
END

shader MarkerFS <<END
uniform vec4 markerLightDir;
uniform float markerAlpha;
uniform float markerTime;
in vec3 vNormal;
void main() {
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, -1.0);
    float lit = max(dot(n, markerLightDir.xyz), 0.0);
    float pulse = 0.75 + 0.25 * sin(markerTime * 6.2831853);
    vec3 colour = vec3(1.0, 0.25, 0.2) * (0.45 + 0.55 * lit) * pulse;
    xelOutput(vec4(colour, markerAlpha));
}
END

technique Marker
pass
vertex MarkerVS
fragment MarkerFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaTestEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
annotate Marker MeshFile "data\visual\marker\NodeMarker.x"
