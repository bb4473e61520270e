/*
 * Pins how script text turns into a time-sorted list of events and how time queries hand those
 * events out. Parsed loads a literal; a test then reads the sorted list through Timeline or
 * Events, or empties one time with Drain. Queries move a pass position and a last queried time
 * held inside the script, and inserts take their base time from there, so the order of calls
 * within a test is part of what it checks. Tests on errors open a LogCapture before parsing and
 * read its text afterwards.
 */
#include "Game/StageScript.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The last argument of LoadText ends up in each event's inserted field, so 0 makes these count as
// the file's own events, which RemoveInserted leaves in place.
StageScript Parsed(const std::string& text) {
    StageScript script;
    script.LoadText(text, "t.txt", 0);
    return script;
}

// The first argument of every event, in timeline order, with its time.
std::vector<std::pair<std::int32_t, std::string>> Timeline(const StageScript& script) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (const ScriptEvent& e : script.Events()) {
        // An event without arguments shows up as an empty string, which keeps its place in the
        // list visible instead of reading past an empty vector.
        out.emplace_back(e.time, e.arguments.empty() ? std::string() : e.arguments[0]);
    }
    return out;
}

// Everything a pass over the time hands out, by first argument.
std::vector<std::string> Drain(StageScript& script, std::int32_t time) {
    std::vector<std::string> out;
    // Index -1 asks for the next event of the running pass, and kind 0 means the time has no more.
    // The loop has no cap: it ends only because a pass gives each event once, so tests that insert
    // during a pass write their own capped loop.
    for (ScriptEvent e = script.NextEventAt(time, -1); e.kind != 0; e = script.NextEventAt(time, -1)) {
        out.push_back(e.arguments.empty() ? std::string() : e.arguments[0]);
    }
    return out;
}

struct TimeCase {
    const char* text;
    std::int32_t time;
};

TEST(StageScript, TimeMarkersAbsoluteRelativeSecondsAndLabels) {
    // A second is 60 ticks, so 2s is 120. With a base of 120, +2s gives (120 + 2) * 60 = 7320, not
    // 240. Fractions survive between markers and are cut only for the event: 10.5 + 0.6 = 11.1
    // gives 11, while cutting each marker first would give 10. A label is a base only for a signed
    // time: +30 from a at 100 is 130, but a plain 40 stays 40.
    const TimeCase cases[] = {
        {"At 120\nAt +30\nNop x", 150},
        {"At 120\nAt -30\nNop x", 90},
        {"At 2s\nNop x", 120},
        // The marker multiplies the whole time, the relative base included.
        {"At 120\nAt +2s\nNop x", 7320},
        {"At 10.7\nNop x", 10},
        {"At 10.5\nAt +0.6\nNop x", 11},
        {"At 100\nLabel a\nAt 500\nAt +30 a\nNop x", 130},
        {"At 100\nLabel a\nAt 500\nAt 40 a\nNop x", 40},
        // A label defined only later is not known yet: the base is the previous marker.
        {"At 50\nAt +30 b\nNop x\nLabel b", 80},
        {"AtFlagged 7\nNop x", 7},
    };
    for (const TimeCase& c : cases) {
        const StageScript script = Parsed(c.text);
        // An assertion that stops the test, because the next line indexes the first event.
        ASSERT_EQ(script.Events().size(), 1u) << c.text;
        EXPECT_EQ(script.Events()[0].time, c.time) << c.text;
    }
}

// Times the clock never reaches are held to its range with a script error; a marker keeps its own
// time, so that the next relative one measures from it.
TEST(StageScript, TimesOutsideTheClocksRangeAreHeldToItAndReported) {
    // In the last case the marker stands at 10 - 30 = -20, so +50 from there is 30. Measuring from
    // the held time 0 would give 50. The 40000s case is 2400000 ticks, well past the end.
    const TimeCase cases[] = {
        {"At 1e300\nNop x", kMaxScriptTime},
        {"At -1e300\nNop x", 0},
        {"At 5\nAt -30\nNop x", 0},
        {"At 2147483647\nNop x", kMaxScriptTime},
        {"At 40000s\nNop x", kMaxScriptTime},
        {"At 10\nAt -30\nLabel l\nAt +50\nNop x", 30},
    };
    for (const TimeCase& c : cases) {
        // A new capture for each case, so a message left by one case can't satisfy the next.
        LogCapture log;
        const StageScript script = Parsed(c.text);
        ASSERT_EQ(script.Events().size(), 1u) << c.text;
        EXPECT_EQ(script.Events()[0].time, c.time) << c.text;
        EXPECT_NE(log.Text().find("lies outside 0..1000000"), std::string::npos) << c.text << log.Text();
    }
    // The label itself reports the held time 0, although its marker stands at -20.
    EXPECT_EQ(Parsed("At 10\nAt -30\nLabel l\nAt +50\nNop x").FindLabel("l"), 0);
    // Opened only after the load above, whose marker logs an error of its own. The end of the
    // range is inclusive: exactly 1000000 is kept and logs nothing.
    LogCapture log;
    EXPECT_EQ(Parsed("At 1000000\nNop x").Events()[0].time, kMaxScriptTime);
    EXPECT_EQ(log.Text(), "");
}

TEST(StageScript, LabelsKeepTheirFirstTime) {
    // The second Label a at 20 is ignored, and 10.9 is cut to 10. An unknown label gives -1, which
    // can't be mistaken for a time because label times are held at 0 or above.
    StageScript script = Parsed("At 10.9\nLabel a\nAt 20\nLabel a\nLabel b\n");
    EXPECT_EQ(script.FindLabel("a"), 10);
    EXPECT_EQ(script.FindLabel("b"), 20);
    EXPECT_EQ(script.FindLabel("c"), -1);
    script.Reset();
    EXPECT_EQ(script.FindLabel("a"), -1);
    EXPECT_TRUE(script.Events().empty());
}

TEST(StageScript, LinesSplitAtSpacesAndCutAtLineEnds) {
    // Only spaces separate tokens. A carriage return ends the line's content, so d and e vanish,
    // and a tab stays inside its token, which makes the sixth line one unknown word and yields no
    // event.
    StageScript script = Parsed("  Nop   a  b  \n"
                                "\n"
                                "# a comment\n"
                                "Nop c\rd e\n"
                                "Nop f\r\n"
                                "Nop\tg\n"
                                "SetCounter x 3");
    ASSERT_EQ(script.Events().size(), 4u);
    EXPECT_EQ(script.Events()[0].arguments, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(script.Events()[0].line, 1);
    EXPECT_EQ(script.Events()[1].arguments, (std::vector<std::string>{"c"}));
    EXPECT_EQ(script.Events()[2].arguments, (std::vector<std::string>{"f"}));
    EXPECT_EQ(script.Events()[3].kind, kScriptSetCounter);
    EXPECT_EQ(script.Events()[3].line, 7);
    EXPECT_EQ(script.Events()[3].sequence, 3);
    EXPECT_EQ(script.Events()[3].file, "t.txt");
}

TEST(StageScript, EventsSortStablyByTimeThenLine) {
    // The events at 20 are written on both sides of those at 10. After sorting, a still precedes
    // d, because equal times keep their order in the file.
    const StageScript script = Parsed("At 20\nNop a\nAt 10\nNop b\nNop c\nAt 20\nNop d\nAt 0\nNop e");
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {0, "e"}, {10, "b"}, {10, "c"}, {20, "a"}, {20, "d"}};
    EXPECT_EQ(Timeline(script), expected);
}

TEST(StageScript, KeywordsInCommandOrder) {
    // A script that has loaded nothing already knows its keywords. The lookup is case-sensitive,
    // so lower-case nop is unknown.
    const StageScript script;
    EXPECT_EQ(script.KeywordIndex(Txt(txt::ScriptKeywordAt)), kScriptAt);
    EXPECT_EQ(script.KeywordIndex(Txt(txt::ScriptKeywordSpawn)), kScriptSpawn);
    EXPECT_EQ(script.KeywordIndex(Txt(txt::ScriptKeywordPreloadTexture)), kScriptPreloadTexture);
    EXPECT_EQ(script.KeywordIndex("nop"), -1);
    // The round trip ties each keyword's position to its command constant; two kinds sharing one
    // keyword would fail here, since a lookup returns a single index.
    for (std::int32_t kind = 0; kind < kScriptCommandCount; ++kind) {
        EXPECT_EQ(script.KeywordIndex(script.Keyword(kind)), kind);
    }
}

TEST(StageScript, LoadErrorsAreLoggedWithFileAndLineAndSkipped) {
    const char* bad[] = {"At", "At abc", "At +", "At nan", "At inf", "Label", "Bogus 1 2", "Nop\tx"};
    for (const char* line : bad) {
        LogCapture log;
        const StageScript script = Parsed(std::string("At 5\n") + line + "\nNop after");
        EXPECT_NE(log.Text().find("t.txt line 2"), std::string::npos) << line << ": " << log.Text();
        // The bad line changed nothing: the next event is still at the previous marker's time.
        ASSERT_EQ(script.Events().size(), 1u) << line;
        EXPECT_EQ(script.Events()[0].time, 5) << line;
    }
    LogCapture log;
    // Comments, blank lines, lines of spaces only and a relative marker on a label already defined
    // are all valid, so nothing may be logged.
    Parsed("At 5\n# comment\n\n   \nNop a\nLabel a\nAt +1 a\n");
    EXPECT_EQ(log.Text(), "");
}

TEST(StageScript, ReadsFilesFromTheArchivesInLinesOf510Characters) {
    // A line of 514 characters goes on as a line of its own after 510.
    const std::string longLine = "Nop " + std::string(506, 'a') + "Nop z";
    ScriptArchive archive({{"script\\t.txt", "At 3\r\n" + longLine + "\r\nNop b\r\n"}});
    ASSERT_TRUE(archive.Ready());
    StageScript script;
    // The archive entry has no data prefix, yet the path asked for carries one.
    ASSERT_TRUE(script.Load("data\\script\\t.txt", 0, false));
    ASSERT_EQ(script.Events().size(), 3u);
    EXPECT_EQ(script.Events()[0].arguments[0].size(), 506u);
    EXPECT_EQ(script.Events()[1].arguments, (std::vector<std::string>{"z"}));
    EXPECT_EQ(script.Events()[1].line, 3);
    EXPECT_EQ(script.Events()[2].arguments, (std::vector<std::string>{"b"}));
    EXPECT_EQ(script.Events()[2].time, 3);
    // A failed load leaves the events of the earlier one untouched.
    EXPECT_FALSE(script.Load("data\\script\\missing.txt", 0, false));
    EXPECT_EQ(script.Events().size(), 3u);
}

TEST(StageScript, APassHandsOutEachEventOfItsTimeOnce) {
    StageScript script = Parsed("At 10\nNop a\nNop b\nAt 11\nNop c");
    EXPECT_EQ(Drain(script, 10), (std::vector<std::string>{"a", "b"}));
    // The same time asked again goes on where the pass stopped.
    EXPECT_EQ(Drain(script, 10), std::vector<std::string>{});
    // Asking for another time ends the pass at 10, so coming back to 10 starts over and hands out
    // a and b again.
    EXPECT_EQ(Drain(script, 11), std::vector<std::string>{"c"});
    EXPECT_EQ(Drain(script, 10), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Drain(script, 12), std::vector<std::string>{});
    // The empty result carries the time that was asked for, not that of some nearby event.
    const ScriptEvent none = script.NextEventAt(13, -1);
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.time, 13);
}

TEST(StageScript, AnIndexPicksTheKthEventOfTheTime) {
    StageScript script = Parsed("Nop a\nNop b\nAt 4\nNop c");
    // The index counts from 0 among the events of that time alone, so c is index 0 at time 4. An
    // index past the last event gives kind 0, and so does a negative one other than -1.
    EXPECT_EQ(script.NextEventAt(0, 1).arguments[0], "b");
    EXPECT_EQ(script.NextEventAt(0, 0).arguments[0], "a");
    EXPECT_EQ(script.NextEventAt(0, 2).kind, 0);
    EXPECT_EQ(script.NextEventAt(0, -5).kind, 0);
    EXPECT_EQ(script.NextEventAt(4, 0).arguments[0], "c");
    // An indexed query starts the time over for the next plain one.
    EXPECT_EQ(Drain(script, 4), std::vector<std::string>{"c"});
}

TEST(StageScript, InsertedCommandsFollowTheFilesFirstEventOfTheirTime) {
    // The file's very first event has sequence 0 too and stays ahead of an inserted event.
    StageScript first = Parsed("At 10\nNop a\nNop b");
    // Nothing is due at 9, but the query sets the time that delays count from: 9 + 1 puts the
    // insert at 10.
    first.NextEventAt(9, -1);
    EXPECT_TRUE(first.InsertCommand(1, {"Nop", "ins"}, 1));
    EXPECT_EQ(Drain(first, 10), (std::vector<std::string>{"a", "ins", "b"}));

    // Here zero takes sequence 0, so a has 1 and b has 2. The inserts carry sequence 0 and sort
    // ahead of both, keeping their own order.
    StageScript later = Parsed("Nop zero\nAt 10\nNop a\nNop b");
    later.NextEventAt(7, -1);
    later.InsertCommand(3, {"Nop", "ins"}, 1);
    later.InsertCommand(3, {"Nop", "ins2"}, 1);
    EXPECT_EQ(Drain(later, 10), (std::vector<std::string>{"ins", "ins2", "a", "b"}));
    const ScriptEvent inserted = later.Events()[1];
    EXPECT_EQ(inserted.sequence, 0);
    EXPECT_EQ(inserted.inserted, 1);
    EXPECT_EQ(inserted.kind, kScriptNop);
    EXPECT_EQ(inserted.file, Txt(txt::ScriptInsertedSource));

    // Token 0 must be a command keyword; time markers and labels are none.
    const std::size_t before = later.EventCount();
    // True comes back even when nothing is added, so the result can't be used to tell whether an
    // event was created; only the unchanged count shows it.
    EXPECT_TRUE(later.InsertCommand(1, {"At", "5"}, 1));
    EXPECT_TRUE(later.InsertCommand(1, {"Label", "x"}, 1));
    EXPECT_TRUE(later.InsertCommand(1, {"Bogus"}, 1));
    EXPECT_TRUE(later.InsertCommand(1, {}, 1));
    EXPECT_EQ(later.EventCount(), before);
    // A delay that would pass the clock's range stays at its end.
    later.NextEventAt(kMaxScriptTime - 1, -1);
    // 999999 + 5 would be 1000004; the event lands on 1000000 and is the last one, as the list is
    // sorted by time.
    later.InsertCommand(5, {"Nop", "far"}, 1);
    EXPECT_EQ(later.Events().back().time, kMaxScriptTime);
}

TEST(StageScript, InsertingWhileAPassRunsNeverRepeatsItsEvents) {
    // The event zero makes a's sequence 1, so a plain sort would put an insert for the same time
    // ahead of a. The expected lists show that during a pass it goes right behind the event just
    // handed out instead.
    struct Case {
        const char* name;
        // After the k-th event handed out (0-based), insert at that delay from the time.
        std::size_t after;
        std::int32_t delay;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"now, after the first", 0, 0, {"a", "ins", "b", "c"}},
        {"now, after the second", 1, 0, {"a", "b", "ins", "c"}},
        {"now, after the last", 2, 0, {"a", "b", "c", "ins"}},
        {"later", 0, 5, {"a", "b", "c"}},
        {"earlier", 1, -3, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        StageScript script = Parsed("Nop zero\nAt 10\nNop a\nNop b\nNop c\nAt 20\nNop d");
        std::vector<std::string> got;
        std::size_t handed = 0;
        // The cap of 20 turns an endlessly repeating pass into a failed comparison instead of a
        // hang.
        for (ScriptEvent e = script.NextEventAt(10, -1); e.kind != 0 && got.size() < 20;
             e = script.NextEventAt(10, -1)) {
            got.push_back(e.arguments[0]);
            if (handed++ == c.after) {
                script.InsertCommand(c.delay, {"Nop", "ins"}, 1);
            }
        }
        EXPECT_EQ(got, c.expected) << c.name;
        // The pass at 10 didn't show the insert, so its own time must still hand it out: 15 for
        // the later case, 7 for the earlier one.
        if (c.delay > 0) {
            EXPECT_EQ(Drain(script, 10 + c.delay), std::vector<std::string>{"ins"}) << c.name;
        }
        if (c.delay < 0) {
            EXPECT_EQ(Drain(script, 10 + c.delay), std::vector<std::string>{"ins"}) << c.name;
        }
    }
}

TEST(StageScript, AKillThatSchedulesASpawnForEachEventTerminates) {
    // The spawn-then-kill pair whose victims schedule new spawns: every event of the time runs
    // once, and the scheduled commands wait for their own time.
    StageScript script = Parsed("At 30\nSpawn x a\nKillEnemies\nSpawn x b\nKillEnemies");
    std::vector<std::int32_t> kinds;
    for (ScriptEvent e = script.NextEventAt(30, -1); e.kind != 0 && kinds.size() < 100;
         e = script.NextEventAt(30, -1)) {
        kinds.push_back(e.kind);
        if (e.kind == kScriptKillEnemies) {
            // The delay counts from the running time 30, so each of the two kills adds two spawns
            // at 31 and none to the current pass. That makes the four events drained at the end.
            script.InsertCommand(1, {"Spawn", "x", "escort"}, 1);
            script.InsertCommand(1, {"Spawn", "x", "escort"}, 1);
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{kScriptSpawn, kScriptKillEnemies, kScriptSpawn,
                                                kScriptKillEnemies}));
    EXPECT_EQ(Drain(script, 31), (std::vector<std::string>{"x", "x", "x", "x"}));
}

TEST(StageScript, RemoveInsertedKeepsTheFileAndARunningPassInStep) {
    StageScript script = Parsed("At 10\nNop a\nNop b\nNop c\nAt 20\nNop d");
    EXPECT_EQ(script.NextEventAt(10, -1).arguments[0], "a");
    // The inserts land at 5, 10 and 15: before, inside and after the running pass, with a already
    // handed out.
    script.InsertCommand(-5, {"Nop", "early"}, 1);
    script.InsertCommand(0, {"Nop", "now"}, 1);
    script.InsertCommand(5, {"Nop", "late"}, 1);
    // Removing the event at 5 moves the file's events forward by one. If the pass position didn't
    // follow, the next query would skip b.
    script.RemoveInserted();
    EXPECT_EQ(Drain(script, 10), (std::vector<std::string>{"b", "c"}));
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {10, "a"}, {10, "b"}, {10, "c"}, {20, "d"}};
    EXPECT_EQ(Timeline(script), expected);
}

TEST(StageScript, ALoadStartsAtTheLastQueriedTimeAndStartsANewPass) {
    StageScript script;
    // Even on an empty script the query sets the base for the load: a without a marker lands at
    // 40, and +5 gives 45.
    script.NextEventAt(40, -1);
    script.LoadText("Nop a\nAt +5\nNop b", "t.txt", 2);
    EXPECT_EQ(Timeline(script), (std::vector<std::pair<std::int32_t, std::string>>{{40, "a"}, {45, "b"}}));
    EXPECT_EQ(script.Events()[0].inserted, 2);
    // Time 40 was already asked for before the load, so getting a here shows that the load began a
    // new pass.
    EXPECT_EQ(Drain(script, 40), std::vector<std::string>{"a"});
    script.Reset();
    EXPECT_EQ(script.LastQueriedTime(), 0);
}

TEST(StageScript, NumbersReadAsAtoiAndAtofButRefuseNonNumbers) {
    std::int32_t i = 0;
    // Reading stops at the first character that doesn't fit. The returned flag separates a real 0
    // from text without a number, which atoi alone can't do, and a value too large is held at
    // INT_MAX.
    EXPECT_TRUE(StageScript::ParseInt("12abc", &i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(StageScript::ParseInt("-7", &i));
    EXPECT_EQ(i, -7);
    EXPECT_TRUE(StageScript::ParseInt("99999999999", &i));
    EXPECT_EQ(i, INT_MAX);
    EXPECT_FALSE(StageScript::ParseInt("abc", &i));
    EXPECT_FALSE(StageScript::ParseInt("", &i));
    double d = 0.0;
    // The trailing s is passed over and not applied: the result is 2.5, not 150.
    EXPECT_TRUE(StageScript::ParseNumber("2.5s", &d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(StageScript::ParseNumber("nan", &d));
    EXPECT_FALSE(StageScript::ParseNumber("-inf", &d));
    EXPECT_FALSE(StageScript::ParseNumber("x1", &d));
}

} // namespace
