// The two factories: the built-in visuals, made batch by batch while loading, and the stage
// visuals that stage-script lines create.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/StageVisualTally.h"
#include "Visual/Stage/VisualParticles.h"
#include "Visual/Stage/VisualRisingParticles.h"
#include "Visual/Stage/VisualSceneDimmed.h"
#include "Visual/Stage/VisualSceneGraph.h"
#include "Visual/Stage/VisualSceneGraphFlat.h"
#include "Visual/Stage/VisualSceneLinked.h"
#include "Visual/Stage/VisualSceneScroller.h"
#include "Visual/Stage/VisualSceneVariant.h"
#include "Visual/Stage/VisualSkySphere.h"
#include "Visual/Stage/VisualSpinningModels.h"
#include "Visual/Stage/VisualStageTimeline.h"
#include "Visual/Stage/VisualTargetAura.h"
#include "Visual/Stage/VisualTargetSphere.h"
#include "Visual/Stage/VisualTileWall.h"
#include "Visual/Stage/VisualTrackedFloor.h"
#include "Visual/Stage/VisualTurntable.h"
#include "Visual/VisualBanner.h"
#include "Visual/VisualBullets.h"
#include "Visual/VisualCaption.h"
#include "Visual/VisualCapture.h"
#include "Visual/VisualDarkness.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualEmpty.h"
#include "Visual/VisualEnding.h"
#include "Visual/VisualEndingModel.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualInvert.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"
#include "Visual/VisualModel.h"
#include "Visual/VisualNodeMarkers.h"
#include "Visual/VisualOptions.h"
#include "Visual/VisualPauseMenu.h"
#include "Visual/VisualPlayerModel.h"
#include "Visual/VisualPlayerShots.h"
#include "Visual/VisualReplaySelect.h"
#include "Visual/VisualS1Back.h"
#include "Visual/VisualScene.h"
#include "Visual/VisualSceneCamera.h"
#include "Visual/VisualSceneCones.h"
#include "Visual/VisualSceneGlow.h"
#include "Visual/VisualSceneGrid.h"
#include "Visual/VisualScoreItems.h"
#include "Visual/VisualScorePopups.h"
#include "Visual/VisualScreenEffects.h"
#include "Visual/VisualScreenGradient.h"
#include "Visual/VisualStageTitle.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualSystemBG.h"
#include "Visual/VisualTitle.h"
#include "Visual/VisualTitleModel.h"
#include "Visual/VisualTrails.h"
#include "Visual/VisualWarning.h"
#include "Visual/VisualWeapon.h"
#include "Visual/VisualWorld.h"

#include <cstddef>

namespace {

// The stage-script type keywords in the order a line's keyword is compared with them.
constexpr TextId kScriptTypes[] = {
    txt::VisualTypeScene,         txt::VisualTypeSceneCamera,     txt::VisualTypeModel,
    txt::VisualTypeFader,         txt::VisualTypeSceneGrid,       txt::VisualTypeScreenGradient,
    txt::VisualTypeS1Back,        txt::VisualTypeSceneCones,      txt::VisualTypeParticles,
    txt::VisualTypeSkySphere,     txt::VisualTypeSceneGraphFlat,  txt::VisualTypeSceneGraph,
    txt::VisualTypeSceneGlow,     txt::VisualTypeSpinningModels,  txt::VisualTypeSceneDimmed,
    txt::VisualTypeSceneScroller, txt::VisualTypeRisingParticles, txt::VisualTypeNodeMarkers,
    txt::VisualTypeTargetSphere,  txt::VisualTypeSceneLinked,     txt::VisualTypeTrackedModels,
    txt::VisualTypeTurntable,     txt::VisualTypeStageTimeline,   txt::VisualTypeTileWall,
    txt::VisualTypeSceneVariant,  txt::VisualTypeTargetAura,      txt::VisualTypeDarkness,
};
// Taken from the array itself, so the search loop in CreateFromScript follows when a keyword is
// added. There are 27 keywords now, indices 0 to 26.
constexpr std::size_t kScriptTypeCount = sizeof kScriptTypes / sizeof kScriptTypes[0];

// A new stage visual of the kind at `index`.
std::unique_ptr<Visual> MakeScriptVisual(std::size_t index, const VisualScriptLine& tokens) {
    // The case numbers are positions in kScriptTypes, and nothing but their order ties the two
    // together. A keyword put in the middle of the list shifts every later one to the wrong class,
    // so a new kind goes at the end of both.
    switch (index) {
    case 0:
        return std::make_unique<VisualScene>(tokens);
    case 1:
        return std::make_unique<VisualSceneCamera>(tokens);
    case 2:
        return std::make_unique<VisualModel>(tokens);
    // The same class also serves as a built-in: batch 12 makes one without tokens.
    case 3:
        return std::make_unique<VisualFader>(tokens);
    case 4:
        return std::make_unique<VisualSceneGrid>(tokens);
    case 5:
        return std::make_unique<VisualScreenGradient>(tokens);
    case 6:
        return std::make_unique<VisualS1Back>(tokens);
    case 7:
        return std::make_unique<VisualSceneCones>(tokens);
    case 8:
        return std::make_unique<VisualParticles>(tokens);
    case 9:
        return std::make_unique<VisualSkySphere>(tokens);
    case 10:
        return std::make_unique<VisualSceneGraphFlat>(tokens);
    case 11:
        return std::make_unique<VisualSceneGraph>(tokens);
    case 12:
        return std::make_unique<VisualSceneGlow>(tokens);
    case 13:
        return std::make_unique<VisualSpinningModels>(tokens);
    case 14:
        return std::make_unique<VisualSceneDimmed>(tokens);
    case 15:
        return std::make_unique<VisualSceneScroller>(tokens);
    case 16:
        return std::make_unique<VisualRisingParticles>(tokens);
    case 17:
        return std::make_unique<VisualNodeMarkers>(tokens);
    case 18:
        return std::make_unique<VisualTargetSphere>(tokens);
    case 19:
        return std::make_unique<VisualSceneLinked>(tokens);
    // Position 20 holds the keyword VisualTypeTrackedModels, so the keyword and the class differ
    // in name here.
    case 20:
        return std::make_unique<VisualTrackedFloor>(tokens);
    case 21:
        return std::make_unique<VisualTurntable>(tokens);
    case 22:
        return std::make_unique<VisualStageTimeline>(tokens);
    case 23:
        return std::make_unique<VisualTileWall>(tokens);
    case 24:
        return std::make_unique<VisualSceneVariant>(tokens);
    case 25:
        return std::make_unique<VisualTargetAura>(tokens);
    case 26:
        return std::make_unique<VisualDarkness>(tokens);
    // An index without a case gives null, which CreateFromScript reports as a failed line.
    default:
        return nullptr;
    }
}

} // namespace

// Takes ownership and returns a borrowed pointer, or null when Add refuses the visual. The name
// has to be set before Add, which refuses on a name already in use. OnDeviceReset runs first as
// well, so even a visual that is then refused has gone through it.
Visual* VisualManager::AddBuiltIn(std::unique_ptr<Visual> visual, const char* name, std::int32_t order) {
    visual->name = name;
    visual->OnDeviceReset();
    visual->order = order;
    // Taken before the move, since the unique_ptr no longer gives the address afterwards.
    Visual* added = visual.get();
    // Built-ins are made once; a name already taken keeps its visual.
    return Add(std::move(visual)) ? added : nullptr;
}

// Makes one batch per call and returns true only for batch 12, the last. A loader therefore counts
// up from 0 until it gets true. Numbers outside 0 to 12 create nothing and return false, so a loop
// that starts past 12 would never see the end.
bool VisualManager::CreateBuiltIn(int batch) {
    // Where a pass is set, the visual is found by name, as any caller would.
    const auto setPass = [this](TextId name, std::int32_t pass) {
        // Because the lookup goes by name, the pass is also set on a visual that already held the
        // name when AddBuiltIn refused the new one. A missing name is skipped.
        if (Visual* visual = Find(Txt(name))) {
            visual->pass = pass;
        }
    };
    switch (batch) {
    // The braces are needed: without them the later case labels would jump over the initialisation
    // of tokens, which does not compile. The title visual takes a script-style line, here with its
    // name in both of the first two places, then the scene file and folder.
    case 0: {
        const VisualScriptLine tokens = {Txt(txt::VisualNameTitle), Txt(txt::VisualNameTitle),
                                         Txt(txt::VisualTitleSceneFile), Txt(txt::VisualTitleSceneFolder)};
        AddBuiltIn(std::make_unique<VisualTitle>(tokens), Txt(txt::VisualNameTitle), 1000);
        setPass(txt::VisualNameTitle, kPassGame);
        return false;
    }
    case 1:
        // Order 500 against the title's 1000: lower orders are drawn first, so the model lies
        // behind the title.
        AddBuiltIn(std::make_unique<VisualTitleModel>(), Txt(txt::VisualNameTitleModel), 500);
        setPass(txt::VisualNameTitleModel, kPassGame);
        return false;
    case 2:
        // The system screens reuse order numbers of in-game layers: 6000 is also the bullets, 6500
        // the invert layer, 6800 the capture and 7000 the warning. These screens are given
        // kPassSystem, while the in-game ones keep the pass they were constructed with.
        AddBuiltIn(std::make_unique<VisualSystemBG>(), Txt(txt::VisualNameSystemBG), 6000);
        setPass(txt::VisualNameSystemBG, kPassSystem);
        return false;
    case 3:
        AddBuiltIn(std::make_unique<VisualMessageBox>(), Txt(txt::VisualNameMessageBox), 6500);
        setPass(txt::VisualNameMessageBox, kPassSystem);
        return false;
    case 4:
        AddBuiltIn(std::make_unique<VisualOptions>(), Txt(txt::VisualNameOptions), 6800);
        setPass(txt::VisualNameOptions, kPassSystem);
        AddBuiltIn(std::make_unique<VisualGameStart>(), Txt(txt::VisualNameGameStart), 7000);
        setPass(txt::VisualNameGameStart, kPassSystem);
        return false;
    case 5:
        AddBuiltIn(std::make_unique<VisualReplaySelect>(), Txt(txt::VisualNameReplaySelect), 6900);
        setPass(txt::VisualNameReplaySelect, kPassSystem);
        // No pass is set for this one, unlike its model on the next line. The model's order of
        // 14500 puts it behind the ending's 15000.
        AddBuiltIn(std::make_unique<VisualEnding>(), Txt(txt::VisualNameEnding), 15000);
        AddBuiltIn(std::make_unique<VisualEndingModel>(), Txt(txt::VisualNameEndingModel), 14500);
        setPass(txt::VisualNameEndingModel, kPassGame);
        return false;
    case 6:
        // From here to the last batch no pass is set, and the order numbers alone are given.
        AddBuiltIn(std::make_unique<VisualWorld>(), Txt(txt::VisualNameWorld), 2000);
        AddBuiltIn(std::make_unique<VisualScoreItems>(), Txt(txt::VisualNameScoreItems), 2100);
        AddBuiltIn(std::make_unique<VisualTrails>(), Txt(txt::VisualNameTrails), 3100);
        return false;
    case 7:
        AddBuiltIn(std::make_unique<VisualEffects>(), Txt(txt::VisualNameEffects), 3200);
        AddBuiltIn(std::make_unique<VisualScreenEffects>(), Txt(txt::VisualNameScreenEffects), 3500);
        AddBuiltIn(std::make_unique<VisualWeapon>(), Txt(txt::VisualNameWeapon), 3800);
        return false;
    case 8:
        AddBuiltIn(std::make_unique<VisualPlayerShots>(), Txt(txt::VisualNamePlayerShots), 3900);
        AddBuiltIn(std::make_unique<VisualScorePopups>(), Txt(txt::VisualNameScorePopups), 4000);
        AddBuiltIn(std::make_unique<VisualPlayerModel>(), Txt(txt::VisualNamePlayerModel), 5000);
        return false;
    case 9:
        AddBuiltIn(std::make_unique<VisualBullets>(), Txt(txt::VisualNameBullets), 6000);
        AddBuiltIn(std::make_unique<VisualInvert>(), Txt(txt::VisualNameInvert), 6500);
        // The order decides what a capture contains, because it copies the picture drawn so far.
        // At 6800 that includes the bullets (6000) and the invert layer (6500), but not the
        // warning (7000) or the status (8000).
        AddBuiltIn(std::make_unique<VisualCapture>(), Txt(txt::VisualNameCapture), 6800);
        return false;
    case 10:
        // The capture layer comes from batch 9, so the batches have to run in sequence. If this
        // lookup found nothing, the layer would be left as constructed and no error would be
        // reported.
        if (Visual* capture = Find(Txt(txt::VisualNameCapture))) {
            capture->active = true;
        }
        AddBuiltIn(std::make_unique<VisualWarning>(), Txt(txt::VisualNameWarning), 7000);
        // Under the ship, which starts inside the card's band: the player sees where it is from the
        // first frame, and the first bullets are not hidden either.
        AddBuiltIn(std::make_unique<VisualStageTitle>(), Txt(txt::VisualNameStageTitle), 4900);
        return false;
    case 11:
        // Shares order 8000 with the next visual, so the order number does not decide which of the
        // two is drawn first.
        AddBuiltIn(std::make_unique<VisualStatus>(), Txt(txt::VisualNameStatus), 8000);
        AddBuiltIn(std::make_unique<VisualEmpty>(), Txt(txt::VisualNameEmpty), 8000);
        AddBuiltIn(std::make_unique<VisualBanner>(), Txt(txt::VisualNameBanner), 9000);
        return false;
    case 12:
        AddBuiltIn(std::make_unique<VisualCaption>(), Txt(txt::VisualNameCaption), 9500);
        // At 10000 the fader covers the caption (9500) and everything with a lower order in its
        // pass, while the pause menu at 11000 is drawn over the fade.
        AddBuiltIn(std::make_unique<VisualFader>(), Txt(txt::VisualNameFader), 10000);
        AddBuiltIn(std::make_unique<VisualPauseMenu>(), Txt(txt::VisualNamePauseMenu), 11000);
        // The batches do not add in ascending order, for example the stage title's 4900 comes
        // after the warning's 7000. One sort once everything is in puts the list right.
        Sort();
        return true;
    default:
        return false;
    }
}

// Token 0 is the type keyword and token 1 the new visual's name; the whole line goes on to the
// constructor. Each false return leaves the manager without a new visual.
bool VisualManager::CreateFromScript(const VisualScriptLine& tokens) {
    if (tokens.size() < 2) {
        return false;
    }
    // Checked before anything is built, so a repeated name costs no construction and the first
    // visual stays.
    if (Find(tokens[1]) != nullptr) {
        return false;
    }
    std::size_t kind = 0;
    // The bounds test has to come first, as the keyword at kScriptTypeCount does not exist. A line
    // starting with the VisualTypeModel keyword stops at 2 and gets a VisualModel; an unknown word
    // runs on to 27 and is refused below.
    while (kind < kScriptTypeCount && tokens[0] != Txt(kScriptTypes[kind])) {
        ++kind;
    }
    if (kind == kScriptTypeCount) {
        return false;
    }
    std::unique_ptr<Visual> visual = MakeScriptVisual(kind, tokens);
    // Catches a keyword that was added to the list without a case in MakeScriptVisual.
    if (!visual) {
        return false;
    }
    // Runs before the name is set, the other way round from AddBuiltIn, so an OnDeviceReset
    // override cannot count on the name.
    visual->OnDeviceReset();
    visual->name = tokens[1];
    // Overrides whatever the constructor chose: a stage visual starts switched off.
    visual->active = false;
    const Visual* made = visual.get();
    if (!Add(std::move(visual))) {
        return false;
    }
    // Only after Add has succeeded, because a refused visual is destroyed and the tally would be
    // given a dead pointer.
    stagetally::Made(made, tokens[0]);
    return true;
}
