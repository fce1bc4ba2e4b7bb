#pragma once
// Where labels find installed fonts, beyond the asset search path: a backend a
// host installs at start (fontconfig on the desktop). The phone has none; its
// labels use the fonts of the asset pack only.
#include <memory>
#include <string>

namespace eng {

class FontLookup {
  public:
    virtual ~FontLookup() = default;
    // The file of an installed font whose family, full or PostScript name is
    // `name` ("" when none).
    virtual std::string byName(const std::string& name) = 0;
    // The file of an installed font covering the language ("zh-cn"), "" when none.
    virtual std::string forLanguage(const std::string& lang) = 0;
};

}  // namespace eng
