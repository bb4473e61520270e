effect 1
# Camera-facing billboards: corners arrive in view space, one technique per
# billboard group name. The groups the game queues differ only in how they
# mix with the picture behind them:
#   Billboard     blended by alpha over the scene (smoke, dark puffs)
#   BillboardAdd  added to the scene, scaled by alpha (sparks, glows, fire,
#                 beams, particle trails)

param float4x4 xelVSMatrix
param int xelTextureColorOp = 4
param texture xelTexture

shader BillboardVS <<END
uniform mat4 xelVSMatrix;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = xelToClip(xelVSMatrix * vec4(aPos.xyz, 1.0));
    vColor = aColor;
    vUv = aUv;
}
END

shader BillboardFS <<END
uniform sampler2D xelTexture;
uniform int xelTextureColorOp;
in vec4 vColor;
in vec2 vUv;
void main() {
    vec4 tex = texture(xelTexture, vUv);
    xelOutput(vec4(xelTextureColorOp == 3 ? vColor.rgb : vColor.rgb * tex.rgb, vColor.a * tex.a));
}
END

technique Billboard
pass
vertex BillboardVS
fragment BillboardFS
state CullMode 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
state ColorOp xelTextureColorOp

technique BillboardAdd
pass
vertex BillboardVS
fragment BillboardFS
state CullMode 1
state ZWriteEnable 0
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 2
state ColorOp xelTextureColorOp
