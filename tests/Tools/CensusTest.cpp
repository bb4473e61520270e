// The census's sums and lines: words count for the view that defines them, classes the list does
// not know still show, and the runs' record lines read back to the same counts.
#include "Census.h"

#include "Game/CharacterFactory.h"
#include "Game/ModelTable.h"
#include "Visual/StageVisualTally.h"
#include "Visual/Visual.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Census, CountsEachWordForTheViewThatDefinesItAndEachClassByName) {
    CensusCounts counts;
    counts.classes = {{"EnemyDarter", 3}, {"EnemyDarterPath", 0}, {"EnemyBrandNew", 2}};
    counts.visuals = {
        {"scenegrid", 1},               // made
        {"scenegrid attachplayer", 2},  // the scene camera's word, taken by a grid view
        {"scenecamera attachplayer", 1},
        {"scenegrid detachgrid", 4},    // the grid's own
        {"scenegrid activate", 9},      // every visual's word: not the census's
        {"sceneview4 linkedloop", 1},
        {"tilewall loopsideways", 1},   // the tile wall's word, not the variant scene's
        {"nosuchtype show", 5},
    };
    const CensusReport report = MakeCensusReport(counts);
    const std::vector<std::string>& lines = report.lines;

    const std::vector<std::string> expected = {
        "EnemyDarter: met 3",
        "EnemyDarterPath: never met",
        "EnemyStriker: never met",
        "EnemyBrandNew: met 2",
        "VisualCreate scenegrid: met 1",
        "VisualCreate scenecamera: never met",
        "VisualCommand scenecamera attachplayer: met 3",
        "VisualCommand scenegrid detachgrid: met 4",
        "VisualCommand sceneview4 linkedloop: met 1",
        "VisualCommand tilewall loopsideways: met 1",
        "VisualCommand scenevariant loopsideways: never met",
        "VisualCommand scenegrid continue: never met",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(Has(lines, line)) << line;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("activate"), std::string::npos) << line;
        EXPECT_EQ(line.find("nosuchtype"), std::string::npos) << line;
    }

    // Every listed line once, the unknown class after the listed ones.
    const std::size_t listed = CensusEnemyClasses().size() + CensusVisualLines().size();
    ASSERT_EQ(lines.size(), listed + 1);
    EXPECT_EQ(lines[CensusEnemyClasses().size()], "EnemyBrandNew: met 2");
    const auto never = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.size() > 11 && line.compare(line.size() - 11, 11, ": never met") == 0;
    });
    EXPECT_EQ(report.neverMet, never);
    EXPECT_EQ(MakeCensusReport(CensusCounts{}).neverMet, static_cast<int>(listed));
}

TEST(Census, RecordLinesReadBackToTheSameCounts) {
    CensusCounts counts;
    counts.classes = {{"EnemyScout", 12}, {"EnemyBossKnight", 1}};
    counts.visuals = {{"scenegrid", 2}, {"scenegrid detachgrid", 1}};
    counts.kinds = {{"darter", 0}, {"scout", 12}};
    CensusCounts read;
    for (const std::string& line : CensusRecordLines(counts))
        EXPECT_TRUE(ReadCensusRecordLine(line, read)) << line;
    EXPECT_EQ(read.classes, counts.classes);
    EXPECT_EQ(read.visuals, counts.visuals);
    EXPECT_EQ(read.kinds, counts.kinds);

    // Two runs' lines add up.
    for (const std::string& line : CensusRecordLines(counts))
        ReadCensusRecordLine(line, read);
    EXPECT_EQ(read.classes.at("EnemyScout"), 24);
    EXPECT_EQ(read.visuals.at("scenegrid detachgrid"), 2);

    for (const char* line : {"stage 1: cleared at frame 100, score 5", "census class 3", "census class -1 X",
                                    "census thing 1 X", "census class x X", "census"}) {
        CensusCounts none;
        EXPECT_FALSE(ReadCensusRecordLine(line, none)) << line;
        EXPECT_TRUE(none.classes.empty() && none.visuals.empty() && none.kinds.empty()) << line;
    }
}

// A visual the tests make in place of a script's, taking one word of its own.
class WordVisual : public Visual {
public:
    bool Command(const VisualCommand& command) override {
        if (Visual::Command(command))
            return true;
        return command.size() >= 2 && command[1] == "detachgrid";
    }
};

TEST(Census, TheManagerCountsWhatScriptMadeVisualsHandledAndForgetsRemovedOnes) {
    stagetally::Clear();
    VisualManager manager;
    auto made = std::make_unique<WordVisual>();
    made->name = "grid";
    const Visual* grid = made.get();
    ASSERT_TRUE(manager.Add(std::move(made)));
    stagetally::Made(grid, "scenegrid");
    auto builtIn = std::make_unique<WordVisual>();
    builtIn->name = "builtin";
    ASSERT_TRUE(manager.Add(std::move(builtIn)));

    EXPECT_TRUE(manager.SendCommand("grid detachgrid"));
    EXPECT_TRUE(manager.SendCommand("grid activate"));
    EXPECT_FALSE(manager.SendCommand("grid unknownword"));
    EXPECT_TRUE(manager.SendCommand("builtin detachgrid"));
    ASSERT_TRUE(manager.Remove("grid"));
    // A new visual may take the removed one's address: it is not the scene grid.
    auto after = std::make_unique<WordVisual>();
    after->name = "grid";
    ASSERT_TRUE(manager.Add(std::move(after)));
    EXPECT_TRUE(manager.SendCommand("grid detachgrid"));

    const stagetally::Tally expected = {{{"scenegrid", ""}, 1}, {{"scenegrid", "detachgrid"}, 1},
                                        {{"scenegrid", "activate"}, 1}};
    EXPECT_EQ(stagetally::Current(), expected);
    stagetally::Clear();
    EXPECT_TRUE(stagetally::Current().empty());
}

} // namespace
