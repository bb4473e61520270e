// Every process-wide object, defined in one translation unit so that construction runs in this
// order and destruction in the reverse order.
#include "App/MainWindow.h"
#include "Data/LoadAbort.h"
#include "Data/PerfClock.h"
#include "Data/TextTable.h"

// Constant-initialised before any object below.
SDL_Window* gMainWindowHandle = nullptr;
std::atomic<bool> gLoadAbort{false};

namespace {
// Entries are read while later globals are constructed.
[[maybe_unused]] const bool gTextTableReadable = (TextTable::Unscramble(), true);
} // namespace

// --- global: font set ---
#include "Graphics/FontSet.h"
FontSet gFontSet;
// --- global: graphics named entries ---
// --- global: GameMain ---
#include "App/GameMain.h"
Settings* gSettings = nullptr;
GameMain gGameMain;
RandomGenerator& gGameRandom = gGameMain.gameRandom;
RandomGenerator& gEffectRandom = gGameMain.effectRandom;
// --- global: the visuals' view of GameMain ---
#include "App/GameMainAppView.h"
GameMainAppView gGameMainAppView{gGameMain};
const AppView* gAppView = &gGameMainAppView;
// --- global: FrameProfiler ---
#include "App/FrameProfiler.h"
FrameProfiler gFrameProfiler;
// --- global: SoundManager ---
#include "Sound/SoundManager.h"
SoundManager gSoundManager;
// --- global: InputManager ---
#include "Input/InputManager.h"
InputManager gInputManager;
// --- global: VisualManager ---
#include "Visual/VisualManager.h"
VisualManager gVisualManager;
// --- global: PackArchiveSet ---
#include "Data/PackArchiveSet.h"
PackArchiveSet gPackArchiveSet;
// --- global: HttpUploader ---
#include "App/HttpUploader.h"
HttpUploader gHttpUploader;
// --- global: TweakTableSet ---
#include "Data/TextIds.h"
#include "Data/TweakTables.h"
const char* gTweakDefaultName = Txt(txt::TweakDefaultName);
TweakTables gTweakTables;
// --- global: GraphicsDevice ---
#include "Graphics/GraphicsDevice.h"
GraphicsDevice gGraphicsDevice;
// --- global: sprite buffers ---
#include "Graphics/SpriteBatch.h"
std::shared_ptr<plat::GlBuffer> gSpriteVertexBuffer;
std::shared_ptr<plat::GlBuffer> gSpriteIndexBuffer;
int gSpriteVertexCursor = 0;
// --- global: billboard buffers ---
#include "Graphics/BillboardGroup.h"
std::shared_ptr<plat::GlBuffer> gBillboardVertexBuffer;
std::shared_ptr<plat::GlBuffer> gBillboardIndexBuffer;
int gBillboardVertexCount = 0;

namespace {
// The clock's origin is taken after every other global exists.
[[maybe_unused]] const bool gPerfClockCaptured = (PerfClock::Capture(), true);
} // namespace
