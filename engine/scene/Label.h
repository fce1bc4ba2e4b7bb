#pragma once
// A node showing a line (or lines) of UTF-8 text, rasterised with FreeType into
// a texture of its own. The glyphs are rasterised white and tinted with the
// node's colour, so recolouring costs nothing; changing the text, font or size
// rasterises again. Its content size is the text's size in design units; it is
// anchored at its centre.
//
// Fonts are looked up by name: a font file in the asset search path ("x.ttf",
// "fonts/x.ttf"), then the installed fonts by family or PostScript name through
// the host's font lookup, if it installed one. A font that cannot be found falls
// back to DejaVu Sans (logged once per name); characters a font lacks come from
// the default and a CJK font. Both are taken from the asset pack
// ("fonts/DejaVuSans.ttf", "fonts/wqy-microhei.ttc"), else from the lookup.
#include <memory>
#include <string>

#include "engine/assets/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

class FontLookup;

class Label : public Node {
  public:
    enum class Align { Left, Center, Right };

    static Ref<Label> create(const std::string& text, const std::string& font, float size);
    bool init(const std::string& text, const std::string& font, float size);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& fontName() const { return font_; }
    void setFontName(const std::string& font);
    float fontSize() const { return size_; }
    void setFontSize(float size);
    Align alignment() const { return align_; }
    void setAlignment(Align align);

    // The font file used for the name (after any fallback); "" when none at all.
    const std::string& fontFile() const { return fontFile_; }
    // The rasterised text (null for empty text or no usable font).
    const Ref<Texture>& texture() const { return texture_; }

    void draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) override;
    void describe(std::vector<std::pair<std::string, std::string>>& out) const override;

    // The file a font name resolves to, with the fallback applied ("" when none).
    static std::string resolveFont(const std::string& name);
    // Installs where installed fonts are found (none by default); forgets what
    // names resolved to.
    static void setFontLookup(std::unique_ptr<FontLookup> lookup);

  private:
    void rasterise();

    std::string text_, font_, fontFile_;
    float size_ = 12;
    Align align_ = Align::Center;
    Ref<Texture> texture_;
};

}  // namespace eng
