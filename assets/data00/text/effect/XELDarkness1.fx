effect 1
# The darkness over the game picture, plain form: black, as opaque as the mask cell under the
# pixel times the darkness amount. The first coordinate pair spans the screen, the second the mask.

param texture xelMaskTexture
param float xelDarkness = 0
param float4 xelTime = 0 0 0 0

shader ScreenVS <<END
out vec2 vMask;
void main() {
    // The quad's corners, whatever the target's size: (0, 0) top left, (1, 1) bottom right.
    gl_Position = xelToClip(vec4(aUv.x * 2.0 - 1.0, 1.0 - aUv.y * 2.0, 0.0, 1.0));
    vMask = aUv2;
}
END

shader DarknessFS <<END
uniform sampler2D xelMaskTexture;
uniform float xelDarkness;
in vec2 vMask;
void main() {
    xelOutput(vec4(0.0, 0.0, 0.0, texture(xelMaskTexture, vMask).a * xelDarkness));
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
