// Every minion of the Knight draws what the game reads from the game generator only: run through
// its life and its wreck twice with the same game seed and different effect seeds, it fires, moves
// and ends the same, and the game generator is left in the same place.
#include "Game/Character/Enemy/Knight/KnightMinionRig.h"

#include "Data/RandomGenerator.h"
#include "Game/Character/AttackObject.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace {

class KnightMinionsRandomTest : public KnightMinionTest {
protected:
    void SetUp() override {
        KnightMinionTest::SetUp();
        for (const TextId kind : {txt::KindKnightGunner, txt::KindKnightDrone, txt::KindKnightPathFlyer,
                                  txt::KindKnightLauncher, txt::KindKnightEscort, txt::KindKnightCharger})
            RegisterMinionModel(kind);
        RecordSpawns(txt::KindSpriteShot);
        PlacePlayer(150.0f, 300.0f);
        mount = Mount(450.0f, 200.0f);
        chest = Mount(500.0f, 240.0f);
    }

    // What the game reads of a run: every object fired, its place and heading, every sprite-shot
    // command, the minion's last place, the frames it lived and the game generator's draws.
    std::vector<std::string> Run(TextId kind, const std::vector<std::string>& tokens, int killAt,
                                 std::uint32_t effectSeed) {
        gGameRandom.Seed(5);
        gEffectRandom.Seed(effectSeed);
        rig->session.counters.Clear();
        SetCounter(Txt(txt::KnightFlyerActive), 1);
        SetCounter(Txt(txt::KnightGunnerOrder), 2);
        SetCounter(Txt(txt::KnightLauncherStart), 1);
        std::vector<std::string> log;
        auto minion = Send<Enemy>(kind, tokens);
        if (minion == nullptr)
            return {"refused"};
        int f = 0;
        for (; f < 900 && !minion->IsDead(); ++f) {
            if (f == killAt)
                minion->Die();
            Frame(*minion);
        }
        for (const auto& object : fired) {
            auto* attack = dynamic_cast<AttackObject*>(object.get());
            log.push_back(std::string(typeid(*object).name()) + " " + std::to_string(object->GetX()) + " " +
                          std::to_string(object->GetY()) + " " +
                          std::to_string(attack != nullptr ? attack->GetAngle() : 0.0f));
        }
        for (const auto& spawn : RecordedSpawns())
            for (const std::string& token : spawn)
                log.push_back(token);
        log.push_back(std::to_string(minion->GetX()) + " " + std::to_string(minion->GetY()) + " " +
                      std::to_string(f) + " " + std::to_string(gGameRandom.GetDrawCount()));
        ClearFired();
        RecordedSpawns().clear();
        return log;
    }
    std::int32_t mount = -1;
    std::int32_t chest = -1;
};

TEST_F(KnightMinionsRandomTest, EffectDrawsNeverChangeWhatTheGameReads) {
    SetGame(2, 3);
    const std::string m = std::to_string(mount);
    const std::string c = std::to_string(chest);
    struct Case {
        TextId kind;
        std::vector<std::string> tokens;
        int killAt;
    };
    const Case cases[] = {
        {txt::KindKnightGunner, {"gunner", m}, 300},
        {txt::KindKnightDrone, {"drone", m, "0.9"}, 900},
        {txt::KindKnightDrone, {"drone", m, "0.9"}, 40},
        {txt::KindKnightPathFlyer, {"flyerb", m, "1", c}, 200},
        {txt::KindKnightPathFlyer, {"flyera", m, "0", c}, 200},
        {txt::KindKnightLauncher, {"launcher", m, "0", c}, 170},
        {txt::KindKnightEscort, {"escort", "0", "320", "-1", "30", "6"}, 900},
        {txt::KindKnightEscort, {"escort", "0", "320", "-1", "30", "6"}, 50},
        {txt::KindKnightCharger, {"charger", "0", "700", "50", "0", "180", "1"}, 900},
        {txt::KindKnightCharger, {"charger", "0", "700", "50", "1", "180", "1"}, 330},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << Txt(k.kind) << " killed at " << k.killAt);
        const auto first = Run(k.kind, k.tokens, k.killAt, 1);
        const auto second = Run(k.kind, k.tokens, k.killAt, 99);
        EXPECT_EQ(first, second);
    }
}

} // namespace
