/*
 * Checks the table of user messages in English and Japanese, and the choice between these
 * languages from locale variables. Two helpers inspect the texts: one tests the UTF-8 structure,
 * the other reduces a text to its printf directives so that translations can be compared by the
 * arguments they take. The tests walk the whole id range, including its gaps and the ids just
 * outside it.
 */
#include "Platform/StringResources.h"
#include "Platform/Locale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

namespace {

using plat::Language;

bool IsValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte tell how many continuation bytes follow: 0xE3 >> 4 is
        // 0xE, so two. A stray continuation byte such as 0x80 matches no pattern and gives -1.
        const int extra = c < 0x80           ? 0
                          : (c >> 5) == 0x6  ? 1
                          : (c >> 4) == 0xE  ? 2
                          : (c >> 3) == 0x1E ? 3
                                             : -1;
        // The negative case is tested first because adding -1 to an unsigned index would give a
        // wrong position. The second test refuses a sequence cut off by the end of the string.
        if (extra < 0 || i + extra >= s.size()) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

// Keeps each percent sign and what follows up to the first letter, and drops all other text: "a
// %d.%04d b" gives "%d%04d".
std::string FormatDirectives(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '%') {
            out += *p++;
            while (*p && !std::isalpha(static_cast<unsigned char>(*p))) {
                out += *p++;
            }
            if (*p) {
                out += *p;
            } else {
                // The text ended inside a directive; going on would let the loop's ++p step past
                // the terminator.
                break;
            }
        }
    }
    return out;
}

TEST(StringResourcesTest, EveryMessageExistsInBothLanguagesAsUtf8) {
    for (unsigned id = 106; id <= 133; ++id) {
        // These ids have no message and must give null in both languages.
        const bool gap = id == 108 || id == 110 || id == 113 || id == 123;
        for (Language language : {Language::English, Language::Japanese}) {
            const char* text = plat::ResourceString(id, language);
            if (gap) {
                EXPECT_EQ(text, nullptr) << id;
                continue;
            }
            ASSERT_NE(text, nullptr) << id;
            EXPECT_TRUE(IsValidUtf8(text)) << id;
        }
        if (!gap) {
            // Equal texts would mean that a message was left untranslated.
            EXPECT_STRNE(plat::ResourceString(id, Language::English),
                         plat::ResourceString(id, Language::Japanese))
                << id;
        }
    }
}

TEST(StringResourcesTest, BothLanguagesTakeTheSameFormatArguments) {
    // These two are formatted with two integers, the second padded to four digits, so 1 and 5
    // print as "1" and "0005". Differing directives in one language would misread the arguments.
    for (unsigned id : {130u, 133u}) {
        EXPECT_EQ(FormatDirectives(plat::ResourceString(id, Language::English)), "%d%04d") << id;
        EXPECT_EQ(FormatDirectives(plat::ResourceString(id, Language::Japanese)), "%d%04d") << id;
    }
    for (unsigned id = 106; id <= 133; ++id) {
        if (id == 130 || id == 133) {
            continue;
        }
        for (Language language : {Language::English, Language::Japanese}) {
            // Ids without a message give null and are passed over.
            if (const char* text = plat::ResourceString(id, language)) {
                EXPECT_EQ(FormatDirectives(text), "") << id;
            }
        }
    }
}

TEST(StringResourcesTest, KnownTextsAndIdsOutsideTheTable) {
    EXPECT_STREQ(plat::ResourceString(106, Language::English), "Exit");
    EXPECT_STREQ(plat::ResourceString(121, Language::English),
                 "Newer version of the System Data File has been loaded.\n"
                 "Some parts of the record\\/settings may be lost.");
    // 105 and 134 lie directly on either side of the range.
    EXPECT_EQ(plat::ResourceString(105, Language::English), nullptr);
    EXPECT_EQ(plat::ResourceString(134, Language::Japanese), nullptr);
    EXPECT_EQ(plat::ResourceString(0, Language::English), nullptr);
}

TEST(StringResourcesTest, MessagesNameTheGraphicsAndTheSoundDeviceNotALibrary) {
    // The program draws through OpenGL and plays through SDL's audio.
    EXPECT_STREQ(plat::ResourceString(114, Language::English), "Failed to initialize the graphics.");
    EXPECT_STREQ(plat::ResourceString(116, Language::English),
                 "Failed to initialize the sound device.\nTrying to initialize the game without sound.");
    EXPECT_NE(std::string(plat::ResourceString(116, Language::Japanese)).find("サウンドデバイス"),
              std::string::npos);
    for (unsigned id = 106; id <= 133; ++id) {
        for (Language language : {Language::English, Language::Japanese}) {
            if (const char* text = plat::ResourceString(id, language)) {
                EXPECT_EQ(std::string(text).find("DirectX"), std::string::npos) << id;
            }
        }
    }
}

TEST(LocaleTest, JapaneseOnlyWhenTheFirstSetVariableSaysSo) {
    struct Case {
        std::map<std::string, std::string> env;
        bool japanese;
    };
    // The first variable that is set and not empty decides, and LC_ALL and LC_MESSAGES each come
    // before LANG. So LC_ALL=C beats a Japanese LANG, while an empty LC_ALL is skipped and LANG=ja
    // counts. A lone "j" is too short to match.
    const Case cases[] = {
        {{}, false},
        {{{"LANG", "ja_JP.UTF-8"}}, true},
        {{{"LANG", "en_US.UTF-8"}}, false},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "C"}}, false},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "ja_JP.eucJP"}}, true},
        {{{"LC_ALL", ""}, {"LANG", "ja"}}, true},
        {{{"LANG", "j"}}, false},
    };
    for (const Case& c : cases) {
        auto lookup = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(plat::PrefersJapanese(lookup), c.japanese);
    }
}

} // namespace
