// Pictures made from drawings: a group is drawn alone in its box, an app maker's folder
// replaces exactly the pictures it names, and a mapping naming a drawing or a group
// that is not there stops the generator and names it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GeneratorFixture.h"
#include "engine/assets/Image.h"

namespace {

using genfixture::Generator;
using genfixture::GenRun;
namespace fs = std::filesystem;

// Runs the generator with --no-own-art on a manifest of one background and two 20 by 10 fish
// frames, hands it art folders written by the tests, and judges the result mostly by counting
// coloured pixels. Art adds picture helpers to the Generator fixture: frame looks up a rectangle
// in tiny.plist and cuts it from tiny.png through decode, and count sorts its pixels into red,
// blue and the rest. The helpers read the pack on disk, so generate has to run before them. The
// solid red and blue halves of the fish make the expected counts exact.
const char* kTiny = R"({
  "group": "tiny",
  "pictures": [{"name": "bg.jpg", "size": [64, 48], "role": "background", "scene": "meadow"}],
  "atlases": [{"name": "tiny.plist", "frames": [
      {"pattern": "fish%02d.png", "range": [1, 2], "size": [20, 10], "role": "character"}]}]
})";

// A fish: a red body on the left half, a blue tail on the right.
const char* kFish = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20">
  <g id="body"><rect x="0" y="0" width="20" height="20" fill="#ff0000"/></g>
  <g id="tail"><rect x="20" y="0" width="20" height="20" fill="#0000ff"/></g>
</svg>)";

// Four bytes a pixel, row after row. The sizes start at zero, so an image that was never filled
// has no pixels to walk over.
struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // Pixel (3, 2) of an image 20 wide starts at byte (2 * 20 + 3) * 4 = 172. The range is not
    // checked, so x and y must lie inside w and h.
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

class Art : public Generator {
  protected:
    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is closed at the end of this statement, before a
        // generator run reads it.
        std::ofstream(path) << text;
    }
    Rgba decode(const std::string& name) {
        Rgba img;
        // Straight alpha keeps colours as drawn: premultiplied, pure red at alpha 200 would read
        // 200 and miss the > 200 test in count.
        EXPECT_TRUE(eng::image::decodeFile((root_ / "pack" / name).string(), &img.w, &img.h, &img.px,
                                           /*premultiply=*/false))
            << name;
        return img;
    }
    // A frame of the atlas, cut from its sheet where the property list puts it.
    Rgba frame(const std::string& name) {
        Rgba out;
        const std::string plist = read("tiny.plist");
        // Each search goes on from where the last one ended, so the rectangle is the first one
        // after this frame's own key. A failed search leaves npos for the check below.
        size_t at = plist.find("<key>" + name + "</key>");
        at = at == std::string::npos ? at : plist.find("<key>frame</key>", at);
        at = at == std::string::npos ? at : plist.find("<string>", at);
        int x = 0, y = 0;
        // All four numbers must be read: "{{22,2},{20,10}}" gives x 22, y 2, w 20, h 10. A name
        // that is not listed fails the test but still returns a 0 by 0 image, in which count finds
        // nothing.
        if (at == std::string::npos ||
            std::sscanf(plist.c_str() + at, "<string>{{%d,%d},{%d,%d}}", &x, &y, &out.w, &out.h) != 4) {
            ADD_FAILURE() << name << " not in tiny.plist";
            return out;
        }
        Rgba sheet = decode("tiny.png");
        for (int r = 0; r < out.h; ++r)
            for (int c = 0; c < out.w; ++c) out.px.insert(out.px.end(), sheet.at(x + c, y + r), sheet.at(x + c, y + r) + 4);
        return out;
    }
    // How many opaque pixels are mostly red, mostly blue, or anything else.
    struct Count {
        int red = 0, blue = 0, other = 0;
    };
    static Count count(const Rgba& img) {
        Count n;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                const uint8_t* p = img.at(x, y);
                // Transparent parts of a frame add to no count. An even blend of the two colours,
                // about (128, 0, 128), passes neither test below and lands in other.
                if (p[3] < 200) continue;
                if (p[0] > 200 && p[2] < 60) ++n.red;
                else if (p[2] > 200 && p[0] < 60) ++n.blue;
                else ++n.other;
            }
        return n;
    }
};

TEST_F(Art, AGroupIsDrawnAloneInItsBoxAndTheReportSaysWhence) {
    manifest("tiny.json", kTiny);
    // The subfolder has the name of the manifest's group, tiny, and the mapping lies beside the
    // drawing it names.
    write(root_ / "art" / "tiny" / "fish.svg", kFish);
    write(root_ / "art" / "tiny" / "pictures.json", R"({
      "fish01.png": {"svg": "fish.svg", "only": ["tail"]},
      "fish02.png": {"svg": "fish.svg", "box": [20, 0, 20, 20], "fit": "cover"}
    })");
    GenRun run = generate("--no-own-art --art " + (root_ / "art").string());
    ASSERT_EQ(run.status, 0) << run.output;

    // The tail alone keeps its place in the whole fish: the right half.
    Count tail = count(frame("fish01.png"));
    EXPECT_EQ(tail.red, 0) << "the body was drawn with the tail alone";
    // The 40 by 20 drawing is halved to fit 20 by 10, so the tail at x 20 to 40 lands on columns
    // 10 to 19, over 10 rows.
    EXPECT_EQ(tail.blue, 10 * 10);
    // The box of the tail, covering the frame.
    Count boxed = count(frame("fish02.png"));
    EXPECT_EQ(boxed.red, 0);
    // The box is 20 by 20 and the frame 20 by 10. Covering takes the larger scale, max(20/20,
    // 10/20) = 1, so the width is filled and half the height falls outside; fitting inside would
    // leave only 10 by 10 blue.
    EXPECT_EQ(boxed.blue, 20 * 10);

    const std::string report = read("art-sources.json");
    // The match runs on from the name to its first field, so the path is known to belong to
    // fish01.png. It also ties the test to the report's line breaks and indents.
    EXPECT_NE(report.find("\"fish01.png\": {\n  \"file\": \"" + (root_ / "art" / "tiny" / "fish.svg").string()),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"bg.jpg\": {\n  \"role\": \"background\",\n  \"source\": \"placeholder\""),
              std::string::npos)
        << report;
}

TEST_F(Art, AnAppMakersPictureReplacesExactlyThatPicture) {
    manifest("tiny.json", kTiny);
    // This run without a maker's folder gives the pictures that the second run, into the same
    // pack, is compared with.
    ASSERT_EQ(generate("--no-own-art").status, 0);
    const std::string bg = read("bg.jpg");
    const Rgba fish2 = frame("fish02.png");

    // A picture twice the frame's size, all red: fitted down to the frame.
    std::vector<uint8_t> red, png;
    for (int i = 0; i < 40 * 20; ++i) red.insert(red.end(), {255, 0, 0, 255});
    ASSERT_TRUE(eng::image::encodePng(40, 20, red, &png));
    fs::create_directories(root_ / "maker");
    std::ofstream(root_ / "maker" / "fish01.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    GenRun run = generate("--no-own-art --art " + (root_ / "maker").string());
    ASSERT_EQ(run.status, 0) << run.output;
    Count fish1 = count(frame("fish01.png"));
    // 40 by 20 halves evenly to 20 by 10, so the red must fill the frame with no border left.
    EXPECT_EQ(fish1.red, 20 * 10);
    // Pixels are compared, not the place in the sheet, so the atlas may be packed anew.
    EXPECT_EQ(frame("fish02.png").px, fish2.px) << "a picture the folder does not have changed";
    EXPECT_EQ(read("bg.jpg"), bg);
    const std::string report = read("art-sources.json");
    EXPECT_NE(report.find("\"source\": \"app maker\""), std::string::npos) << report;
    EXPECT_NE(read("LICENSE-art.txt").find((root_ / "maker" / "fish01.png").string()), std::string::npos);
}

TEST_F(Art, AMappingToADrawingOrGroupThatIsNotThereStopsTheGenerator) {
    manifest("tiny.json", kTiny);
    ASSERT_EQ(generate("--no-own-art").status, 0);
    const std::string index = read("index.json");
    struct Case {
        const char* what;
        const char* mapping;
        const char* says;
    };
    // The pose case is delimited by R"j( because its text holds )" after rotate(9, which would end
    // a plain raw string early.
    const Case cases[] = {
        {"missing drawing", R"({"fish01.png": {"svg": "shark.svg"}})", "the drawing shark.svg is missing"},
        {"missing group", R"({"fish01.png": {"svg": "fish.svg", "only": ["fin"]}})", "fish.svg has no group fin"},
        {"missing pose", R"j({"fish01.png": {"svg": "fish.svg", "transform": {"eye": "rotate(9)"}}})j",
         "fish.svg has no group eye"},
        {"misspelt key", R"({"fish01.png": {"svg": "fish.svg", "onyl": ["tail"]}})", "unknown key(s) onyl"},
        {"bad box", R"({"fish01.png": {"svg": "fish.svg", "box": [0, 0, 0, 5]}})", "box must be [x, y, w, h]"},
        {"not JSON", R"({"fish01.png": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty art folder keeps one case's files out of the next.
        fs::remove_all(root_ / "art");
        write(root_ / "art" / "tiny" / "fish.svg", kFish);
        write(root_ / "art" / "tiny" / "pictures.json", c.mapping);
        GenRun run = generate("--no-own-art --art " + (root_ / "art").string());
        // Status 2 tells a refusal from an uncaught Python exception, which exits with 1, and from
        // the -1 of a run that never ended normally.
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("pictures.json"), std::string::npos) << run.output;
        EXPECT_EQ(read("index.json"), index);
    }
}

}  // namespace
