effect 1
# The scene drawn at an actor's node: each object lit per pixel by the stage view's directional
# light; the tint's colour is added (multiply-add) and its alpha is the scene's opacity.

param float4x4 graphMatrix
param float4x4 graphWorld
param float4 TintColor = 0 0 0 1
param float4 graphAmbient = 0.3 0.3 0.3 1
param float4 graphDiffuse = 0.7 0.7 0.7 1
param float4 graphLightDir = 1 -2 1 1
param int graphCull = 3
param texture graphTexture

shader GraphVS <<END
uniform mat4 graphMatrix;
uniform mat4 graphWorld;
out vec4 vColor;
out vec2 vUv;
out vec3 vNormal;
void main() {
    gl_Position = xelToClip(graphMatrix * vec4(aPos.xyz, 1.0));
    vNormal = (graphWorld * vec4(aNormal, 0.0)).xyz;
    vColor = aColor;
    vUv = aUv;
}
END

shader GraphMulAddFS <<END
uniform sampler2D graphTexture;
uniform vec4 TintColor;
uniform vec4 graphAmbient;
uniform vec4 graphDiffuse;
uniform vec4 graphLightDir;
in vec4 vColor;
in vec2 vUv;
in vec3 vNormal;
void main() {
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
    vec3 l = normalize(graphLightDir.xyz);
    float d = max(dot(n, -l), 0.0);
    vec4 tex = texture(graphTexture, vUv);
    vec3 lit = vColor.rgb * tex.rgb * (graphAmbient.rgb + graphDiffuse.rgb * d) + TintColor.rgb;
    xelOutput(vec4(lit, vColor.a * tex.a * TintColor.a));
}
END

shader GraphBasicFS <<END
uniform sampler2D graphTexture;
uniform vec4 TintColor;
uniform vec4 graphAmbient;
uniform vec4 graphDiffuse;
uniform vec4 graphLightDir;
in vec4 vColor;
in vec2 vUv;
in vec3 vNormal;
void main() {
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
    float d = max(dot(n, -normalize(graphLightDir.xyz)), 0.0);
    vec4 tex = texture(graphTexture, vUv);
    xelOutput(vec4(vColor.rgb * tex.rgb * (graphAmbient.rgb + graphDiffuse.rgb * d), vColor.a * tex.a * TintColor.a));
}
END

technique GraphMulAdd
pass
vertex GraphVS
fragment GraphMulAddFS
state CullMode graphCull
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6

technique GraphBasic
pass
vertex GraphVS
fragment GraphBasicFS
state CullMode graphCull
state ZEnable 1
state ZWriteEnable 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
