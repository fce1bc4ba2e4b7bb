/*
 * Parses the generated pack's index into a list of plain entries and answers lookups over it. The
 * first call to `packIndex()` reads the file and keeps the result; `packOf` and `packSize` search
 * that same list, so a pack remade while the program runs is not noticed.
 */
#pragma once
// The generated pack's index (index.json), read once per test program.
#include <json/json.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

// One struct serves every kind of asset: fields the index does not give stay empty or 0.
struct PackEntry {
    std::string name, kind, format, role, soundKind, sheet, emitter, texture, licence;
    eng::Size size, sheetSize;
    double duration = 0;
    double slot = 0;  // spoken clips: the time they must end within
    std::string text;  // spoken clips: what they say
    std::vector<std::pair<std::string, eng::Size>> frames;  // atlases
};

inline std::string packDir() {
    return STORYBOOK_ASSET_DIR;
}

inline const std::vector<PackEntry>& packIndex() {
    static const std::vector<PackEntry> entries = [] {
        std::vector<PackEntry> out;
        std::ifstream in(packDir() + "/index.json");
        Json::Value root;
        Json::CharReaderBuilder b;
        std::string err;
        // An index that cannot be opened or parsed gives an empty list, which is then kept for the
        // rest of the program.
        if (!in || !Json::parseFromStream(b, in, &root, &err)) return out;
        auto size = [](const Json::Value& v) {
            return eng::Size(float(v[0].asDouble()), float(v[1].asDouble()));
        };
        for (const Json::Value& a : root["assets"]) {
            PackEntry e;
            e.name = a["name"].asString();
            e.kind = a["kind"].asString();
            e.format = a.get("format", "").asString();
            e.role = a.get("role", "").asString();
            e.soundKind = a.get("sound_kind", "").asString();
            e.sheet = a.get("sheet", "").asString();
            e.emitter = a.get("emitter", "").asString();
            e.texture = a.get("texture", "").asString();
            e.licence = a.get("licence", "").asString();
            if (a.isMember("size")) e.size = size(a["size"]);
            if (a.isMember("sheet_size")) e.sheetSize = size(a["sheet_size"]);
            e.duration = a.get("duration", 0).asDouble();
            e.slot = a.get("slot", 0).asDouble();
            e.text = a.get("text", "").asString();
            // Entries without frames pass straight through: looking up an absent key gives a null
            // value, which has nothing to loop over.
            for (const Json::Value& f : a["frames"])
                e.frames.emplace_back(f["name"].asString(), size(f["size"]));
            out.push_back(std::move(e));
        }
        return out;
    }();
    return entries;
}

// The pointers stay good until the program ends, as the list is static and never changes.
inline std::vector<const PackEntry*> packOf(const std::string& kind) {
    std::vector<const PackEntry*> out;
    for (const PackEntry& e : packIndex())
        if (e.kind == kind) out.push_back(&e);
    return out;
}

// Size of a picture file by name, else of an atlas frame (searched in every atlas).
inline bool packSize(const std::string& name, eng::Size* size) {
    // Picture files are searched first, so they win over a frame of the same name; when neither
    // matches, `*size` is left as it was.
    for (const PackEntry& e : packIndex())
        if (e.kind == "picture" && e.name == name) return *size = e.size, true;
    for (const PackEntry& e : packIndex())
        for (auto& [frame, s] : e.frames)
            if (frame == name) return *size = s, true;
    return false;
}
