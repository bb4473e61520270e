effect 1
# The shell round an actor: an armoured ball of plates (its shape already blended) lit by the
# stage's key light, rippling with the time. The seams between the plates glow with the level,
# from a dull red to white-hot, and the plates warm with it; a hit flashes it pale. Drawn over what
# is behind without writing depth, so only the faces towards the camera are kept: the far side
# would otherwise show through the near one.

param float4x4 sphereWorldView
param float4x4 sphereWorldViewProj
param float sphereTime = 0
param float sphereLevel = 0
param float sphereAlpha = 1
param float sphereFlash = 0
param texture sphereTexture
annotate sphereTexture File "data\visual\picture\DelegatorShell.png"

shader SphereVS <<END
uniform mat4 sphereWorldView;
uniform mat4 sphereWorldViewProj;
uniform float sphereTime;
uniform float sphereLevel;
out vec3 vNormal;
out vec3 vView;
out vec3 vDir;
out float vRipple;
void main() {
    float ripple = sin(aUv.y * 25.0 + sphereTime * 4.0) * sin(aUv.x * 37.7 - sphereTime * 3.0);
    vec3 p = aPos.xyz + aNormal * ripple * (0.02 + 0.06 * sphereLevel);
    gl_Position = xelToClip(sphereWorldViewProj * vec4(p, 1.0));
    vNormal = (sphereWorldView * vec4(aNormal, 0.0)).xyz;
    vView = (sphereWorldView * vec4(p, 1.0)).xyz;
    vDir = aPos.xyz;
    vRipple = ripple;
}
END

shader SphereFS <<END
uniform sampler2D sphereTexture;
uniform float sphereLevel;
uniform float sphereAlpha;
uniform float sphereFlash;
in vec3 vNormal;
in vec3 vView;
in vec3 vDir;
in float vRipple;
void main() {
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, -1.0);
    vec3 toEye = length(vView) > 0.0 ? -normalize(vView) : vec3(0.0, 0.0, -1.0);
    float facing = dot(n, toEye);
    if (facing < 0.0)
        discard;
    // The plates wrap the ball by longitude and latitude, worked out here so that the strip's
    // closing column does not squeeze the whole picture into one band.
    vec3 d = length(vDir) > 0.0 ? normalize(vDir) : vec3(0.0, 0.0, 1.0);
    vec2 uv = vec2(atan(d.y, d.x) / 6.2831853 + 0.5, acos(clamp(d.z, -1.0, 1.0)) / 3.1415927);
    vec4 tex = textureLod(sphereTexture, uv, 0.0);
    float level = clamp(sphereLevel, 0.0, 1.0);
    // The key light from the upper left and in front, as the stage's models are lit.
    vec3 light = normalize(vec3(-0.45, 0.55, -0.7));
    float diffuse = max(dot(n, light), 0.0);
    vec3 halfway = normalize(light + toEye);
    float specular = pow(max(dot(n, halfway), 0.0), 24.0);
    vec3 plate = tex.rgb * mix(vec3(1.0), vec3(1.15, 1.0, 0.85), level);
    vec3 colour = plate * (0.3 + 0.8 * diffuse) + vec3(1.0, 0.85, 0.65) * specular * 0.45 * tex.a;
    vec3 glow = mix(vec3(0.75, 0.12, 0.05), vec3(1.0, 0.92, 0.6), level) * (0.7 + 0.3 * vRipple);
    colour = mix(glow, colour, tex.a);
    // The rim catches a little of the charge's colour, so the ball stands off the background.
    float rim = 1.0 - clamp(facing, 0.0, 1.0);
    colour += glow * pow(rim, 3.0) * (0.25 + 0.35 * level);
    colour = mix(colour, vec3(1.0, 0.95, 0.9), 0.6 * clamp(sphereFlash, 0.0, 1.0));
    // Faint at rest and solid when charged, as the level sets the opacity it is handed.
    float alpha = sqrt(clamp(sphereAlpha, 0.0, 1.0));
    xelOutput(vec4(colour, alpha));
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
state DestBlend 6
