/*
 * Finds the file of an installed font by name or by language, and answers with an empty string
 * when nothing fits. Both lookups share the one configuration that create() loads and the
 * destructor frees. They describe the wanted font as a pattern and let fontconfig pick the closest
 * one. The closest font can still be a poor one, so each lookup compares the pick with the request
 * before giving out its file.
 */
#include "engine/scene/fontconfig/FontconfigLookup.h"

#include <fontconfig/fontconfig.h>

#include <cctype>

#include "engine/base/Log.h"

namespace eng {

namespace {

// Font names compare as fontconfig compares families: case and blanks ignored.
bool sameName(const std::string& a, const std::string& b) {
    auto squeeze = [](const std::string& s) {
        std::string o;
        for (char c : s)
            if (c != ' ') o += char(std::tolower(static_cast<unsigned char>(c)));
        return o;
    };
    return squeeze(a) == squeeze(b);
}

// The text belongs to the pattern, so it is copied here, before callers destroy the pattern. A
// pattern without a file gives "".
std::string fileOf(FcPattern* p) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &f) != FcResultMatch || !f) return "";
    return reinterpret_cast<const char*>(f);
}

// Listing keeps just the fonts that carry the value, unlike matching, which settles for the
// nearest. An empty result therefore means that no such font with a file is installed.
std::string firstListed(FcConfig* fc, const char* key, const FcChar8* value) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, key, value);
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(fc, p, os);
    std::string file;
    if (set) {
        for (int i = 0; i < set->nfont && file.empty(); ++i) file = fileOf(set->fonts[i]);
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return file;
}

// The font fontconfig would pick for `wanted` (which it takes over), or null.
FcPattern* bestMatch(FcConfig* fc, FcPattern* wanted) {
    // FcFontMatch needs both steps done first: the configuration's own rules, then defaults for
    // whatever the pattern still leaves open.
    FcConfigSubstitute(fc, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult r;
    FcPattern* m = FcFontMatch(fc, wanted, &r);
    FcPatternDestroy(wanted);
    return m;
}

}  // namespace

std::unique_ptr<FontconfigLookup> FontconfigLookup::create() {
    FcConfig* fc = FcInitLoadConfigAndFonts();
    if (!fc) {
        log("label: fontconfig does not start; only the fonts of the asset path");
        return nullptr;
    }
    return std::unique_ptr<FontconfigLookup>(new FontconfigLookup(fc));
}

FontconfigLookup::~FontconfigLookup() {
    FcConfigDestroy(static_cast<FcConfig*>(config_));
}

std::string FontconfigLookup::byName(const std::string& name) {
    auto* fc = static_cast<FcConfig*>(config_);
    const auto* n = reinterpret_cast<const FcChar8*>(name.c_str());
    // A family: let fontconfig pick its regular face.
    if (!firstListed(fc, FC_FAMILY, n).empty()) {
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, n);
        FcPattern* m = bestMatch(fc, p);
        std::string file;
        FcChar8* fam = nullptr;
        // The configuration may have put another family in place of the asked one, so the name is
        // checked again. `fam` points into `m`, which has to live until after this test.
        if (m && FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
            sameName(reinterpret_cast<const char*>(fam), name))
            file = fileOf(m);
        if (m) FcPatternDestroy(m);
        if (!file.empty()) return file;
    }
    // Names of a single face, such as "DejaVuSans-Bold", are no family and are found here.
    for (const char* key : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        std::string file = firstListed(fc, key, n);
        if (!file.empty()) return file;
    }
    return "";
}

std::string FontconfigLookup::forLanguage(const std::string& lang) {
    auto* fc = static_cast<FcConfig*>(config_);
    const auto* l = reinterpret_cast<const FcChar8*>(lang.c_str());
    FcPattern* p = FcPatternCreate();
    FcLangSet* ls = FcLangSetCreate();
    FcLangSetAdd(ls, l);
    FcPatternAddLangSet(p, FC_LANG, ls);
    // The pattern holds its own copy of the set by now.
    FcLangSetDestroy(ls);
    FcPattern* m = bestMatch(fc, p);
    std::string file;
    if (m) {
        FcLangSet* have = nullptr;
        // Only an exact language counts: a font that has zh-cn but not zh-tw differs in territory
        // and is refused for "zh-tw".
        if (FcPatternGetLangSet(m, FC_LANG, 0, &have) == FcResultMatch &&
            FcLangSetHasLang(have, l) == FcLangEqual)
            file = fileOf(m);
        FcPatternDestroy(m);
    }
    return file;
}

}  // namespace eng
