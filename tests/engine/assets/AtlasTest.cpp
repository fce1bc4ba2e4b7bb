// Atlases and the caches: frame entries in every common format, rotated and
// trimmed frames drawn right, which atlas owns which frame, and texture purging.
#include <cstdio>
#include <functional>

#include "engine/assets/Image.h"
#include "engine/assets/Plist.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/assets/AssetFixture.h"

using eng::Rect;
using eng::Ref;
using eng::Size;
using eng::SpriteFrame;
using eng::SpriteFrameCache;
using eng::TextureCache;
using eng::Vec2;

namespace {

using AtlasTest = AssetFixture;

// A frame as the artist drew it and as the packer stored it, with what the
// cache must make of it.
struct Drawn {
    const char* name;
    Size original;  // the untrimmed picture
    Rect cut;       // the part kept after trimming, top-left origin within `original`
    Vec2 at;        // top-left of its region in the sheet
    // A turned region covers cut.height by cut.width pixels in the sheet, while `cut` keeps the
    // upright size. "turned.png" is 10 by 6 as seen but takes up 6 columns and 10 rows.
    bool rotated;   // stored turned 90° clockwise
    Vec2 offset;    // expected: centre of `cut` relative to the original's, y up
    Rect local;     // expected: the quad within the original, y up
};
// The expected values follow from `original` and `cut`. For "trimmed.png" the centre of the cut is
// at 2 + 4 = 6 across and 3 + 3 = 6 down, against 10 and 10 for the whole, so the offset is {-4,
// 4} with y up. Its quad starts at y = 20 - 3 - 6 = 11. Keep both in step when changing a row, and
// keep the regions in the sheet from overlapping.
const Drawn kFrames[] = {
    {"plain.png", {8, 6}, {0, 0, 8, 6}, {0, 0}, false, {0, 0}, {0, 0, 8, 6}},
    {"turned.png", {10, 6}, {0, 0, 10, 6}, {10, 0}, true, {0, 0}, {0, 0, 10, 6}},
    {"trimmed.png", {20, 20}, {2, 3, 8, 6}, {20, 0}, false, {-4, 4}, {2, 11, 8, 6}},
    {"both.png", {16, 12}, {1, 2, 10, 4}, {30, 0}, true, {-2, 2}, {1, 6, 10, 4}},
};
// Must hold every region of kFrames with its turned size: the furthest one ends at column 34 and
// row 10.
const int kSheetW = 64, kSheetH = 32;

using Rgba = std::array<uint8_t, 4>;
// Four different colours, so a quad that is mirrored or turned the wrong way shows a wrong colour
// in at least one quarter.
const Rgba kBottomLeft{255, 0, 0, 255}, kBottomRight{0, 255, 0, 255}, kTopLeft{0, 0, 255, 255},
    kTopRight{255, 255, 0, 255};

// Each trimmed picture is four coloured quarters, packed (and turned) into the sheet.
std::vector<uint8_t> sheetPng() {
    // The background stays at zero alpha, which matches none of the quarter colours, so a sample
    // that misses its picture is noticed.
    std::vector<uint8_t> rgba(kSheetW * kSheetH * 4, 0);
    for (const Drawn& f : kFrames) {
        const int w = int(f.cut.size.width), h = int(f.cut.size.height);
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                // py counts rows from the top, as the sheet does, so the upper half is the one
                // with the small py.
                bool left = px < w / 2, top = py < h / 2;
                const Rgba& c =
                    top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
                // A clockwise quarter turn sends column px, row py of a picture h high to column h
                // - 1 - py, row px. The top-left pixel of "turned.png" (h = 6, stored at 10, 0)
                // lands at 15, 0, the top-right corner of its region.
                int sx = int(f.at.x) + (f.rotated ? h - 1 - py : px);
                int sy = int(f.at.y) + (f.rotated ? px : py);
                std::copy(c.begin(), c.end(), &rgba[size_t((sy * kSheetW + sx) * 4)]);
            }
    }
    std::vector<uint8_t> png;
    eng::image::encodePng(kSheetW, kSheetH, rgba, &png);
    return png;
}

// Takes exactly two doubles, so `f` needs two matching conversions. Text beyond 63 characters
// would be cut off by snprintf.
std::string fmt(const char* f, double a, double b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}
// %g leaves out trailing zeros, so whole numbers come out bare: 8 and 6 give "{8,6}".
std::string pt(double a, double b) {
    return fmt("{%g,%g}", a, b);
}
// Nests two pairs the way plists write a rectangle: origin 20, 0 and size 8, 6 give
// "{{20,0},{8,6}}".
std::string rc(Vec2 o, Size s) {
    return "{" + pt(o.x, o.y) + "," + pt(s.width, s.height) + "}";
}
// `v` goes in as it stands, so it must already be a complete element. Neither part is escaped, so
// names here must not contain & or <.
std::string key(const std::string& k, const std::string& v) {
    return "<key>" + k + "</key>" + v;
}
std::string str(const std::string& s) {
    return "<string>" + s + "</string>";
}
std::string num(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "<real>%g</real>", v);
    return buf;
}
// Plist booleans are empty elements of their own rather than text inside a tag.
std::string flag(bool b) {
    return b ? "<true/>" : "<false/>";
}

// `framesBody` is a run of key and dict pairs. With an empty one the frames dict is still written,
// which lets the miss cases below fail on their metadata instead; an empty `metadataBody` leaves
// the metadata dict out altogether.
std::string plistDoc(const std::string& framesBody, const std::string& metadataBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
           key("frames", "<dict>" + framesBody + "</dict>") +
           (metadataBody.empty() ? "" : key("metadata", "<dict>" + metadataBody + "</dict>")) +
           "</dict></plist>\n";
}

// The frames of kFrames written as a packer writes format 0, 1, 2 or 3 (formats 0
// and 1 cannot say "rotated", so those frames are left out).
std::string atlasPlist(int format, bool withOffset, const std::string& sheet) {
    std::string body;
    for (const Drawn& f : kFrames) {
        if (f.rotated && format < 2) continue;
        // For "turned.png" this gives {{10,0},{10,6}}, although the pixels taken are 6 wide and 10
        // high. The loader has to swap the sides itself when it sees the rotated flag.
        const Rect stored(f.at, f.cut.size);  // the size as shown, even when turned
        std::string e;
        if (format == 0) {
            // Format 0 spreads everything over separate number keys instead of brace strings.
            e = key("x", num(stored.minX())) + key("y", num(stored.minY())) +
                key("width", num(stored.size.width)) + key("height", num(stored.size.height)) +
                key("offsetX", num(f.offset.x)) + key("offsetY", num(f.offset.y)) +
                key("originalWidth", num(f.original.width)) +
                key("originalHeight", num(-f.original.height));  // old writers negate it
        } else if (format < 3) {
            e = key("frame", str(rc(stored.origin, stored.size)));
            // Without this key the loader has to work the offset out from sourceColorRect and
            // sourceSize, which are written below in either case.
            if (withOffset) e += key("offset", str(pt(f.offset.x, f.offset.y)));
            // Format 1 has no such key, and its rotated frames were skipped at the top of the
            // loop.
            if (format == 2) e += key("rotated", flag(f.rotated));
            // The cut is written with its origin at the top left and y down, whereas the offset
            // has y up, so a derived offset must flip the sign of y.
            e += key("sourceColorRect", str(rc(f.cut.origin, f.cut.size))) +
                 key("sourceSize", str(pt(f.original.width, f.original.height)));
        } else {
            // One frame has an alias and the others an empty list, so the reader meets both forms.
            e = key("aliases", std::string(f.name) == "plain.png"
                                   ? "<array><string>plain_alias.png</string></array>"
                                   : "<array/>") +
                key("spriteOffset", str(pt(f.offset.x, f.offset.y))) +
                key("spriteSize", str(pt(f.cut.size.width, f.cut.size.height))) +
                key("spriteSourceSize", str(pt(f.original.width, f.original.height))) +
                key("spriteTrimmed", flag(true)) +
                key("textureRect", str(rc(stored.origin, stored.size))) +
                key("textureRotated", flag(f.rotated));
        }
        body += key(f.name, "<dict>" + e + "</dict>");
    }
    // The format number here is what tells the loader which set of keys to expect in the entries.
    return plistDoc(body, key("format", "<integer>" + std::to_string(format) + "</integer>") +
                              key("size", str(pt(kSheetW, kSheetH))) +
                              key("textureFileName", str(sheet)));
}

// Where the quad's texture coordinates land in the sheet at (s, t) across the
// shown picture (s rightwards, t upwards, both 0..1).
Rgba sample(const SpriteFrame& f, const Vec2 uv[4], float s, float t) {
    // Blends the four corners, ordered bottom left, bottom right, top left, top right, with
    // weights that add up to 1. At (0.25, 0.25) they are 0.5625, 0.1875, 0.1875 and 0.0625. The
    // turn of a rotated frame lies in the corners themselves, so it needs no case of its own here.
    Vec2 p = uv[0] * ((1 - s) * (1 - t)) + uv[1] * (s * (1 - t)) + uv[2] * ((1 - s) * t) +
             uv[3] * (s * t);
    const auto& px = f.texture()->pixels();
    // Texture coordinates run from 0 to 1, so scaling by the size gives a pixel. For "plain.png"
    // with its corners on the region's edges, (0.25, 0.25) lands at x = 2, y = 4.5, thus in row 4
    // of 6, the lower left quarter.
    int x = int(p.x * f.texture()->width()), y = int(p.y * f.texture()->height());
    // A point outside the sheet gives all zeros, which equals none of the expected colours, so the
    // comparison fails without reading past the pixels.
    if (x < 0 || y < 0 || x >= f.texture()->width() || y >= f.texture()->height()) return {};
    const uint8_t* q = &px[size_t((y * f.texture()->width() + x) * 4)];
    return {q[0], q[1], q[2], q[3]};
}

// Writes the same pictures in each format, loads them through the cache and checks both the
// numbers of each frame and the colours its quad would show. The colours catch texture corners in
// the wrong order, which rect and offset alone would not.
TEST_F(AtlasTest, FramesOfEveryFormatDrawTheirPictureUpright) {
    struct Case {
        int format;
        bool withOffset;  // else the offset follows from sourceColorRect
    };
    // Format 2 runs twice, with the offset given and with it derived, and both must lead to the
    // same numbers.
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE("format " + std::to_string(c.format) +
                     (c.withOffset ? "" : " without offset"));
        // Each case writes to the same plist path, and an atlas that is already loaded is not read
        // again, so the caches must be empty here or later formats would be checked against the
        // first one's frames.
        reset();
        put("atlas/sheet.png", sheetPng());
        put("atlas/chars.plist", atlasPlist(c.format, c.withOffset, "sheet.png"));
        SpriteFrameCache& cache = SpriteFrameCache::shared();
        ASSERT_TRUE(cache.addAtlas("atlas/chars.plist"));
        // The search for the sheet must not leave a miss behind when the atlas loads.
        EXPECT_EQ(misses(), 0);

        for (const Drawn& d : kFrames) {
            // Must match the skip in atlasPlist, or the cache would be asked for frames that were
            // never written.
            if (d.rotated && c.format < 2) continue;
            SCOPED_TRACE(d.name);
            Ref<SpriteFrame> f = cache.frame(d.name);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->name(), d.name);
            EXPECT_EQ(f->texture()->file(), "atlas/sheet.png");
            // The rect keeps the upright size for a turned frame too; only rotated() tells that
            // the sides are swapped in the sheet.
            EXPECT_EQ(f->rect(), Rect(d.at, d.cut.size));
            EXPECT_EQ(f->rotated(), d.rotated);
            EXPECT_EQ(f->offset(), d.offset);
            EXPECT_EQ(f->originalSize(), d.original);

            Vec2 uv[4];
            Rect local;
            f->quad(uv, &local);
            EXPECT_EQ(local, d.local);
            // The four points are the middles of the coloured quarters, well away from the edges,
            // so rounding cannot move a sample into a neighbour.
            EXPECT_EQ(sample(*f, uv, 0.25f, 0.25f), kBottomLeft);
            EXPECT_EQ(sample(*f, uv, 0.75f, 0.25f), kBottomRight);
            EXPECT_EQ(sample(*f, uv, 0.25f, 0.75f), kTopLeft);
            EXPECT_EQ(sample(*f, uv, 0.75f, 0.75f), kTopRight);
        }
        // The other formats write no aliases, so there the name must stay unknown.
        EXPECT_EQ(cache.has("plain_alias.png"), c.format == 3);
        if (c.format == 3) {
            EXPECT_EQ(cache.frame("plain_alias.png")->rect(), Rect(0, 0, 8, 6));
        }
    }
}

TEST_F(AtlasTest, ASpriteTakesItsFramesCornersTurnedAndFlippedAsAsked) {
    // What a sprite gives the drawer: the frame's quad, mirrored for each flip,
    // and its texture corners (bl, br, tl, tr) swapped to match.
    put("atlas/sheet.png", sheetPng());
    put("atlas/chars.plist", atlasPlist(2, true, "sheet.png"));
    ASSERT_TRUE(SpriteFrameCache::shared().addAtlas("atlas/chars.plist"));
    for (const Drawn& d : kFrames)
        for (int flips = 0; flips < 4; ++flips) {
            // The two low bits of `flips` run through no flip, X alone, Y alone and both.
            const bool flipX = flips & 1, flipY = flips & 2;
            SCOPED_TRACE(std::string(d.name) + (flipX ? " flipX" : "") + (flipY ? " flipY" : ""));
            Ref<SpriteFrame> f = SpriteFrameCache::shared().frame(d.name);
            ASSERT_TRUE(f);
            Vec2 uv[4];
            Rect local;
            f->quad(uv, &local);
            Size o = f->originalSize();
            if (flipX) {
                // Corners are ordered bottom left, bottom right, top left, top right, so a flip in
                // X swaps within each row, and the flip in Y below swaps between the rows.
                std::swap(uv[0], uv[1]), std::swap(uv[2], uv[3]);
                // The mirror line is the middle of the untrimmed picture, not of the trimmed quad.
                // For "trimmed.png" the quad spans 2 to 10 of 20 and moves to 20 - 10 = 10, so the
                // empty margin changes sides as well.
                local.origin.x = o.width - local.maxX();
            }
            if (flipY) {
                std::swap(uv[0], uv[2]), std::swap(uv[1], uv[3]);
                // The same in height: "trimmed.png" spans 11 to 17 of 20 and moves down to 3.
                local.origin.y = o.height - local.maxY();
            }
            Ref<eng::Sprite> s = eng::Sprite::createWithFrame(f);
            s->setFlipX(flipX);
            s->setFlipY(flipY);
            eng::Vertex v[4];
            // With the identity transform the positions come out in the sprite's own space and can
            // be compared with the quad directly. The opacity of 200 must arrive as the vertices'
            // alpha, with the colour left unscaled.
            s->corners(eng::Affine::identity(), 200, {10, 20, 30}, v);
            // Same corner order as `uv`, so one index serves for both.
            const Vec2 at[4] = {{local.minX(), local.minY()},
                                {local.maxX(), local.minY()},
                                {local.minX(), local.maxY()},
                                {local.maxX(), local.maxY()}};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(v[i].uv, uv[i]) << i;
                EXPECT_EQ(v[i].pos, at[i]) << i;
                EXPECT_EQ(v[i].color, (eng::Color4{10, 20, 30, 200})) << i;
            }
        }
}

TEST_F(AtlasTest, WholeTextureFrameCoversThePicture) {
    put("pic.png", sheetPng());
    Ref<SpriteFrame> f = SpriteFrame::fromTexture(TextureCache::shared().get("pic.png"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->rect(), Rect(0, 0, kSheetW, kSheetH));
    EXPECT_EQ(f->originalSize(), Size(kSheetW, kSheetH));
    Vec2 uv[4];
    Rect local;
    f->quad(uv, &local);
    EXPECT_EQ(local, Rect(0, 0, kSheetW, kSheetH));
    const Vec2 corners[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};  // bl, br, tl, tr; v = 0 on top
    for (int i = 0; i < 4; ++i) EXPECT_EQ(uv[i], corners[i]) << i;
    // Without a texture there is no frame, and the caller gets an empty Ref to test.
    EXPECT_FALSE(SpriteFrame::fromTexture(nullptr));
}

TEST_F(AtlasTest, SheetIsFoundBesideThePlist) {
    put("atlas/sheet.png", sheetPng());
    put("atlas/bare.png", sheetPng());
    // An entry with nothing but its frame rect, and no format in the metadata either, so the
    // loader has to manage with defaults.
    const std::string oneFrame =
        key("plain.png", "<dict>" + key("frame", str("{{0,0},{8,6}}")) + "</dict>");
    struct Case {
        const char* plist;
        const char* textureFileName;  // "" for no metadata
        const char* sheet;
    };
    // In turn: a bare file name is looked up in the plist's folder; without metadata the picture
    // shares the plist's base name; a name that already has the folder must not get it twice; and
    // a plist elsewhere may name the full path.
    const Case cases[] = {
        {"atlas/named.plist", "sheet.png", "atlas/sheet.png"},
        {"atlas/bare.plist", "", "atlas/bare.png"},
        {"atlas/qualified.plist", "atlas/sheet.png", "atlas/sheet.png"},
        {"top.plist", "atlas/sheet.png", "atlas/sheet.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plist);
        reset();
        std::string meta = *c.textureFileName ? key("textureFileName", str(c.textureFileName)) : "";
        put(c.plist, plistDoc(oneFrame, meta));
        ASSERT_TRUE(SpriteFrameCache::shared().addAtlas(c.plist));
        EXPECT_EQ(SpriteFrameCache::shared().frame("plain.png")->texture()->file(), c.sheet);
        // Exactly one texture is loaded, so paths tried in vain leave nothing in the cache, nor,
        // as checked next, in the list of misses.
        EXPECT_EQ(TextureCache::shared().files(), std::vector<std::string>{c.sheet});
        EXPECT_EQ(misses(), 0);
    }
}

TEST_F(AtlasTest, RemovingAnAtlasRemovesExactlyItsFrames) {
    put("a.png", sheetPng());
    put("b.png", sheetPng());
    auto frame = [](const char* name, const char* rect) {
        return key(name, "<dict>" + key("frame", str(rect)) + "</dict>");
    };
    // Both atlases define "shared.png" with different rects and sheets, so a test can tell whose
    // frame it got.
    put("a.plist",
        plistDoc(frame("a1.png", "{{0,0},{8,6}}") + frame("shared.png", "{{0,0},{4,4}}"), ""));
    put("b.plist",
        plistDoc(frame("b1.png", "{{0,0},{8,6}}") + frame("shared.png", "{{8,8},{5,5}}"), ""));
    SpriteFrameCache& cache = SpriteFrameCache::shared();
    ASSERT_TRUE(cache.addAtlas("a.plist"));
    ASSERT_TRUE(cache.addAtlas("b.plist"));
    ASSERT_TRUE(cache.addAtlas("a.plist"));  // already loaded: one more user, nothing reloaded
    // a1, b1 and shared: a name that two atlases define counts once.
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.atlases(), (std::vector<std::string>{"a.plist", "b.plist"}));
    EXPECT_EQ(cache.framesOf("b.plist"), (std::vector<std::string>{"b1.png", "shared.png"}));

    // The newest atlas's frame is shown; removing it falls back to the older one.
    EXPECT_EQ(cache.frame("shared.png")->texture()->file(), "b.png");
    // b.plist was added once, so this removal takes out its last user and its frames go at once,
    // unlike a.plist, which was added twice.
    cache.removeAtlas("b.plist");
    EXPECT_FALSE(cache.hasAtlas("b.plist"));
    EXPECT_FALSE(cache.has("b1.png"));
    ASSERT_TRUE(cache.has("shared.png"));
    EXPECT_EQ(cache.frame("shared.png")->texture()->file(), "a.png");
    EXPECT_EQ(cache.frame("shared.png")->rect(), Rect(0, 0, 4, 4));
    EXPECT_TRUE(cache.has("a1.png"));

    // A frame added by hand is nobody's atlas frame and outlives them.
    cache.add("hand.png", SpriteFrame::fromTexture(TextureCache::shared().get("a.png")));
    cache.removeAtlas("a.plist");      // the second user still holds it (a page built before
    EXPECT_TRUE(cache.has("a1.png"));  // the old page's teardown keeps shared atlases)
    cache.removeAtlas("a.plist");
    // Removing an atlas that was never loaded must change nothing.
    cache.removeAtlas("never-loaded.plist");
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.has("hand.png"));
    EXPECT_TRUE(cache.atlases().empty());

    // Once removed, an atlas loads again from its file.
    ASSERT_TRUE(cache.addAtlas("b.plist"));
    // With a.plist gone as well, the rect can only come from the newly loaded file.
    EXPECT_EQ(cache.frame("shared.png")->rect(), Rect(8, 8, 5, 5));
    EXPECT_EQ(misses(), 0);
}

TEST_F(AtlasTest, PurgeDropsOnlyTexturesNothingElseHolds) {
    put("a.png", sheetPng());
    put("b.png", sheetPng());
    put("sheet.png", sheetPng());
    put("chars.plist", atlasPlist(2, true, "sheet.png"));
    TextureCache& textures = TextureCache::shared();
    SpriteFrameCache& frames = SpriteFrameCache::shared();

    // This handle is the second owner beside the cache; purging spares a texture as long as it has
    // such an owner.
    Ref<eng::Texture> a = textures.get("a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(textures.get("a.png"), a);  // loaded once, shared
    // The returned Ref dies with the statement, which leaves the cache as the sole owner of b.
    ASSERT_TRUE(textures.get("b.png"));
    ASSERT_TRUE(frames.addAtlas("chars.plist"));
    Ref<SpriteFrame> shown = frames.frame("plain.png");  // as a sprite on screen would
    EXPECT_EQ(textures.size(), 3u);

    EXPECT_EQ(textures.purgeUnused(), 1);  // b: a is held, the sheet by the atlas's frames
    EXPECT_EQ(textures.files(), (std::vector<std::string>{"a.png", "sheet.png"}));

    frames.removeAtlas("chars.plist");
    // The chain is frame to texture: `shown` outlives the atlas and holds its sheet until it is
    // reset below.
    EXPECT_EQ(textures.purgeUnused(), 0);  // a frame still shown keeps its sheet
    shown.reset();
    EXPECT_EQ(textures.purgeUnused(), 1);
    EXPECT_EQ(textures.files(), std::vector<std::string>{"a.png"});
    a.reset();
    EXPECT_EQ(textures.purgeUnused(), 1);
    EXPECT_EQ(textures.size(), 0u);
}

// Runs one failing lookup after another and compares the return value, the exact list of misses
// and a piece of the log. The caches are not emptied between cases, so the check at the end sees
// what all of them left behind.
TEST_F(AtlasTest, EveryMissIsLoggedAndCounted) {
    put("sheet.png", sheetPng());
    // Cut off before its closing tags, so it fails as XML, whereas the next one parses well and
    // merely lacks the frames.
    put("broken.plist", "<plist><dict><key>frames</key><dict>");
    put("noframes.plist", "<plist><dict><key>metadata</key><dict/></dict></plist>");
    put("format9.plist", plistDoc("", key("format", "<integer>9</integer>")));
    put("nosheet.plist", plistDoc("", key("textureFileName", str("gone.png"))));
    // "bad.png" has a size without a height and "negative.png" starts outside the sheet. Both must
    // be dropped without taking "good.png" or the atlas down with them.
    put("onebad.plist",
        plistDoc(
            key("good.png", "<dict>" + key("frame", str("{{0,0},{8,6}}")) + "</dict>") +
                key("bad.png", "<dict>" + key("frame", str("{{0,0},{8}}")) + "</dict>") +
                key("negative.png", "<dict>" + key("frame", str("{{-1,0},{8,6}}")) + "</dict>"),
            key("textureFileName", str("sheet.png"))));
    SpriteFrameCache& frames = SpriteFrameCache::shared();

    struct Case {
        const char* what;
        std::function<bool()> act;  // true when the act should still succeed
        bool succeeds;
        // The full list in order. A missing sheet is listed under its own name rather than the
        // plist's, and a broken entry as plist:frame.
        std::vector<std::string> missed;
        const char* logLine;
    };
    const Case cases[] = {
        {"unknown frame",
         [&] { return bool(frames.frame("nope.png")); },
         false,
         {"nope.png"},
         "no frame \"nope.png\""},
        {"missing picture",
         [] { return bool(TextureCache::shared().get("none.png")); },
         false,
         {"none.png"},
         "\"none.png\""},
        {"missing atlas",
         [&] { return frames.addAtlas("none.plist"); },
         false,
         {"none.plist"},
         "\"none.plist\""},
        {"malformed atlas",
         [&] { return frames.addAtlas("broken.plist"); },
         false,
         {"broken.plist"},
         "\"broken.plist\" is malformed"},
        {"no frames dict",
         [&] { return frames.addAtlas("noframes.plist"); },
         false,
         {"noframes.plist"},
         "no frames dict"},
        {"unknown format",
         [&] { return frames.addAtlas("format9.plist"); },
         false,
         {"format9.plist"},
         "format 9"},
        {"missing sheet",
         [&] { return frames.addAtlas("nosheet.plist"); },
         false,
         {"gone.png"},
         "no sheet picture \"gone.png\""},
        {"broken entries",
         [&] { return frames.addAtlas("onebad.plist"); },
         true,
         {"onebad.plist:bad.png", "onebad.plist:negative.png"},
         "frame \"bad.png\" skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Misses and log lines are cleared per case, or those of earlier cases would break the
        // exact comparison or satisfy the log check by accident.
        eng::Files::shared().resetMisses();
        logs_.clear();
        EXPECT_EQ(c.act(), c.succeeds);
        EXPECT_EQ(eng::Files::shared().misses(), c.missed);
        EXPECT_TRUE(logged(c.logLine)) << "no log line with " << c.logLine;
    }
    // A failed atlas leaves nothing behind; the broken entries' neighbour is kept.
    EXPECT_EQ(frames.atlases(), std::vector<std::string>{"onebad.plist"});
    EXPECT_EQ(frames.framesOf("onebad.plist"), std::vector<std::string>{"good.png"});
}

}  // namespace
