// The generator on small manifests of its own: a broken manifest is refused with
// a line naming the file and the entry, and leaves the pack that was there as it
// was; a rerun remakes only what changed and drops what left the manifest.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/Image.h"
#include "GeneratorFixture.h"

namespace {

using genfixture::Generator;
using genfixture::GenRun;
namespace fs = std::filesystem;

// Drives the generator through whole runs and checks its exit status, its messages and the files
// in the pack. The tests start from a good manifest, then rerun with a broken or edited one and
// compare with what the first run left, so the order of runs inside a test matters. The "made" and
// "unchanged" totals in the output show which products were redone; an atlas counts as one
// product, though it is a sheet and a property list. Spoken clips, the writing of pinyin on word
// cards and file permissions have tests of their own.
const char* kGood = R"({
  "group": "tiny",
  "pictures": [{"name": "bg.jpg", "size": [64, 48], "role": "background", "scene": "meadow"}],
  "atlases": [{"name": "tiny.plist", "frames": [
      {"pattern": "fish%02d.png", "range": [1, 2], "size": [20, 10], "role": "character"}]}],
  "sounds": [{"name": "beep.wav", "kind": "effect", "duration": 0.1}]
})";

TEST_F(Generator, BrokenManifestIsRefusedAndThePackKept) {
    manifest("tiny.json", kGood);
    ASSERT_EQ(generate().status, 0);
    const std::string index = read("index.json");
    // read gives an empty string for a missing file, so without this check the later comparisons
    // could pass with no index at all.
    ASSERT_FALSE(index.empty());

    struct Case {
        const char* what;
        const char* json;
        const char* says;  // part of the log line
    };
    // Each fragment is meant to trip on the rule its message names. The labels case has range 1 to
    // 3, so three entries, but two labels; the long sentence has 21 characters for a slot of 1.5
    // seconds; "青蛙跳。" counts as 3 because the full stop needs no syllable.
    const Case cases[] = {
        {"not JSON", R"({"pictures": [)", "broken.json: not valid JSON"},
        {"unknown role", R"({"pictures": [{"name": "a.png", "size": [4, 4], "role": "wizard"}]})",
         "unknown role 'wizard'"},
        {"misspelt key", R"({"pictures": [{"name": "a.png", "szie": [4, 4], "role": "prop"}]})",
         "unknown key(s) szie"},
        {"pattern without range",
         R"({"pictures": [{"pattern": "a%d.png", "size": [4, 4], "role": "prop"}]})",
         "needs a \"range\" or \"values\""},
        {"labels of the wrong length",
         R"({"pictures": [{"pattern": "a%d.png", "range": [1, 3], "labels": ["x", "y"],
                          "size": [4, 4], "role": "prop"}]})",
         "\"labels\" needs 3 entries"},
        {"no size", R"({"pictures": [{"name": "a.png", "role": "prop"}]})", "size must be [w, h]"},
        {"a file made twice",
         R"({"sounds": [{"name": "beep.wav", "kind": "effect", "duration": 1}]})",
         "'beep.wav' is made twice"},
        {"sound without length", R"({"sounds": [{"name": "x.mp3", "kind": "effect"}]})",
         "needs a duration"},
        {"a sentence longer than its slot",
         R"({"sounds": [{"name": "long.mp3", "kind": "narration", "at": 0, "next": 1.5,
                         "text": "从前有一只小青蛙，它住在一口又深又黑的老井里。"}]})",
         "'long.mp3' says"},
        {"a voice clip of 3 s",
         R"({"sounds": [{"name": "hi.mp3", "kind": "voice", "duration": 3, "text": "你好"}]})",
         "a voice clip stays under 2 s"},
        {"a voice clip with nothing to say",
         R"({"sounds": [{"name": "hi.mp3", "kind": "voice", "duration": 1}]})", "needs a \"text\""},
        {"pinyin short of a syllable",
         R"({"sounds": [{"name": "s.mp3", "kind": "narration", "at": 0, "next": 9,
                         "text": "青蛙跳。", "pinyin": "qīng wā"}]})",
         "one syllable per character (3), got 2"},
        {"a word voice without its tones",
         R"({"sounds": [{"name": "w.mp3", "kind": "voice", "word": "青蛙", "pinyin": "qingwa"}]})",
         "the word '青蛙' needs its \"pinyin\" with tone marks, got 'qingwa'"},
        {"a word voice without pinyin",
         R"({"sounds": [{"name": "w.mp3", "kind": "voice", "word": "青蛙"}]})",
         "needs its \"pinyin\" with tone marks, got None"},
        {"a word card's syllables run together",
         R"({"pictures": [{"name": "w.png", "size": [99, 99], "role": "card", "chars": "青蛙",
                          "pinyin": "qīngwā"}]})",
         "\"pinyin\" of '青蛙' needs one syllable per character (2), got 1"},
        {"two tones on one character",
         R"({"pictures": [{"name": "w.png", "size": [99, 99], "role": "word", "chars": "海",
                          "pinyin": "hǎiguī"}]})",
         "the syllable 'hǎiguī' of '海' has more than one tone mark"},
        {"pinyin with no characters to read",
         R"({"pictures": [{"name": "w.png", "size": [99, 99], "role": "word", "label": "frog",
                          "pinyin": "qīng wā"}]})",
         "\"pinyin\" reads the word's Chinese characters"},
        {"a sentence for no strip",
         R"({"sounds": [{"name": "s.mp3", "kind": "narration", "at": 0, "next": 9, "strip": "nope.png",
                         "text": "青蛙跳。", "pinyin": "qīng wā tiào"}]})",
         "which is no strip picture"},
        {"name outside the pack",
         R"({"pictures": [{"name": "../x.png", "size": [4, 4], "role": "prop"}]})",
         "not a name inside the pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten each time and sits beside the good tiny.json. That is why a
        // second beep.wav counts as made twice: the first one is in the other manifest.
        manifest("broken.json", c.json);
        GenRun r = generate();
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("manifest error"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("broken.json"), std::string::npos) << r.output;
        EXPECT_EQ(read("index.json"), index);
        // The index could stay the same while the files it lists were lost, so the products of the
        // good run are looked for as well.
        EXPECT_TRUE(has("bg.jpg") && has("tiny.plist") && has("tiny.png") && has("beep.wav"));
    }
}

TEST_F(Generator, RerunRemakesOnlyWhatChanged) {
    manifest("tiny.json", kGood);
    GenRun first = generate();
    ASSERT_EQ(first.status, 0) << first.output;
    // The three products are bg.jpg, the tiny.plist atlas and beep.wav.
    EXPECT_NE(first.output.find("(3 made, 0 unchanged)"), std::string::npos) << first.output;
    EXPECT_TRUE(has(".stamp"));

    GenRun again = generate();
    ASSERT_EQ(again.status, 0);
    EXPECT_NE(again.output.find("(0 made, 3 unchanged)"), std::string::npos) << again.output;

    // A new size for the background remakes it alone; the sound leaves the manifest.
    std::string changed = kGood;
    // 8 is the length of "[64, 48]", so the size is swapped in place and the rest of the entry
    // stays as it was.
    changed.replace(changed.find("[64, 48]"), 8, "[80, 40]");
    // The cut starts at the comma before "sounds" and runs to the end; the new brace closes the
    // object, so the JSON stays valid without a trailing comma.
    changed.replace(changed.find(",\n  \"sounds\""), std::string::npos, "\n}");
    manifest("tiny.json", changed);
    GenRun third = generate();
    ASSERT_EQ(third.status, 0) << third.output;
    // The background is made and the atlas unchanged. The dropped sound is in neither total, so
    // they add up to 2, not 3.
    EXPECT_NE(third.output.find("(1 made, 1 unchanged)"), std::string::npos) << third.output;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // The size is read from the decoded picture itself, so a stale bg.jpg of 64 by 48 would show.
    ASSERT_TRUE(eng::image::decodeFile((root_ / "pack" / "bg.jpg").string(), &w, &h, &rgba));
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 40);
    EXPECT_FALSE(has("beep.wav"));
    EXPECT_EQ(read("index.json").find("beep.wav"), std::string::npos);
}

// Four products: the atlas with the strip and three clips. Both narrations name line.png as their
// strip, which ties the atlas to their text.
const char* kSpoken = R"({
  "group": "talk",
  "atlases": [{"name": "talk.plist", "frames": [{"name": "line.png", "size": [400, 96], "role": "strip"}]}],
  "sounds": [
    {"name": "one.mp3", "kind": "narration", "at": 0, "next": 6, "strip": "line.png",
     "text": "一只青蛙，", "pinyin": "yì zhī qīng wā"},
    {"name": "two.mp3", "kind": "narration", "at": 6, "next": 12, "strip": "line.png",
     "text": "住在井里。", "pinyin": "zhù zài jǐng lǐ"},
    {"name": "frog.mp3", "kind": "voice", "word": "青蛙", "pinyin": "qīng wā"}
  ]
})";

TEST_F(Generator, SpokenClipsEndInsideTheirSlotsAndTheirStripFollowsTheText) {
    manifest("talk.json", kSpoken);
    GenRun first = generate();
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string index = read("index.json");
    for (const char* clip : {"one.mp3", "two.mp3", "frog.mp3"}) EXPECT_TRUE(has(clip)) << clip;
    // The narrations run from 0 to 6 and from 6 to 12, so a slot of 5.5 leaves half a second free
    // before the next one. The 2.0 below is for frog.mp3, whose entry gives no times.
    EXPECT_NE(index.find("\"slot\": 5.5"), std::string::npos) << index;
    EXPECT_NE(index.find("\"slot\": 2.0"), std::string::npos) << index;
    EXPECT_NE(index.find("住在井里。"), std::string::npos) << index;

    // New words for one clip remake that clip and the strip that shows them, nothing else.
    std::string changed = kSpoken;
    // size() counts bytes, as replace does: in UTF-8 these five characters take 15 bytes, so a
    // length of 5 would cut the text inside a character.
    changed.replace(changed.find("住在井里。"), std::string("住在井里。").size(), "住在河边。");
    // The pinyin has to change with the text and keep one syllable per character: four before and
    // four after.
    changed.replace(changed.find("zhù zài jǐng lǐ"), std::string("zhù zài jǐng lǐ").size(), "zhù zài hé biān");
    manifest("talk.json", changed);
    GenRun second = generate();
    ASSERT_EQ(second.status, 0) << second.output;
    // Made are two.mp3 and the atlas holding its strip; one.mp3 and frog.mp3 stay.
    EXPECT_NE(second.output.find("(2 made, 2 unchanged)"), std::string::npos) << second.output;
}

TEST_F(Generator, AWordCardWritesItsSyllablesAsOneWord) {
    // The manifest keeps a word's syllables apart, as its voice reads them; the card
    // joins them, marking a syllable break the letters alone would not show.
    struct Case {
        const char* kept;
        const char* shown;
    };
    // The mark goes before a later syllable that starts with a vowel: "xī ān" joined bare could be
    // read as the one syllable xian. "ér zi" needs none, as its vowel opens the word.
    const Case cases[] = {
        {"hǎi guī", "hǎiguī"}, {"tù zi", "tùzi"},   {"jǐng", "jǐng"},
        {"ér zi", "érzi"},     {"xī ān", "xī'ān"},  {"pí ǎo", "pí'ǎo"},
        {"hǎi ōu", "hǎi'ōu"},  {"nǚ ér", "nǚ'ér"}, {"Tiān ān mén", "Tiān'ānmén"},
    };
    // Calls the generator's own function from a small script. Python may pick another encoding for
    // a pipe, depending on the locale, so the output is set to UTF-8 to match the strings above.
    std::string script = "import sys\nsys.path.insert(0, '" + std::string(STORYBOOK_SOURCE_DIR) +
                         "/assets')\nsys.stdout.reconfigure(encoding='utf-8')\nimport generate\n";
    // The word goes between single quotes in the Python source, so a kept form must not contain an
    // apostrophe.
    for (const Case& c : cases) script += "print(generate.shown_word('" + std::string(c.kept) + "'))\n";
    std::ofstream(root_ / "shown.py") << script;
    FILE* p = ::popen((std::string(STORYBOOK_ASSET_PYTHON) + " " + (root_ / "shown.py").string()).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // An exception in the script gives a nonzero status, so the test stops here and does not
    // compare partial output.
    ASSERT_EQ(::pclose(p), 0) << out;
    std::istringstream lines(out);
    for (const Case& c : cases) {
        std::string line;
        // The script prints one line per case in the same order. If a line is missing, getline
        // leaves the string empty and that case fails.
        std::getline(lines, line);
        EXPECT_EQ(line, c.shown) << c.kept;
    }
}

}  // namespace

namespace {

TEST_F(Generator, EveryFileOfThePackIsReadableByEveryUser) {
    // A pack built by one user (or by root for a machine) is read by others.
    manifest("tiny.json", kGood);
    ASSERT_EQ(generate().status, 0);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "pack")) {
        // Folders are walked into but their own permissions are not checked.
        if (!e.is_regular_file()) continue;
        ++files;
        const fs::perms p = e.status().permissions();
        // A file with mode 0600, as mkstemp creates them, would fail both checks.
        EXPECT_NE(p & fs::perms::others_read, fs::perms::none) << e.path();
        EXPECT_NE(p & fs::perms::group_read, fs::perms::none) << e.path();
    }
    // Guards against a loop that saw nothing: the four products on disk and index.json already
    // make 5.
    EXPECT_GT(files, 4);
}

}  // namespace
