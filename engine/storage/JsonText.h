#pragma once
// Reading JSON that came from outside (a server, a file on the device). jsoncpp
// reports most damage as a parse error but throws on some (nesting deeper than
// its stack limit); here both come back as false with the reason, never as an
// exception, so every caller treats them as one kind of damaged input.
#include <json/value.h>

#include <string>

namespace eng::json {

struct ReadRules {
    bool comments = false;     // "//" and "/* */" allowed
    bool trailingText = true;  // text after the value is ignored (false: damage)
};

// The deepest nesting read; deeper input is damage. Our own files nest a few levels.
constexpr int kMaxDepth = 256;

// `root` is left null on failure; `error` (optional) gets a one-line reason.
bool parse(const std::string& text, Json::Value& root, std::string* error = nullptr,
           ReadRules rules = {});

}  // namespace eng::json
