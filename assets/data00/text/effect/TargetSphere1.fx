effect 1
# The shell round an actor, for devices below pixel-shader version 2.0: the same look without the
# ripple.

param float4x4 sphereWorldView
param float4x4 sphereWorldViewProj
param float sphereTime = 0
param float sphereLevel = 0
param float sphereAlpha = 1
param float sphereFlash = 0

shader SphereVS <<END
uniform mat4 sphereWorldView;
uniform mat4 sphereWorldViewProj;
uniform float sphereTime;
uniform float sphereLevel;
out vec3 vNormal;
out float vRipple;
void main() {
    float ripple = 0.0;
    vec3 p = aPos.xyz + aNormal * ripple * (0.02 + 0.06 * sphereLevel);
    gl_Position = xelToClip(sphereWorldViewProj * vec4(p, 1.0));
    vNormal = (sphereWorldView * vec4(aNormal, 0.0)).xyz;
    vRipple = ripple;
}
END

shader SphereFS <<END
uniform float sphereLevel;
uniform float sphereAlpha;
uniform float sphereFlash;
in vec3 vNormal;
in float vRipple;
void main() {
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, -1.0);
    float rim = 1.0 - abs(n.z);
    vec3 cool = vec3(0.25, 0.35, 1.0);
    vec3 hot = vec3(0.7, 0.85, 1.0);
    vec3 colour = mix(cool, hot, sphereLevel) * (0.55 + 0.45 * rim) + 0.1 * vRipple;
    colour = mix(colour, vec3(1.0), clamp(sphereFlash, 0.0, 1.0));
    xelOutput(vec4(colour, sphereAlpha * (0.45 + 0.55 * rim)));
}
END

technique Sphere
pass
vertex SphereVS
fragment SphereFS
state CullMode 1
state ZEnable 1
state ZWriteEnable 0
state AlphaTestEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
