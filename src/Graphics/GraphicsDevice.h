#pragma once
// The one drawing device of the program and the registry of its resources:
// texture slots, the texture cache, the image table, render-target slots and
// device listeners. Main thread only.

#include "Graphics/Color.h"
#include "Graphics/DeviceListener.h"
#include "Graphics/DisplaySettings.h"
#include "Graphics/NodeRegistry.h"
#include "Graphics/RefPtr.h"
#include "Graphics/RenderLayer.h"
#include "Graphics/StateBlock.h"
#include "Graphics/TextureRef.h"
#include "Graphics/TextureRegion.h"
#include "Platform/GfxMath.h"
#include "Platform/GlTypes.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class GlBuffer;
class GlDevice;
class GlRenderToSurface;
class GlTexture;
struct Image;
} // namespace plat

class Effect;
class MemoryBlob;
class ResourceGroup;
class TextureDecodeQueue;
class TextureFileOpener;
class LineBatch;
class TriangleBatch;
class SpriteBatch;
class PolygonBatch;
class SceneNode;
class CameraNode;

enum class TextureFormatKind { SharpAlpha = 0, SmoothAlpha = 1, Opaque = 2, AlphaOnly = 3 };

class GraphicsDevice {
public:
    using DeviceFactory = std::function<plat::GlResult(SDL_Window*, const plat::GlPresentParams&,
                                                       std::unique_ptr<plat::GlDevice>*)>;

    GraphicsDevice();
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Start-up and shutdown.
    bool Init(int width, int height);
    bool IsDisplayModeAvailable(int width, int height, int refresh, int depth);
    bool CreateDevice(const DisplaySettings& settings);
    void AddDeviceListener(DeviceListener* listener);
    void RemoveDeviceListener(DeviceListener* listener);
    bool Shutdown();

    // Frame.
    bool BeginScene();
    bool BeginRenderToTexture(const TextureRef& target);
    bool EndScene();
    bool Present();
    bool Clear();
    bool ClearDepth();
    bool Reset(bool toggleWindowed);

    // Queries and utilities.
    bool IsReady() const { return ready_; }
    bool IsWindowed() const { return windowed_; }
    int GetBackBufferWidth() const { return static_cast<int>(windowedParams_.backBufferWidth); }
    int GetBackBufferHeight() const { return static_cast<int>(windowedParams_.backBufferHeight); }
    void GetLogicalSize(float& width, float& height) const;
    void GetScreenScale(float& x, float& y) const;
    const plat::Matrix* GetWorldMatrix() const { return &world_; }
    const plat::Matrix* GetViewMatrix() const { return &view_; }
    const plat::Matrix* GetProjectionMatrix() const { return &projection_; }
    void SetWorldMatrix(const plat::Matrix& m);
    void SetViewMatrix(const plat::Matrix& m);
    void SetProjectionMatrix(const plat::Matrix& m);
    void ApplyDefaultRenderStates();
    bool FillScreen(const Color& color);
    bool FillScreenRgb(uint32_t rgb, float percent);
    // Copies the picture drawn so far in the current target (back buffer or the render-to-texture
    // pass) into (0, 0)-(width, height) of a render-target texture with linear filtering; drawing
    // goes on into the same target. False without a device or for an unfit destination.
    bool CopyTargetToTexture(const TextureRef& destination, int width, int height);
    void BeginStateBlock();
    RefPtr<StateBlock> EndStateBlock();
    RefPtr<StateBlock> CaptureStateBlock();
    // Throw CComResult when the buffer cannot be made.
    std::shared_ptr<plat::GlBuffer> CreateIndexBuffer(uint32_t length, plat::GlIndexFormat format);
    std::shared_ptr<plat::GlBuffer> CreateVertexBuffer(uint32_t length, uint32_t fvf);
    bool UsesSoftwareVertexProcessing() const { return softwareVertexProcessing_; }
    // Capabilities: whether the inverse destination colour can serve as source blend factor, and
    // the pixel-shader version as major * 0x100 + minor.
    bool CanBlendInvDestColorAsSource() const;
    uint32_t PixelShaderVersion() const;

    // Window hooks; they only keep flags.
    static constexpr int kSizeMinimized = 1;
    static constexpr int kSizeMaximized = 2;
    bool OnWindowMove(SDL_Window* window);
    bool OnWindowSize(SDL_Window* window, int type, int width, int height);
    bool OnActivateApp(bool active);

    // The device the batches and nodes draw with (null before CreateDevice).
    plat::GlDevice* GetDevice() const { return device_.get(); }

    // Textures, slots and the image table.
    TextureSlot LoadTextureEx(const std::string& name, plat::GlFormat format, uint32_t usage,
                              plat::GlPool pool, int width, int height, uint32_t mipLevels);
    TextureSlot LoadTexture(const std::string& name, bool compressed);
    TextureSlot LoadTextureSharpAlpha(const std::string& name, bool compressed);
    TextureSlot LoadTextureOpaque(const std::string& name, bool compressed);
    // Decodes a picture into the cache as LoadTexture would, holding no slot: a later load of the
    // name then costs a look-up.
    void PreloadTexture(const std::string& name, bool compressed);
    // Between these two, texture files are decoded on worker threads: each texture is made at
    // once at its final size and filled by EndTextureBatch, which waits for every decode. A file
    // that then cannot be decoded leaves no slot or cache entry holding its texture.
    void BeginTextureBatch();
    void EndTextureBatch();
    TextureSlot CreateAlphaTexture(int width, int height);
    TextureSlot CreateRenderTexture(TextureSlot slot);
    bool ReleaseTexture(TextureSlot slot);
    TextureRef GetTexture(TextureSlot slot) const;
    // The slot's reference itself, valid until the slot changes; an empty one outside the table.
    const TextureRef& PeekTexture(TextureSlot slot) const;
    TextureSlot GetNullImage();
    TextureRef GetNullImageTexture();
    ImageTable& GetImageTable() { return imageTable_; }
    // The format chosen for a kind, plain or compressed.
    plat::GlFormat GetTextureFormat(TextureFormatKind kind, bool compressed) const;
    bool UsesCompressedFormats() const { return useCompressedFormats_; }
    size_t TextureSlotCount() const { return slots_.size(); }
    size_t TextureCacheSize() const { return textureCache_.size(); }

    // Effect names and the files they stand for.
    void RegisterEffect(const std::string& name, const std::string& fileName);
    const std::map<std::string, std::string>& EffectRegistry() const { return effectRegistry_; }
    // The compiled effect (a new reference), compiled on first use; null when
    // the name is unknown or the file missing or not compilable.
    RefPtr<Effect> GetEffect(const std::string& name);
    size_t EffectCacheSize() const { return effectCache_.size(); }

    // Scene nodes and cameras; ids are the handles game objects keep. Node
    // ids are registry indexes, camera k has node id -100 - k.
    SceneNode* GetNode(int id) const;
    CameraNode* GetCamera(int index) const;
    int AllocNodeSlot();
    int AllocCameraSlot();
    int CreateNode();
    int CreateMeshNode();
    int CreateCamera();
    int LoadScene(const char* path, const char* folder);
    int LoadModel(const char* path, const char* folder);
    int InstantiateNodeTree(SceneNode* source);
    bool DestroyNodeTree(SceneNode* node);
    CameraNode* FindCamera(const char* name) const;
    size_t NodeRegistrySize() const { return nodes_.Size(); }
    size_t CameraRegistrySize() const { return cameras_.size(); }

    // The 2-D batches of a layer, made empty on first request and kept
    // until Shutdown (a new reference each time).
    RefPtr<LineBatch> GetLineBatch(RenderLayer layer);
    RefPtr<TriangleBatch> GetTriangleBatch(RenderLayer layer);
    RefPtr<SpriteBatch> GetSpriteBatch(RenderLayer layer);
    RefPtr<PolygonBatch> GetPolygonBatch(RenderLayer layer);

    // Seams for tests: how devices are made, where texture files come from.
    void SetDeviceFactory(DeviceFactory factory) { deviceFactory_ = std::move(factory); }
    void SetTextureFileOpener(std::unique_ptr<TextureFileOpener> opener);

    // The power-of-two size used for render targets: the smallest power of
    // two not below `size`, at least 2.
    static int RenderTargetSize(int size);

    // Reads a whole data file (null when missing) through the opener that effects and textures
    // come from; the caller releases it.
    MemoryBlob* OpenDataFile(const std::string& name);

private:
    void FillPresentParameters(const DisplaySettings& s, plat::GlPresentParams& p, bool fullScreen) const;
    void ChooseTextureFormats();
    TextureSlot LoadTextureOfKind(const std::string& name, TextureFormatKind kind, bool compressed);
    TextureSlot StoreInSlot(TextureRef ref);
    static bool UploadLevels(plat::GlTexture& texture, const plat::Image& image, plat::GlFormat format);
    void ForgetTexture(const std::shared_ptr<plat::GlTexture>& texture);
    void BindEffectTextures(Effect* effect, ResourceGroup* group);
    void ClearEffectCache();
    std::unique_ptr<plat::GlDevice> device_;
    bool initialised_ = false;
    plat::GlFormat formats_[8] = {};
    std::unique_ptr<plat::GlRenderToSurface> renderToSurface_;
    plat::GlPresentParams windowedParams_;
    plat::GlPresentParams fullScreenParams_;
    bool softwareVertexProcessing_ = false;
    int logicalWidth_ = 640;
    int logicalHeight_ = 480;
    bool highQualityGraphics_ = false;
    bool optimizedGraphics_ = false;
    bool softwareVertexShader_ = false;
    bool windowed_ = true;
    RefPtr<StateBlock> stateBlock_;
    bool ready_ = false;
    bool active_ = false;
    bool minimised_ = false;
    bool useCompressedFormats_ = true;
    TextureRef renderTarget_;
    TextureSlot nullImageSlot_ = -1;
    ImageTable imageTable_;
    std::vector<TextureRef> slots_;
    std::map<std::string, TextureRef> textureCache_;
    std::map<std::string, std::string> effectRegistry_;
    struct CachedEffect {
        RefPtr<Effect> effect;
        RefPtr<ResourceGroup> group;
    };
    std::map<std::string, CachedEffect> effectCache_;
    std::unique_ptr<TextureFileOpener> fileOpener_;
    static constexpr unsigned kMaxDecodeWorkers = 6;
    struct PendingTexture {
        std::size_t ticket;
        std::shared_ptr<plat::GlTexture> texture;
        plat::GlFormat format;
    };
    std::unique_ptr<TextureDecodeQueue> decodeQueue_;
    std::vector<PendingTexture> pending_;
    std::list<DeviceListener*> listeners_;
    // Render-target slots released for a reset that has not succeeded yet.
    std::vector<TextureSlot> lostRenderTargets_;
    plat::Matrix world_;
    plat::Matrix view_;
    plat::Matrix projection_;
    DeviceFactory deviceFactory_;
    std::map<RenderLayer, RefPtr<LineBatch>> lineBatches_;
    std::map<RenderLayer, RefPtr<TriangleBatch>> triangleBatches_;
    std::map<RenderLayer, RefPtr<SpriteBatch>> spriteBatches_;
    std::map<RenderLayer, RefPtr<PolygonBatch>> polygonBatches_;
    void DestroySceneRegistries();
    void NotifyNodes(bool lost);
    NodeRegistry nodes_;
    std::vector<CameraNode*> cameras_;
};

extern GraphicsDevice gGraphicsDevice;
