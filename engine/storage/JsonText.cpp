/*
 * Parses a text with jsoncpp under the caller's rules, and folds its two ways of failing, a false
 * return and an exception, into one result.
 */
#include "engine/storage/JsonText.h"

#include <json/reader.h>

#include <exception>
#include <memory>

namespace eng::json {

namespace {

// The parser's report spans lines; a log line must not.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

bool parse(const std::string& text, Json::Value& root, std::string* error, ReadRules rules) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = rules.comments;
    builder["collectComments"] = false;
    builder["failIfExtra"] = !rules.trailingText;
    builder["stackLimit"] = kMaxDepth;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string why;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &root, &why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!ok) {
        // The parser may have filled part of the tree before it failed, so that part is thrown
        // away.
        root = Json::Value();
        if (error) *error = oneLine(why);
    }
    return ok;
}

}  // namespace eng::json
