effect 1
# The darkness over the game picture: black, as opaque as the mask cell under the pixel times the
# darkness amount, with a faint slow ripple (from the time vector) along the edges of the lights.
# The first coordinate pair spans the screen, the second the mask.

param texture xelMaskTexture
param float xelDarkness = 0
param float4 xelTime = 0 0 0 0

shader ScreenVS <<END
out vec2 vScreen;
out vec2 vMask;
void main() {
    // The quad's corners, whatever the target's size: (0, 0) top left, (1, 1) bottom right.
    gl_Position = xelToClip(vec4(aUv.x * 2.0 - 1.0, 1.0 - aUv.y * 2.0, 0.0, 1.0));
    vScreen = aUv;
    vMask = aUv2;
}
END

shader DarknessFS <<END
uniform sampler2D xelMaskTexture;
uniform float xelDarkness;
uniform vec4 xelTime;
in vec2 vScreen;
in vec2 vMask;
void main() {
    float m = texture(xelMaskTexture, vMask).a;
    // Half-dark cells (the rims of lights) shimmer by a few percent; full dark and clear stay.
    float rim = m * (1.0 - m) * 4.0;
    float ripple = sin(vScreen.x * 40.0 + vScreen.y * 30.0 + xelTime.x * 0.05) * 0.06 * rim;
    xelOutput(vec4(0.0, 0.0, 0.0, clamp(m + ripple, 0.0, 1.0) * xelDarkness));
}
END

technique Darkness
pass
vertex ScreenVS
fragment DarknessFS
state CullMode 1
state ZEnable 0
state ZWriteEnable 0
state AlphaTestEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
