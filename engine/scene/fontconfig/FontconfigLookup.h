#pragma once
// Installed fonts through fontconfig (the desktop).
#include <memory>

#include "engine/scene/FontLookup.h"

namespace eng {

class FontconfigLookup : public FontLookup {
  public:
    // Null (logged) when fontconfig does not start.
    static std::unique_ptr<FontconfigLookup> create();
    ~FontconfigLookup() override;

    std::string byName(const std::string& name) override;
    std::string forLanguage(const std::string& lang) override;

  private:
    explicit FontconfigLookup(void* config) : config_(config) {}
    void* config_;  // FcConfig*
};

}  // namespace eng
