/*
 * Turns a label's text into one white, premultiplied texture and draws it as a tinted quad. Each
 * change of text, font, size or alignment runs rasterise() again, which resolves the font name to
 * a file, gathers a chain of faces, lays the glyphs out line by line and then paints their
 * coverage into the pixels. One FontLibrary shared by all labels caches the names and open faces.
 * Since the faces are shared, their pixel size and glyph slot hold only what the latest user left
 * there.
 */
#include "engine/scene/Label.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/scene/FontLookup.h"

namespace eng {

namespace {

constexpr const char* kDefaultFamily = "DejaVu Sans";
// The fonts the asset pack ships: the default face and one with Chinese characters.
constexpr const char* kDefaultFile = "fonts/DejaVuSans.ttf";
constexpr const char* kCjkFile = "fonts/wqy-microhei.ttc";
constexpr const char* kCjkLanguage = "zh-cn";
constexpr int kMaxSide = 4096;  // pixels; longer text is cut
constexpr size_t kMaxCodepoints = 4096;

// Only `s` is lowercased, so `suffix` must be given in lower case: "X.TTF" ends with ".ttf".
bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// FreeType faces by file, and font names resolved through the asset search path
// and the host's font lookup, if any. Drawing thread only.
class FontLibrary {
  public:
    static FontLibrary& shared() {
        static FontLibrary lib;
        return lib;
    }

    // The faces belong to the FreeType library object, so they are released before it; the other
    // way round they would be freed twice.
    ~FontLibrary() {
        for (auto& [path, face] : faces_)
            if (face) FT_Done_Face(face);
        if (ft_) FT_Done_FreeType(ft_);
    }

    // Every cached answer may depend on the old lookup, so names and both fallback fonts are
    // searched again on next use. Open faces stay, being keyed by path, and labels already
    // rasterised keep their texture until something rasterises them again.
    void setLookup(std::unique_ptr<FontLookup> lookup) {
        lookup_ = std::move(lookup);
        names_.clear();
        defaultKnown_ = cjkKnown_ = false;
    }

    std::string resolve(const std::string& name) {
        auto it = names_.find(name);
        if (it != names_.end()) return it->second;
        std::string path = find(name);
        if (path.empty()) {
            path = defaultFont();
            if (!name.empty())
                log("label: font '%s' not found, using %s", name.c_str(),
                    path.empty() ? "nothing" : kDefaultFamily);
        }
        // The fallback path is stored under the missing name as well, so later calls neither
        // search nor log again. A font file added afterwards is noticed only once setLookup() has
        // cleared the names.
        names_[name] = path;
        return path;
    }

    // The faces to take glyphs from, best first.
    std::vector<FT_Face> chain(const std::string& primary) {
        std::vector<FT_Face> out;
        // The primary is often the default font itself. face() returns the same pointer for the
        // same path, so comparing pointers keeps a face from being listed twice.
        for (const std::string& p : {primary, defaultFont(), cjkFont()}) {
            if (p.empty()) continue;
            FT_Face f = face(p);
            if (f && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
        }
        return out;
    }

  private:
    FontLibrary() {
        if (FT_Init_FreeType(&ft_) != 0) {
            ft_ = nullptr;
            logWarning("label: FreeType does not start");
        }
    }

    FT_Face face(const std::string& path) {
        auto it = faces_.find(path);
        if (it != faces_.end()) return it->second;
        FT_Face f = nullptr;
        if (!ft_ || FT_New_Face(ft_, path.c_str(), 0, &f) != 0) {
            logWarning("label: cannot open font file '%s'", path.c_str());
            f = nullptr;
        } else if (!FT_IS_SCALABLE(f)) {
            logWarning("label: font file '%s' is not scalable", path.c_str());
            FT_Done_Face(f);
            f = nullptr;
        }
        // A failure is cached as null too, so a bad file is tried and warned about once, and
        // chain() skips it from then on.
        faces_[path] = f;
        return f;
    }

    // A bare name tries each extension in turn, first as given and then under "fonts/": for "x"
    // that is x.ttf, fonts/x.ttf, x.otf and so on. Only a name without a font extension goes on to
    // the installed fonts.
    std::string find(const std::string& name) {
        if (name.empty()) return "";
        Files& files = Files::shared();
        bool isFile = endsWith(name, ".ttf") || endsWith(name, ".otf") || endsWith(name, ".ttc");
        std::vector<std::string> candidates;
        if (isFile) {
            candidates = {name, "fonts/" + name};
        } else {
            for (const char* ext : {".ttf", ".otf", ".ttc"})
                candidates.insert(candidates.end(), {name + ext, "fonts/" + name + ext});
        }
        for (const std::string& c : candidates) {
            std::string p = files.fullPath(c);
            if (!p.empty()) return p;
        }
        if (isFile || !lookup_) return "";
        return lookup_->byName(name);
    }

    std::string defaultFont() {
        if (!defaultKnown_) {
            // Set before the search, so that finding nothing is remembered as well and the warning
            // comes once per lookup.
            defaultKnown_ = true;
            default_ = Files::shared().fullPath(kDefaultFile);
            if (default_.empty() && lookup_) default_ = lookup_->byName(kDefaultFamily);
            if (default_.empty())
                logWarning(
                    "label: the default font %s is neither in the asset path (%s) nor installed",
                    kDefaultFamily, kDefaultFile);
        }
        return default_;
    }

    // A face with Chinese characters, for glyphs the others lack.
    std::string cjkFont() {
        if (!cjkKnown_) {
            cjkKnown_ = true;
            cjk_ = Files::shared().fullPath(kCjkFile);
            if (cjk_.empty() && lookup_) cjk_ = lookup_->forLanguage(kCjkLanguage);
        }
        return cjk_;
    }

    FT_Library ft_ = nullptr;
    std::unique_ptr<FontLookup> lookup_;
    std::map<std::string, FT_Face> faces_;
    std::map<std::string, std::string> names_;
    std::string default_, cjk_;
    bool defaultKnown_ = false, cjkKnown_ = false;
};

struct Glyph {
    int x = 0, y = 0;  // bitmap's top-left, relative to the line's pen origin and baseline
    int w = 0, h = 0;
    std::vector<uint8_t> coverage;
};

// `left` starts at 0 and only goes below it, when a glyph's ink hangs out to the left of the pen
// origin.
struct Line {
    std::vector<Glyph> glyphs;
    int left = 0, right = 0;  // ink and advance extent
};

// Copies the rendered bitmap of the face's current glyph as 8-bit coverage.
void copyBitmap(const FT_Bitmap& bm, Glyph& g) {
    g.w = int(bm.width), g.h = int(bm.rows);
    g.coverage.assign(size_t(g.w) * size_t(g.h), 0);
    // A negative pitch means the rows are stored bottom-up; they are then read from the last to
    // the first, so that coverage is top-down either way.
    int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (int r = 0; r < g.h; ++r) {
        const unsigned char* row =
            bm.pitch < 0 ? bm.buffer + size_t(g.h - 1 - r) * pitch : bm.buffer + size_t(r) * pitch;
        for (int c = 0; c < g.w; ++c) {
            uint8_t a = 0;
            // Fewer than 256 greys are stretched to 0..255: with 5 levels, 3 becomes 3 * 255 / 4 =
            // 191. Mono rows hold eight pixels a byte, highest bit first, so column 10 is bit 5 of
            // byte 1. Other pixel modes come out empty.
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                a = bm.num_grays == 256 ? row[c] : uint8_t(row[c] * 255 / (bm.num_grays - 1));
            else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (row[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0;
            g.coverage[size_t(r) * g.w + c] = a;
        }
    }
}

}  // namespace

Ref<Label> Label::create(const std::string& text, const std::string& font, float size) {
    return eng::create<Label>(text, font, size);
}

bool Label::init(const std::string& text, const std::string& font, float size) {
    setAnchor({0.5f, 0.5f});
    text_ = text;
    font_ = font;
    size_ = size;
    // The outcome is not checked: a label without a usable font is still created, with no texture
    // and an empty content size.
    rasterise();
    return true;
}

std::string Label::resolveFont(const std::string& name) {
    return FontLibrary::shared().resolve(name);
}

void Label::setFontLookup(std::unique_ptr<FontLookup> lookup) {
    FontLibrary::shared().setLookup(std::move(lookup));
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rasterise();
}

void Label::setFontName(const std::string& font) {
    if (font == font_) return;
    font_ = font;
    rasterise();
}

void Label::setFontSize(float size) {
    if (size == size_) return;
    size_ = size;
    rasterise();
}

void Label::setAlignment(Align align) {
    if (align == align_) return;
    align_ = align;
    rasterise();
}

void Label::rasterise() {
    // Dropped first, so that each early return below leaves no stale picture and draw() shows
    // nothing.
    texture_.reset();
    FontLibrary& lib = FontLibrary::shared();
    fontFile_ = lib.resolve(font_);
    std::vector<FT_Face> faces = lib.chain(fontFile_);
    if (faces.empty()) {
        logWarning("label: no usable font for '%s'", text_.c_str());
        setContentSize({0, 0});
        return;
    }
    // Written as a negated range so that NaN fails it too. The 12 replaces size_ itself, and
    // fontSize() reports it from then on.
    if (!(size_ >= 1 && size_ <= 512)) {
        log("label: font size %g out of range, using 12", double(size_));
        size_ = 12;
    }
    auto px = FT_UInt(std::lround(size_));
    // Another label may have left these shared faces at its own size, so it is set on every run,
    // for the fallbacks as well.
    for (FT_Face f : faces) FT_Set_Pixel_Sizes(f, 0, px);
    const FT_Size_Metrics& m = faces[0]->size->metrics;
    // Metrics are in 1/64 pixel and rounded outwards: an ascender of 909 (14.2 pixels) gives 15, a
    // descender of -230 (-3.6) gives -4. The line height is then at least 19, whatever height the
    // font states.
    int ascender = int(std::ceil(m.ascender / 64.0));
    int descender = int(std::floor(m.descender / 64.0));
    int lineHeight = std::max(int(std::ceil(m.height / 64.0)), ascender - descender);

    std::u32string cps = utf8ToCodepoints(text_);
    if (cps.size() > kMaxCodepoints) {
        log("label: text of %zu characters cut to %zu", cps.size(), kMaxCodepoints);
        cps.resize(kMaxCodepoints);
    }
    if (cps.empty()) {
        setContentSize({0, 0});
        return;
    }

    std::vector<Line> lines(1);
    long pen = 0;  // 26.6
    FT_Face prevFace = nullptr;
    FT_UInt prevIndex = 0;
    for (char32_t cp : cps) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            prevFace = nullptr;
            continue;
        }
        // Index 0 means the face lacks the character. The first face that has it wins; if none
        // does, the primary face draws its own missing-glyph shape.
        FT_Face face = faces[0];
        FT_UInt index = 0;
        for (FT_Face f : faces)
            if ((index = FT_Get_Char_Index(f, FT_ULong(cp))) != 0) {
                face = f;
                break;
            }
        // Glyph indices mean something only within their own face, so a pair is kerned only when
        // both come from the same one. A newline clears prevFace, so nothing is kerned across
        // lines.
        if (prevFace == face && index && prevIndex && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, prevIndex, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        Line& line = lines.back();
        Glyph g;
        // Copied at once, because the next FT_Load_Glyph on this face overwrites the slot.
        copyBitmap(slot->bitmap, g);
        g.x = int(pen >> 6) + slot->bitmap_left;
        g.y = -slot->bitmap_top;
        pen += slot->advance.x;
        line.left = std::min(line.left, g.x);
        // The advance counts besides the ink, so trailing spaces widen the line. The pen is
        // rounded up here and down for g.x: 650 (10.2 pixels) gives 11 here and 10 there.
        line.right = std::max({line.right, g.x + g.w, int((pen + 63) >> 6)});
        line.glyphs.push_back(std::move(g));
        prevFace = face;
        prevIndex = index;
    }

    int width = 0;
    for (const Line& l : lines) width = std::max(width, l.right - l.left);
    int height = lineHeight * int(lines.size());
    if (width > kMaxSide || height > kMaxSide) {
        log("label: text '%.40s...' is %dx%d pixels, cut to %d", text_.c_str(), width, height,
            kMaxSide);
        width = std::min(width, kMaxSide);
        height = std::min(height, kMaxSide);
    }
    // Text without visible extent, such as a lone newline, gets no texture but keeps the height of
    // its lines.
    if (width <= 0 || height <= 0) {
        setContentSize({0, float(std::max(height, 0))});
        return;
    }

    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        int lineWidth = l.right - l.left;
        // In a width of 100, a line of 60 starts at 0, 40 or 20. When the width was cut, a longer
        // line gets a negative offset: right-aligned text loses its start, centred text both ends.
        int offset = align_ == Align::Left    ? 0
                     : align_ == Align::Right ? width - lineWidth
                                              : (width - lineWidth) / 2;
        int baseline = int(li) * lineHeight + ascender;
        for (const Glyph& g : l.glyphs) {
            int x0 = offset + g.x - l.left, y0 = baseline + g.y;
            for (int r = 0; r < g.h; ++r) {
                int y = y0 + r;
                // Pixels can fall outside when the text was cut, or when a fallback face reaches
                // beyond the primary's ascender or descender.
                if (y < 0 || y >= height) continue;
                for (int c = 0; c < g.w; ++c) {
                    int x = x0 + c;
                    if (x < 0 || x >= width) continue;
                    // Neighbouring glyph boxes can overlap. Keeping the larger coverage stops the
                    // empty edge of one glyph from erasing the ink of the one before.
                    uint8_t a = g.coverage[size_t(r) * g.w + c];
                    uint8_t* d = &rgba[(size_t(y) * width + x) * 4];
                    if (a > d[3]) d[0] = d[1] = d[2] = d[3] = a;  // white, premultiplied
                }
            }
        }
    }
    texture_ = Texture::fromPixels(width, height, std::move(rgba), "label");
    setContentSize({float(width), float(height)});
}

void Label::draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) {
    if (!texture_ || opacity == 0) return;
    Size s = contentSize();
    Color4 c{color.r, color.g, color.b, opacity};
    // The corners follow quad()'s order. The pixel rows are top-down, so the bottom corners take v
    // = 1. The colour is passed unpremultiplied, as quad() expects it.
    const Vertex v[4] = {{world.apply({0, 0}), {0, 1}, c},
                         {world.apply({s.width, 0}), {1, 1}, c},
                         {world.apply({0, s.height}), {0, 0}, c},
                         {world.apply({s.width, s.height}), {1, 0}, c}};
    drawer.quad(texture_.get(), v, BlendMode::premultiplied());
}

void Label::describe(std::vector<std::pair<std::string, std::string>>& out) const {
    out.emplace_back("text", text_);
    out.emplace_back("font", font_);
    char size[32];
    std::snprintf(size, sizeof size, "%g", double(size_));
    out.emplace_back("fontSize", size);
}

}  // namespace eng
