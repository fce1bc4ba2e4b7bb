// Text labels: font lookup and fallback, re-rasterising on change (and only
// then), and bad text survived.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/fontconfig/FontconfigLookup.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
// Installed fonts by name, as the desktop program has them.
const bool kInstalledFonts = (Label::setFontLookup(FontconfigLookup::create()), true);

// Font directories differ between machines, so tests compare just the file name.
std::string file(const std::string& path) {
    return fs::path(path).filename().string();
}

// Collects log lines for as long as it lives. The listener captures this, so an instance must stay
// where it was built, and it must exist before the code whose messages are counted.
struct Logged {
    Logged() {
        id = logging::addListener([this](const std::string& l) { lines.push_back(l); });
    }
    ~Logged() { logging::removeListener(id); }
    int count(const std::string& part) const {
        int n = 0;
        // Adds 1 for a matching line, however often the text occurs in it.
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    int id;
    std::vector<std::string> lines;
};

struct FontCase {
    const char* name;
    const char* file;
};
// The names that match are spelled with spaces, in lower case, run together or with a style
// suffix. ArialRoundedMTBold and missing.ttf match nothing and end at the fallback.
const FontCase kFonts[] = {
    {"DejaVu Sans", "DejaVuSans.ttf"},        {"dejavu sans mono", "DejaVuSansMono.ttf"},
    {"DejaVuSerif", "DejaVuSerif.ttf"},       {"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
    {"ArialRoundedMTBold", "DejaVuSans.ttf"}, {"", "DejaVuSans.ttf"},
    {"missing.ttf", "DejaVuSans.ttf"},
};
}  // namespace

TEST(Labels, FontsResolveByNameAndFallBackToDejaVuSans) {
    for (const FontCase& c : kFonts) EXPECT_EQ(file(Label::resolveFont(c.name)), c.file) << c.name;
}

TEST(Labels, AMissingFontIsReportedOncePerName) {
    Logged log;
    // Two labels ask for the same name and one line is expected. The report comes once per name,
    // so this name must not be used earlier in the same process.
    Ref<Label> a = Label::create("[ 5s ]", "NoSuchRoundFont", 45);
    Ref<Label> b = Label::create("[ 4s ]", "NoSuchRoundFont", 45);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(log.count("NoSuchRoundFont"), 1);
    EXPECT_EQ(file(a->fontFile()), "DejaVuSans.ttf");
    EXPECT_TRUE(a->texture());
}

TEST(Labels, FontFilesInTheAssetPathComeFirst) {
    // The process id keeps parallel runs out of each other's directory.
    fs::path dir =
        fs::temp_directory_path() / ("storybook-label-fonts-" + std::to_string(getpid()));
    fs::create_directories(dir / "fonts");
    // A copy of an installed font under a new name: finding "Rounded" proves that the asset path
    // was searched.
    fs::copy_file(Label::resolveFont("DejaVu Sans Mono"), dir / "fonts" / "Rounded.ttf",
                  fs::copy_options::overwrite_existing);
    // The search paths are shared by the whole process and have to be put back for later tests.
    auto saved = Files::shared().searchPaths();
    Files::shared().addSearchPath(dir.string(), true);
    EXPECT_EQ(Label::resolveFont("Rounded"), (dir / "fonts" / "Rounded.ttf").string());
    EXPECT_EQ(Label::resolveFont("Rounded.ttf"), (dir / "fonts" / "Rounded.ttf").string());
    Files::shared().setSearchPaths(saved);
    fs::remove_all(dir);
}

TEST(Labels, TextChangesRasteriseAgainAndColourOnlyTints) {
    Ref<Label> l = Label::create("[ 5s ]", "DejaVu Sans", 45);
    ASSERT_TRUE(l->texture());
    Ref<Texture> first = l->texture();  // held, so a new one cannot reuse its address
    Size s = l->contentSize();
    EXPECT_EQ(s.width, float(first->width()));
    EXPECT_EQ(s.height, float(first->height()));
    EXPECT_GT(s.height, 40);

    // Setting equal text must keep the very same texture object.
    l->setText("[ 5s ]");
    EXPECT_EQ(l->texture(), first);
    l->setColor({0, 0, 0});
    EXPECT_EQ(l->texture(), first);

    l->setText("[ 10s ] and more");
    EXPECT_NE(l->texture(), first);
    EXPECT_GT(l->contentSize().width, s.width);

    float w = l->contentSize().width;
    l->setFontSize(90);
    // Doubling the size from 45 to 90 should about double the width. The factor 1.8 leaves room
    // for rounding of glyph widths.
    EXPECT_GT(l->contentSize().width, w * 1.8f);

    // White glyphs, premultiplied: the colour comes from the tint.
    const auto& px = l->texture()->pixels();
    bool ink = false;
    // Four bytes per pixel. White premultiplied by its alpha has red, green and blue equal to
    // alpha.
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_TRUE(px[i] == px[i + 3] && px[i + 1] == px[i + 3] && px[i + 2] == px[i + 3]);
        // A blank texture would pass the equality check too, so at least one fully opaque pixel is
        // required.
        ink = ink || px[i + 3] == 255;
    }
    EXPECT_TRUE(ink);
}

TEST(Labels, MultipleLinesStackAndChineseHasGlyphs) {
    Ref<Label> one = Label::create("故事", "DejaVu Sans", 30);
    Ref<Label> two = Label::create("故事\n故事", "DejaVu Sans", 30);
    ASSERT_TRUE(one->texture() && two->texture());
    EXPECT_NEAR(two->contentSize().height, 2 * one->contentSize().height, 1);
    int inked = 0;
    // Starts at 3 to step through the alpha bytes.
    for (size_t i = 3; i < one->texture()->pixels().size(); i += 4)
        inked += one->texture()->pixels()[i] > 128;
    EXPECT_GT(inked, 100) << "CJK glyphs come from a fallback font";
}

TEST(Labels, BadTextAndSizesAreSurvived) {
    Logged log;
    // The bytes ff and fe never occur in UTF-8, and c3 opens a two-byte sequence that the
    // following space does not complete.
    Ref<Label> broken = Label::create("ok \xff\xfe\xc3 end", "DejaVu Sans", 20);
    ASSERT_TRUE(broken && broken->texture());

    Ref<Label> empty = Label::create("", "DejaVu Sans", 20);
    // Empty text gives a valid label with no texture, so users of texture() must expect null.
    EXPECT_FALSE(empty->texture());
    EXPECT_EQ(empty->contentSize().width, 0);

    // 20000 wide letters at size 40 would need a picture far wider than 4096 pixels. The text is
    // cut to fit and the cut is logged.
    Ref<Label> huge = Label::create(std::string(20000, 'W'), "DejaVu Sans", 40);
    ASSERT_TRUE(huge->texture());
    EXPECT_LE(huge->texture()->width(), 4096);
    EXPECT_GE(log.count("cut"), 1);

    // NaN compares false with everything, so a plain "size <= 0" test would let it through. These
    // sizes are all replaced by 12.
    for (float size : {0.0f, -3.0f, 1e9f, std::nanf("")}) {
        Ref<Label> l = Label::create("size", "DejaVu Sans", size);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->fontSize(), 12) << size;
    }
}
