/*
 * Exercises the file chooser from the bottom up: first the free functions that match patterns,
 * list a folder, join a name to it and centre a window, then the dialog that offers the files.
 * Tests that touch the disk construct a PlatformTestFolder before anything else and then work with
 * relative paths such as "replay". The dialog is mostly driven through Select and Click, with its
 * state read back through Find. The last test uses key presses instead, and skips when there is no
 * video or window to run in.
 */
#include "Platform/FileChooser.h"

#include "Support/DialogKeys.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is written and closed by the end of the statement. The
// parent folder must exist already: a failed open goes unreported here.
void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// The filter order matters to the tests: row 0 is the narrow pattern and row 1 takes any name with
// a dot, so selecting row 1 widens the list.
plat::FileChooserRequest Request(const std::string& folder) {
    plat::FileChooserRequest request;
    request.title = "choose";
    request.folder = folder;
    request.filters = {{"Replays", "*.qfrep"}, {"All", "*.*"}};
    return request;
}

// Find's result is dereferenced unchecked, so the id must belong to a list the dialog really has.
std::vector<std::string> Items(const plat::Dialog& dialog, int id) {
    std::vector<std::string> names;
    for (const plat::ComboItem& item : dialog.Find(id)->items) {
        names.push_back(item.text);
    }
    return names;
}

} // namespace

TEST(FileChooser, PatternsMatchLikeWindowsWildcards) {
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    // Some rows pin down edge cases. In "*.qfrep;" the empty pattern after the semicolon matches
    // nothing. "aXbXb" against "a*b" needs the star to grow past the first b, taking "XbX",
    // because the pattern must cover the whole name. "a?" wants exactly one more character, so "a"
    // fails.
    const Case cases[] = {
        {"run.qfrep", "*.qfrep", true},
        {"RUN.QFREP", "*.qfrep", true},
        {"run.qfrep.bak", "*.qfrep", false},
        {"run.qfre", "*.qfrep", false},
        {"a.txt", "*.qfrep;*.txt", true},
        {"a.txt", "*.qfrep;", false},
        {"ab", "a?", true},
        {"a", "a?", false},
        {"x.y.z", "*.*", true},
        {"a*b", "a*b*", true},
        {"aXbXb", "a*b", true},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::FileNameMatches(c.name, c.patterns), c.matches) << c.name << " ~ " << c.patterns;
    }
}

TEST(FileChooser, ListsOnlyMatchingPlainFilesOfTheFolderItself) {
    PlatformTestFolder temp;
    fs::create_directories("replay/sub.qfrep/deeper");
    Touch("replay/b.qfrep");
    Touch("replay/A.QFREP");
    Touch("replay/notes.txt");
    Touch("replay/sub.qfrep/deeper/hidden.qfrep");
    Touch("outside.qfrep");
    // The link's name fits the pattern and its target is a plain file, so only its being a link
    // can keep it out of the list.
    fs::create_symlink(fs::absolute("outside.qfrep"), "replay/link.qfrep");

    // The folder sub.qfrep fits the pattern by name but is no plain file, and hidden.qfrep lies
    // deeper, so neither appears. Results come back sorted.
    EXPECT_EQ(plat::ListFolderFiles("replay", "*.qfrep"), (std::vector<std::string>{"A.QFREP", "b.qfrep"}));
    // The three are A.QFREP, b.qfrep and notes.txt.
    EXPECT_EQ(plat::ListFolderFiles("replay", "*.*").size(), 3u);
    EXPECT_TRUE(plat::ListFolderFiles("missing", "*").empty());
}

TEST(FileChooser, PathsStayInsideTheFolder) {
    PlatformTestFolder temp;
    std::string path;
    ASSERT_TRUE(plat::PathInsideFolder("replay", "a.qfrep", path));
    EXPECT_EQ(path, (fs::current_path() / "replay" / "a.qfrep").string());
    ASSERT_TRUE(plat::PathInsideFolder("replay/./", "..a.qfrep", path)) << "dots inside a name are harmless";
    EXPECT_EQ(fs::path(path).parent_path(), fs::current_path() / "replay");

    // The last name is built with an explicit length of 3 to keep its embedded null; as a plain C
    // string it would end after "a" and be a valid name.
    const std::string bad[] = {
        "", ".", "..", "../x.qfrep", "/etc/passwd", "sub/x.qfrep", "..\\x.qfrep", std::string("a\0b", 3)};
    for (const std::string& name : bad) {
        // Set again for each name, so that a failing call which still wrote to the output would
        // show.
        path = "unchanged";
        EXPECT_FALSE(plat::PathInsideFolder("replay", name, path)) << name;
        EXPECT_EQ(path, "unchanged");
    }
}

TEST(FileChooser, DialogListsByFilterAndHandsBackTheChosenFile) {
    PlatformTestFolder temp;
    fs::create_directory("replay");
    Touch("replay/one.qfrep");
    Touch("replay/two.qfrep");
    Touch("replay/readme.txt");

    plat::FileChooserDialog dialog(Request("replay"));
    dialog.OnInitDialog();
    EXPECT_EQ(Items(dialog, plat::FileChooserDialog::kFileList),
              (std::vector<std::string>{"one.qfrep", "two.qfrep"}));
    EXPECT_EQ(dialog.Find(plat::FileChooserDialog::kFilterList)->selection, 0)
        << "filter index 1 is the first";

    // Changing the filter refills the file list: row 1 is "*.*", which adds readme.txt to the two
    // replays.
    ASSERT_TRUE(dialog.Select(plat::FileChooserDialog::kFilterList, 1));
    EXPECT_EQ(Items(dialog, plat::FileChooserDialog::kFileList).size(), 3u);

    // Under the wide filter the sorted rows are one.qfrep, readme.txt, two.qfrep, so row 2 is
    // two.qfrep.
    ASSERT_TRUE(dialog.Select(plat::FileChooserDialog::kFileList, 2));
    ASSERT_TRUE(dialog.Click(plat::FileChooserDialog::kOpen));
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.EndCode(), plat::FileChooserDialog::kOpen);
    EXPECT_EQ(dialog.ChosenPath(), (fs::current_path() / "replay" / "two.qfrep").string());
}

TEST(FileChooser, VanishedFileIsNotChosenAndCancelChoosesNothing) {
    PlatformTestFolder temp;
    fs::create_directory("replay");
    Touch("replay/gone.qfrep");
    Touch("replay/kept.qfrep");

    plat::FileChooserDialog dialog(Request("replay"));
    // The file is selected first and deleted afterwards, so the dialog's list is out of date when
    // Open is clicked. OnInitDialog is not called; the list is filled without it.
    dialog.Select(plat::FileChooserDialog::kFileList, 0);
    fs::remove("replay/gone.qfrep");
    dialog.Click(plat::FileChooserDialog::kOpen);
    EXPECT_FALSE(dialog.HasEnded()) << "a file that no longer exists cannot be opened";
    // The failed Open has also listed the folder again, so the vanished name is gone from the
    // rows.
    EXPECT_EQ(Items(dialog, plat::FileChooserDialog::kFileList), std::vector<std::string>{"kept.qfrep"});

    dialog.Click(plat::FileChooserDialog::kCancel);
    EXPECT_EQ(dialog.EndCode(), plat::FileChooserDialog::kCancel);
    EXPECT_TRUE(dialog.ChosenPath().empty());
}

TEST(FileChooser, EmptyFolderOffersNoOpen) {
    PlatformTestFolder temp;
    fs::create_directory("replay");
    plat::FileChooserDialog dialog(Request("replay"));
    // With no file to select, Open is disabled, and a click on a disabled button reports false.
    EXPECT_FALSE(dialog.IsEnabled(plat::FileChooserDialog::kOpen));
    EXPECT_FALSE(dialog.Click(plat::FileChooserDialog::kOpen));
}

TEST(FileChooser, HeadlessChooserCancelsAtOnce) {
    PlatformTestFolder temp;
    fs::create_directory("replay");
    Touch("replay/one.qfrep");
    // A marker value, to prove that a cancelled choice leaves the caller's path alone.
    std::string path = "unchanged";
    EXPECT_FALSE(plat::ChooseFileToOpen(Request("replay"), path));
    EXPECT_EQ(path, "unchanged");
}

TEST(FileChooser, CentresOverTheOwnerWithIntegerHalves) {
    // The owner is the first rectangle. Half the spare width is (641 - 300) / 2 = 170, so x is
    // 270, and (481 - 200) / 2 = 140 puts y at 190. The dialog's own position 7, 9 plays no part.
    const plat::ChooserRect placed = plat::CentreOver({100, 50, 641, 481}, {7, 9, 300, 200});
    EXPECT_EQ(placed.x, 100 + 341 / 2);
    EXPECT_EQ(placed.y, 50 + 281 / 2);
    EXPECT_EQ(placed.width, 300);
    EXPECT_EQ(placed.height, 200);
    const plat::ChooserRect larger = plat::CentreOver({0, 0, 200, 100}, {0, 0, 401, 300});
    // A dialog larger than its owner gets a negative offset. Integer division rounds toward zero,
    // so -201 / 2 is -100, not -101.
    EXPECT_EQ(larger.x, -201 / 2);
    EXPECT_EQ(larger.y, -100);
}

TEST(FileChooser, TheNewestFileIsPreselectedAndKeysOpenIt) {
    PlatformTestFolder temp;
    fs::create_directory("replay");
    // Names sort one way, times the other.
    const auto now = fs::file_time_type::clock::now();
    // The number is the file's age offset in seconds. Times are set explicitly because files
    // created in quick succession could end up with equal ones.
    const std::pair<const char*, int> files[] = {{"a.qfrep", 0}, {"b.qfrep", -60}, {"c.qfrep", -3600}};
    for (const auto& [name, age] : files) {
        Touch(fs::path("replay") / name);
        fs::last_write_time(fs::path("replay") / name, now + std::chrono::seconds(age));
    }
    // The result is an index into the names as passed, not into a sorted list: a.qfrep is the
    // newest and stands at 2. With no file to be found the result is -1.
    EXPECT_EQ(plat::NewestFile("replay", {"b.qfrep", "c.qfrep", "a.qfrep"}), 2);
    EXPECT_EQ(plat::NewestFile("replay", {"missing.qfrep"}), -1);
    EXPECT_EQ(plat::NewestFile("replay", {}), -1);

    struct Case {
        std::vector<SDL_Keycode> keys;
        const char* opened; // null: cancelled
    };
    // The keys start from row 0 of the file list: one Down reaches b.qfrep, two reach c.qfrep.
    // Space presses the focused Open button, and Escape cancels even though a row is selected.
    const Case cases[] = {
        {{SDLK_RETURN}, "a.qfrep"},
        {{SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, "c.qfrep"},
        {{SDLK_DOWN, SDLK_TAB, SDLK_TAB, SDLK_SPACE}, "b.qfrep"}, // past the filter list to Open
        {{SDLK_DOWN, SDLK_ESCAPE}, nullptr},
    };
    for (const Case& c : cases) {
        plat::FileChooserDialog dialog(Request("replay"));
        EXPECT_EQ(dialog.Find(plat::FileChooserDialog::kFileList)->selection, 0);
        EXPECT_EQ(dialog.FocusedId(), plat::FileChooserDialog::kFileList);
        DialogKeys keys;
        if (!keys.Ready()) {
            // A skip returns from the whole test, so the remaining cases are not run either.
            GTEST_SKIP() << "no video here";
        }
        // The keys are all handed over before Run, which takes the dialog to its end and reports
        // the end code.
        for (SDL_Keycode key : c.keys) {
            keys.Press(key);
        }
        int code = -1;
        if (!keys.Run(dialog, code)) {
            GTEST_SKIP() << "no dialog window here";
        }
        if (c.opened == nullptr) {
            EXPECT_EQ(code, plat::FileChooserDialog::kCancel);
        } else {
            EXPECT_EQ(code, plat::FileChooserDialog::kOpen);
            EXPECT_EQ(fs::path(dialog.ChosenPath()).filename(), c.opened);
        }
    }
}
