// One table of the creators' choices for the kinds of the escort chain: stage index, difficulty,
// the command's tokens and the counters -> the class made, or none.
#include "Game/Character/Enemy/EnemyAttacker.h"
#include "Game/Character/Enemy/EnemyBeamFrigate.h"
#include "Game/Character/Enemy/EnemyDarter.h"
#include "Game/Character/Enemy/EnemyMiddleEscort.h"
#include "Game/Character/Enemy/EnemySmallCraft.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

class EscortChainCreatorTest : public EnemyKindTest {};

// The name of the class made; "none" when nothing.
std::string Made(Character* made) {
    // Takes over the object: it is deleted below, and the caller must not touch the pointer
    // afterwards. Null is an expected result and becomes a word that the table can compare.
    if (made == nullptr)
        return "none";
    // typeid on the dereferenced pointer gives the class really made, not Character. The text is
    // copied into a string first, since the object is gone on the next line.
    const std::string name = typeid(*made).name();
    delete made;
    // Mangled names end with the class's name.
    for (const char* known : {"EnemyLaserAttackerEscorted", "EnemyLaserAttacker", "EnemyAttacker",
                              "EnemyDarterSmall", "EnemyDarterPath", "EnemyDarter", "EnemySmallCraftRing",
                              "EnemySmallCraft", "EnemyBeamFrigateEscort", "EnemyBeamFrigateHeavy",
                              "EnemyBeamFrigate", "EnemyMiddleEscortStage2", "EnemyMiddleEscortStage5", "EnemyPathRaiderHeavy", "EnemyPathRaider"}) {
        // Only the end of the name is compared, so EnemyDarter does not match a name ending in
        // EnemyDarterSmall and the order of the list does not matter. The size check comes first
        // because the subtraction is unsigned and would wrap around for a shorter name.
        const std::string k = known;
        if (name.size() >= k.size() && name.compare(name.size() - k.size(), k.size(), k) == 0)
            return k;
    }
    // A class that is not in the list comes back under its raw name and fails the comparison
    // visibly. A new class in the table therefore has to be added to the list too.
    return name;
}

TEST_F(EscortChainCreatorTest, EachKindsCreatorDecidesByStageDifficultyTokensAndCounters) {
    // One model carries the parts for both the attacker and the small craft, so every row can use
    // the same one.
    const std::int32_t model = BuildModel({{txt::AttackerNose, {0, 0, 0}}, {txt::SmallCraftCentrePart, {0, 0, 0}}});
    // The id of a node that really exists. Rows that need a mount or an entry point use it, and
    // the rows with "-1" show the refusal when there is no such node.
    const std::string node = std::to_string(LaunchNode(300.0f, 200.0f));
    const std::string laser = Txt(txt::LaserAttackerTag);
    const std::string raider = Txt(txt::PathRaiderTag);
    const std::string heavy = Txt(txt::PathRaiderHeavyTag);
    const std::string child = Txt(txt::EnemyChildMarker);
    const std::string gate = Txt(txt::DarterGateTag);
    const std::string spread = Txt(txt::DarterSpreadPathTag);
    const std::string twin = Txt(txt::DarterTwinPathTag);
    const std::string tag2 = Txt(txt::DarterTag2);
    const std::string raiders = Txt(txt::PathRaiderEnable);
    const std::string gateCounter = Txt(txt::DarterGateCounter);
    const std::string frigateA = Txt(txt::FrigateInstanceA);
    const std::string frigateB = Txt(txt::FrigateInstanceB);
    const std::string frigateC = Txt(txt::FrigateInstanceC);
    const std::string gateA1 = Txt(txt::FrigateGateA1);
    const std::string gateA2 = Txt(txt::FrigateGateA2);
    const std::string gateB = Txt(txt::FrigateGateB);
    const std::string gateC = Txt(txt::FrigateGateC);
    const std::string angle = Txt(txt::FrigateAngleTag);
    const std::string sweep = Txt(txt::FrigateSweepTag);
    const std::string tag0 = Txt(txt::EnemyTagDifficulty0);
    const std::string tag1 = Txt(txt::EnemyTagDifficulty1);
    // One command and the class it must give. Neighbouring rows often differ in a single input, so
    // a failing row points at the condition that decides.
    struct Case {
        TextId kind;
        // The same command can give different classes by stage: the attacker row with child, node,
        // two numbers and laser makes the escorted class on 2 and the plain laser attacker on 5
        // and 0.
        std::int32_t stage;
        // Some tags fit one difficulty exactly. tag2 on stage 3 makes a darter on 2 but nothing on
        // 1 or 3, so a comparison of the "at least" sort would fail here.
        std::int32_t difficulty;
        // Only what follows the kind and the name, while the remarks in the table count the whole
        // command. The frigate "of six tokens" thus lists four here: child, "cnt", node and "1".
        // With three listed it is neither the rider nor the four-token command, and nothing is
        // made.
        std::vector<std::string> tokens;
        // Set before the creator runs; a row without entries tests what happens while the counter
        // was never set. Gates may want an exact value: gateB makes the frigate at 5 and refuses
        // at 4 and at 6.
        std::vector<std::pair<std::string, std::int32_t>> counters;
        // The class name as Made returns it, or "none" when the creator must return null.
        std::string made;
        // Comes last with a default so that most rows can leave it out. Only the gated frigates of
        // stage 2 need a real name, because there the name selects which gate counter is looked
        // at.
        std::string name = "x";
    };
    // Several rows guard against falling through to a simpler class: an attacker with a raider tag
    // and no counter must give nothing, not a plain EnemyAttacker, and a laser rider without its
    // mount and index must not appear either.
    const Case cases[] = {
        // Attacker: tags only past two tokens; raiders wait for their counter and never fall through.
        {txt::KindAttacker, 0, 0, {}, {}, "EnemyAttacker"},
        {txt::KindAttacker, 2, 3, {"200"}, {}, "EnemyAttacker"},
        {txt::KindAttacker, 2, 0, {}, {}, "EnemyAttacker"},
        {txt::KindAttacker, 1, 0, {raider}, {}, "none"},
        {txt::KindAttacker, 1, 0, {"0", heavy}, {{raiders, 0}}, "none"},
        {txt::KindAttacker, 1, 0, {"0", raider}, {{raiders, 1}}, "EnemyPathRaider"},
        {txt::KindAttacker, 1, 0, {heavy}, {{raiders, 1}}, "EnemyPathRaiderHeavy"},
        {txt::KindAttacker, 2, 1, {child, "esc", node, "0", "1", laser}, {}, "EnemyLaserAttackerEscorted"},
        {txt::KindAttacker, 5, 1, {child, "esc", node, "0", "1", laser}, {}, "EnemyLaserAttacker"},
        {txt::KindAttacker, 0, 3, {child, "esc", node, "0", "1", laser}, {}, "EnemyLaserAttacker"},
        // A rider without its mount and index has nothing to ride.
        {txt::KindAttacker, 2, 1, {child, "esc", node, laser}, {}, "none"},
        {txt::KindAttacker, 5, 1, {child, laser}, {}, "none"},
        // Darter: the gate on index 2, exact tags and path tags on index 3, the small one elsewhere.
        {txt::KindDarter, 2, 0, {"0", "0", "200", gate}, {}, "none"},
        {txt::KindDarter, 2, 0, {"0", "0", "200", gate}, {{gateCounter, 2}}, "none"},
        {txt::KindDarter, 2, 0, {"0", "0", "200", gate}, {{gateCounter, 1}}, "EnemyDarterSmall"},
        {txt::KindDarter, 2, 2, {"0", "0", "200"}, {}, "EnemyDarterSmall"},
        {txt::KindDarter, 3, 2, {"100", "200", tag2}, {}, "EnemyDarter"},
        {txt::KindDarter, 3, 1, {"100", "200", tag2}, {}, "none"},
        {txt::KindDarter, 3, 3, {"100", "200", tag2}, {}, "none"},
        {txt::KindDarter, 3, 0, {"100", "200", "0"}, {}, "none"},
        {txt::KindDarter, 3, 0, {"400", "200", "10", "300", "150", "100", "-3", "0", spread}, {}, "EnemyDarterPath"},
        {txt::KindDarter, 3, 3, {"400", "200", "10", "300", "150", "100", "-3", "0", twin}, {}, "EnemyDarterPath"},
        {txt::KindDarter, 3, 3, {"400", "200", "10", twin}, {}, "none"},
        {txt::KindDarter, 0, 0, {"1", "600", "200", "0", "0"}, {}, "EnemyDarterSmall"},
        {txt::KindDarter, 7, 0, {"1", "600", "200"}, {}, "none"},
        {txt::KindDarter, 4, 0, {"4", "600", "200"}, {}, "none"},
        {txt::KindDarter, 4, 0, {}, {}, "none"},
        // Small craft: the ring on index 2 (any tokens), else the basic one at a node that exists.
        {txt::KindSmallCraft, 2, 0, {"0", "100", "200"}, {}, "EnemySmallCraftRing"},
        {txt::KindSmallCraft, 2, 3, {}, {}, "EnemySmallCraftRing"},
        {txt::KindSmallCraft, 5, 1, {node}, {}, "EnemySmallCraft"},
        {txt::KindSmallCraft, 5, 1, {"-1"}, {}, "none"},
        {txt::KindSmallCraft, 0, 1, {}, {}, "none"},
        // Beam frigate: gated names on index 2; on index 3 a child of six tokens rides, four tokens
        // are no child, and difficulty 0 has no escort frigates; elsewhere the entry types 0-4.
        {txt::KindBeamFrigate, 2, 0, {"0", "300", "200"}, {{gateB, 5}}, "EnemyBeamFrigate", frigateB},
        {txt::KindBeamFrigate, 2, 0, {"0", "300", "200"}, {{gateB, 4}}, "none", frigateB},
        {txt::KindBeamFrigate, 2, 0, {"0", "300", "200"}, {{gateB, 6}}, "none", frigateB},
        {txt::KindBeamFrigate, 2, 0, {"0", "300", "200"}, {{gateC, 6}}, "EnemyBeamFrigate", frigateC},
        {txt::KindBeamFrigate, 2, 0, {"0", "300", "200"}, {{gateA2, 1}}, "EnemyBeamFrigate", frigateA},
        {txt::KindBeamFrigate, 2, 0, {"0", "300", "200"}, {{gateA1, -1}, {gateA2, 1}}, "EnemyBeamFrigate", frigateA},
        {txt::KindBeamFrigate, 2, 0, {"0", "300", "200"}, {{gateA1, 0}}, "none", frigateA},
        {txt::KindBeamFrigate, 2, 3, {"1", "300", "200"}, {}, "EnemyBeamFrigate"},
        {txt::KindBeamFrigate, 3, 0, {child, "cnt", node, "1"}, {}, "EnemyBeamFrigateHeavy"},
        {txt::KindBeamFrigate, 3, 1, {child, "cnt", node}, {}, "none"},
        {txt::KindBeamFrigate, 3, 1, {child, "cnt"}, {}, "EnemyBeamFrigateEscort"},
        {txt::KindBeamFrigate, 3, 0, {child, "cnt"}, {}, "none"},
        {txt::KindBeamFrigate, 3, 3, {"2", "100", "300"}, {}, "EnemyBeamFrigateEscort"},
        {txt::KindBeamFrigate, 0, 0, {"3", "300", "200", "0.5", angle}, {}, "EnemyBeamFrigate"},
        {txt::KindBeamFrigate, 0, 0, {"3", "300", sweep}, {}, "none"},
        {txt::KindBeamFrigate, 5, 0, {"5", "300", "200"}, {}, "none"},
        {txt::KindBeamFrigate, 6, 0, {"4", "300", "200", "0", node}, {}, "EnemyBeamFrigate"},
        {txt::KindBeamFrigate, 6, 0, {"4", "300", "200", "0", "-1"}, {}, "none"},
        // Middle escort: every command on index 2; only the exact difficulty tag on index 5.
        {txt::KindMiddleEscort, 2, 0, {"0", "200"}, {}, "EnemyMiddleEscortStage2"},
        {txt::KindMiddleEscort, 2, 3, {"4", "200", tag0}, {}, "EnemyMiddleEscortStage2"},
        {txt::KindMiddleEscort, 5, 1, {"200", tag1}, {}, "EnemyMiddleEscortStage5"},
        {txt::KindMiddleEscort, 5, 2, {"200", tag1}, {}, "none"},
        {txt::KindMiddleEscort, 5, 1, {"200"}, {}, "none"},
        {txt::KindMiddleEscort, 3, 1, {"200", tag1}, {}, "none"},
    };
    for (const Case& c : cases) {
        // Stage and difficulty have to be in place before the creator is called, since the command
        // itself does not carry them.
        SetGame(c.stage, c.difficulty);
        // Without this a row would inherit the counters of the rows before it. The row with gateA1
        // at 0 expects nothing, and it would otherwise still find gateA2 at 1 from the row above
        // it.
        rig->session.counters.Clear();
        for (const auto& [name, value] : c.counters)
            SetCounter(name, value);
        // The full command has the kind first, the name second and the row's own tokens after
        // them, so the first listed token sits at index 2.
        std::vector<std::string> tokens = {Txt(c.kind), c.name};
        tokens.insert(tokens.end(), c.tokens.begin(), c.tokens.end());
        const SpawnParameters params = Params(model, tokens);
        Character* made = nullptr;
        // Each kind goes to its own creator. The last branch takes whatever is left as small
        // craft, so a further kind in the table needs its own branch here, or it would be tested
        // against the wrong creator.
        if (c.kind == txt::KindAttacker)
            made = EnemyAttacker::Create(params);
        else if (c.kind == txt::KindDarter)
            made = EnemyDarter::Create(params);
        else if (c.kind == txt::KindBeamFrigate)
            made = EnemyBeamFrigate::Create(params);
        else if (c.kind == txt::KindMiddleEscort)
            made = CreateEnemyMiddleEscort(params);
        else
            made = EnemySmallCraft::Create(params);
        // The whole command is joined for the failure message, as the rows carry no number of
        // their own. The counters are not part of it, so rows that differ only in those print the
        // same text.
        std::string joined;
        for (const std::string& token : tokens)
            joined += token + " ";
        // Made deletes the object while the comparison is evaluated, so nothing created by one row
        // is alive when the next begins.
        EXPECT_EQ(Made(made), c.made) << "stage " << c.stage << " d" << c.difficulty << ": " << joined;
    }
}

} // namespace
