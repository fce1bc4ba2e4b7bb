// The pack is an illustrated book: every character, mascot, prop, scene, cloud, pair of
// eyes, ladybug, sticker, button and board comes from a drawing (ours or an app
// maker's), never from the placeholder painter, and every drawing names its source.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <set>
#include <string>

#include "PackIndex.h"

namespace {

Json::Value artSources() {
    std::ifstream in(packDir() + "/art-sources.json");
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string err;
    EXPECT_TRUE(in && Json::parseFromStream(b, in, &root, &err)) << "no readable art-sources.json: " << err;
    return root;
}

TEST(PackArt, NoCharacterPropOrSceneIsAPlaceholder) {
    const std::set<std::string> drawnRoles = {
        "character", "monster", "hands", "mascot", "prop", "plant", "background", "foreground", "cover",
        "cloud", "eyes", "ladybug", "sticker", "button", "board", "title", "banner", "panel"};
    const Json::Value sources = artSources();
    ASSERT_FALSE(sources.empty());
    std::string placeholders;
    int drawn = 0;
    for (const std::string& name : sources.getMemberNames()) {
        const Json::Value& s = sources[name];
        if (!drawnRoles.count(s["role"].asString())) continue;
        if (s["source"].asString() == "placeholder") placeholders += " " + name;
        else ++drawn;
    }
    EXPECT_TRUE(placeholders.empty()) << "placeholders among the drawn roles:" << placeholders;
    EXPECT_GT(drawn, 300);
}

TEST(PackArt, EveryPictureSaysWhereItCameFrom) {
    const std::set<std::string> kinds = {"drawing", "clip art", "app maker", "text", "placeholder"};
    const Json::Value sources = artSources();
    std::set<std::string> pictures;
    for (const PackEntry& e : packIndex()) {
        if (e.kind == "picture") pictures.insert(e.name);
        for (const auto& f : e.frames) pictures.insert(f.first);
    }
    for (const std::string& name : sources.getMemberNames()) {
        const Json::Value& s = sources[name];
        EXPECT_TRUE(kinds.count(s["source"].asString())) << name << ": " << s["source"].asString();
        const std::string source = s["source"].asString();
        if (source == "drawing" || source == "clip art") {
            EXPECT_FALSE(s["file"].asString().empty()) << name;
        }
        if (source == "clip art") {
            EXPECT_FALSE(s["from"].asString().empty()) << name;
        }
        // A name two groups share is reported as group/name.
        const std::string plain = name.substr(name.find('/') + 1);
        EXPECT_TRUE(pictures.count(name) || pictures.count(plain)) << name << " is not a picture of the pack";
    }
}

}  // namespace
