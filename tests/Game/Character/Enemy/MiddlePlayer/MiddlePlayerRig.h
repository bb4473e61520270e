#pragma once
// The rival ship's stand-in model for its tests: the core, both shells and both holders with their
// nine pieces each, registered under the kind key; its drones and dashers reach recorders.
#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/MiddlePlayer/EnemyMiddlePlayer.h"

#include "Data/TextIds.h"
#include "Game/Character/AttackObject.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/Visual.h"

#include <memory>
#include <string>
#include <vector>

// A player attack object of the kind the test gives, where the test puts it.
class FakePlayerShot : public AttackObject {
public:
    FakePlayerShot(std::int32_t kind, float x, float y) : kind_(kind) { SetXY(x, y); }
    std::int32_t GetShotKind() const override { return kind_; }
    void Vanish() override { ++vanished; }

    int vanished = 0;

private:
    std::int32_t kind_;
};

// A visual that keeps the command lines it receives.
class CommandLog : public Visual {
public:
    bool Command(const VisualCommand& command) override {
        std::string line;
        for (const std::string& token : command)
            line += (line.empty() ? "" : " ") + token;
        lines.push_back(line);
        return true;
    }
    std::vector<std::string> lines;
};

class MiddlePlayerTest : public EnemyKindTest {
protected:
    using Rival = EnemyMiddlePlayer;

    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::MiddlePlayerCorePart, {0, 0, 0}},
                            {txt::MiddlePlayerShellPartA, {0, 0, 0}},
                            {txt::MiddlePlayerShellPartB, {0, 0, 0}},
                            {txt::MiddlePlayerPiecesA, {0, 0, 0}},
                            {txt::MiddlePlayerPiecesB, {0, 0, 0}}});
        SceneNode* root = gGraphicsDevice.GetNode(model);
        for (TextId holderName : {txt::MiddlePlayerPiecesA, txt::MiddlePlayerPiecesB}) {
            SceneNode* holder = root->FindByName(Txt(holderName));
            for (std::int32_t n = 1; n <= Rival::kPieces; ++n) {
                SceneNode* piece = gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode());
                piece->SetName(Rival::PiecePart(n).c_str());
                piece->SetParent(holder, false);
            }
        }
        RegisterModel(txt::KindMiddlePlayer, model);
        RecordSpawns(txt::KindSpriteDrone);
        RecordSpawns(txt::KindDasher);
        // The visual the end command addresses: its first word.
        const std::string end = Txt(txt::MiddlePlayerEndCommand);
        endView = rig->AddVisual<CommandLog>(end.substr(0, end.find(' ')));
    }

    std::unique_ptr<Rival> Make(std::int32_t difficulty = 3, std::int32_t stage = 7) {
        SetGame(stage, difficulty);
        return Take<Rival>(CreateEnemyMiddlePlayer(
            Params(rig->session.models->Find(Txt(txt::KindMiddlePlayer)), {Txt(txt::KindMiddlePlayer), "rival"})));
    }
    // Through the entry and `kills` revivals: the first frame of phase `kills` has run.
    void ToPhase(Rival& rival, std::int32_t kills) {
        StepFor(rival, Rival::kEntryFrames);
        for (std::int32_t k = 0; k < kills; ++k) {
            rival.Die();
            StepFor(rival, 30);
        }
    }
    SceneNode* Part(Rival& rival, TextId part) { return gGraphicsDevice.GetNode(rival.FindPart(Txt(part))); }
    std::int32_t Counter(TextId name) { return rig->session.counters.Get(Txt(name)); }
    void AddChargedShot(float x, float y, float startX, float startY, float aheadX, float aheadY, std::int32_t size) {
        rig->session.playerShots.push_back(new FakePlayerShot(1, x, y));
        SetCounter(Txt(txt::CounterChargeShotStartX), static_cast<std::int32_t>(startX * 10000.0f));
        SetCounter(Txt(txt::CounterChargeShotStartY), static_cast<std::int32_t>(startY * 10000.0f));
        SetCounter(Txt(txt::CounterChargeShotAheadX), static_cast<std::int32_t>(aheadX * 10000.0f));
        SetCounter(Txt(txt::CounterChargeShotAheadY), static_cast<std::int32_t>(aheadY * 10000.0f));
        SetCounter(Txt(txt::CounterChargeShotSize), size);
    }

    std::int32_t model = -1;
    CommandLog* endView = nullptr;
};
