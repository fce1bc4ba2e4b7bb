/*
 * Walks the node tree recursively into a Json::Value, which toJson then turns into text. dumpScene
 * adds the layer name to what dumpNode gives for the scene, and the float fields go through num to
 * keep rounding noise out of the dump.
 */
#include "host/SceneDump.h"

#include <json/writer.h>

#include <cmath>
#include <sstream>

#include "engine/scene/Scene.h"

namespace eng::host {

namespace {
// Integral values stay integers; the rest keep three decimals, so dumps read
// (and compare) the same on every run.
Json::Value num(float v) {
    // 0.1f is about 0.1000000015 as a double; times 1000 and rounded it is 100, so 0.1 is stored.
    // 2.0 becomes the integer 2 and -0.0001 becomes 0. The 1e15 limit below keeps the cast within
    // Int64.
    double r = std::round(double(v) * 1000) / 1000;
    if (r == std::floor(r) && std::fabs(r) < 1e15) return Json::Value(Json::Int64(r));
    return Json::Value(r);
}

Json::Value pair(float a, float b) {
    Json::Value v(Json::arrayValue);
    v.append(num(a));
    v.append(num(b));
    return v;
}
}  // namespace

Json::Value dumpNode(const Node& n) {
    Json::Value v(Json::objectValue);
    v["type"] = n.typeName();
    v["tag"] = n.tag();
    v["z"] = n.zOrder();
    v["position"] = pair(n.position().x, n.position().y);
    v["anchor"] = pair(n.anchor().x, n.anchor().y);
    v["size"] = pair(n.contentSize().width, n.contentSize().height);
    v["scaleX"] = num(n.scaleX());
    v["scaleY"] = num(n.scaleY());
    v["rotation"] = num(n.rotation());
    v["visible"] = n.visible();
    v["opacity"] = int(n.opacity());
    std::vector<std::pair<std::string, std::string>> extra;
    n.describe(extra);
    // A key from describe replaces a field of the same name set above; children is set later and
    // so wins over it.
    for (auto& [key, value] : extra) v[key] = value;
    Json::Value kids(Json::arrayValue);
    for (const auto& c : n.children()) kids.append(dumpNode(*c));
    v["children"] = std::move(kids);
    return v;
}

Json::Value dumpScene(const Scene* scene) {
    if (!scene) {
        Json::Value v(Json::objectValue);
        v["layer"] = Json::Value::null;
        return v;
    }
    Json::Value v = dumpNode(*scene);
    v["layer"] = scene->firstLayerName();
    return v;
}

std::string toJson(const Json::Value& value, bool oneLine) {
    Json::StreamWriterBuilder b;
    b["indentation"] = oneLine ? "" : "  ";
    b["precision"] = 15;
    b["emitUTF8"] = true;
    std::string s = Json::writeString(b, value);
    if (!oneLine) s += "\n";
    return s;
}

}  // namespace eng::host
