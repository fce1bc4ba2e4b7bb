#pragma once
// The node tree as JSON, for scripts and tests: every node's type, tag, z-order,
// position, anchor, content size, scale, rotation, visibility, opacity, what it
// shows (Node::describe) and its children in drawing order. The root names the
// class of the scene's first layer.
#include <json/value.h>

#include <string>

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace eng::host {

Json::Value dumpNode(const Node& node);
// {"layer": CLASS, ...the scene node...}; {"layer": null} without a scene.
Json::Value dumpScene(const Scene* scene);
// Compact (one line) or indented JSON text.
std::string toJson(const Json::Value& value, bool oneLine);

}  // namespace eng::host
