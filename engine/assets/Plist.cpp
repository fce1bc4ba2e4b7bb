#include "engine/assets/Plist.h"

#include <fast_float/fast_float.h>
#include <pugixml.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// Returned by reference when a lookup or a container read finds nothing, so chained reads need no
// checks: with "a" absent, v["a"]["b"] gets kNull from the first step and kNull again from the
// second.
const PlistValue kNull;
const PlistValue::Dict kNoDict;
const PlistValue::Array kNoArray;

// A view into the argument, so it lives no longer than that text. For " 1.5 " b is 1 and the last
// kept character is at 3, giving 3 characters; all blanks give an empty view.
std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The whole of `s` (spaces around allowed) as a number.
std::optional<double> toDouble(std::string_view s) {
    s = trim(s);
    // from_chars takes a minus but no leading plus, so the plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = fast_float::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<long long> toInteger(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Converting a double outside int's range is undefined in C++, so the limits, infinities included,
// are handled before the cast. 2.9 gives 2, -2.9 gives -2, 1e10 gives INT_MAX, and NaN gives
// `def`.
int clampToInt(double v, int def) {
    if (std::isnan(v)) return def;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

// All text of an element (split by comments or CDATA sections).
std::string textOf(const pugi::xml_node& n) {
    std::string s;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    return s;
}

// Bounds the recursion of Reader::value, and so the stack a deeply nested file can use. The root
// is depth 0, so a value at depth 200 is read and one at 201 is refused.
constexpr int kMaxDepth = 200;

// Serves one parse. A nullopt from any level passes straight up through every caller, while
// `error` keeps the reason from where it began.
struct Reader {
    std::string error;

    std::optional<PlistValue> fail(const pugi::xml_node& n, const std::string& why) {
        if (error.empty()) error = why + " at <" + n.name() + ">";
        return std::nullopt;
    }

    std::optional<PlistValue> value(const pugi::xml_node& n, int depth) {
        if (depth > kMaxDepth) return fail(n, "nested too deeply");
        const char* tag = n.name();
        if (!std::strcmp(tag, "dict")) return dict(n, depth);
        if (!std::strcmp(tag, "array")) {
            PlistValue::Array a;
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                // Comments and stray text between elements are passed over.
                if (c.type() != pugi::node_element) continue;
                auto v = value(c, depth + 1);
                if (!v) return std::nullopt;
                a.push_back(std::move(*v));
            }
            return PlistValue::array(std::move(a));
        }
        if (!std::strcmp(tag, "string") || !std::strcmp(tag, "date"))
            return PlistValue::string(textOf(n));
        if (!std::strcmp(tag, "data")) {
            std::string s;
            for (char c : textOf(n))
                if (!std::strchr(" \t\r\n", c)) s += c;
            return PlistValue::string(std::move(s));
        }
        if (!std::strcmp(tag, "integer")) {
            std::string t = textOf(n);
            // Exact reading comes first, since a double would lose the low digits of integers
            // beyond 2^53. The fallback's limit of 9.2e18 lies just inside long long's range, so
            // the cast is reached only by values that fit: "3.0" becomes 3 and "1e30" becomes
            // LLONG_MAX.
            if (auto i = toInteger(t)) return PlistValue::integer(*i);
            // Some writers put "3.0" in an integer; out-of-range values end up here too.
            if (auto d = toDouble(t); d && std::isfinite(*d))
                return PlistValue::integer(*d >= 9.2e18    ? LLONG_MAX
                                           : *d <= -9.2e18 ? LLONG_MIN
                                                           : (long long)*d);
            return fail(n, "bad integer \"" + t + "\"");
        }
        if (!std::strcmp(tag, "real")) {
            std::string t = textOf(n);
            if (auto d = toDouble(t)) return PlistValue::real(*d);
            return fail(n, "bad real \"" + t + "\"");
        }
        if (!std::strcmp(tag, "true")) return PlistValue::boolean(true);
        if (!std::strcmp(tag, "false")) return PlistValue::boolean(false);
        return fail(n, "unknown element");
    }

    // Takes the children in pairs, a key and then the next element as its value. Two keys in a row
    // fail with the first one named, and a dict with no elements gives an empty map.
    std::optional<PlistValue> dict(const pugi::xml_node& n, int depth) {
        PlistValue::Dict d;
        pugi::xml_node c = n.first_child();
        auto nextElement = [](pugi::xml_node x) {
            while (x && x.type() != pugi::node_element) x = x.next_sibling();
            return x;
        };
        for (c = nextElement(c); c; c = nextElement(c.next_sibling())) {
            if (std::strcmp(c.name(), "key") != 0) return fail(c, "a value without a key");
            std::string key = textOf(c);
            pugi::xml_node v = nextElement(c.next_sibling());
            if (!v || !std::strcmp(v.name(), "key"))
                return fail(c, "key \"" + key + "\" without a value");
            auto parsed = value(v, depth + 1);
            if (!parsed) return std::nullopt;
            d[key] = std::move(*parsed);  // a repeated key: the last one wins
            // The loop's step then starts after the value; otherwise the value itself would be
            // checked as a key and refused.
            c = v;
        }
        return PlistValue::dict(std::move(d));
    }
};

// "{a,b}" whose items are numbers or nested braces; reads into `out` in order.
struct Braces {
    // A cursor over text the caller must keep alive. A failed read may leave `at` partway, so
    // callers give up at the first false.
    std::string_view s;
    size_t at = 0;

    // strchr also matches the terminating zero, hence the extra test of s[at]: a NUL inside the
    // text does not count as a space.
    void spaces() {
        while (at < s.size() && std::strchr(" \t\r\n", s[at]) && s[at]) ++at;
    }
    bool take(char c) {
        spaces();
        if (at < s.size() && s[at] == c) return ++at, true;
        return false;
    }
    bool number(float* out) {
        spaces();
        size_t end = at;
        while (end < s.size() && !std::strchr(",{} \t\r\n", s[end]) && s[end]) ++end;
        auto v = toDouble(s.substr(at, end - at));
        // from_chars also reads "inf" and "nan", which are no use as coordinates.
        if (!v || !std::isfinite(*v)) return false;
        *out = float(*v);
        at = end;
        return true;
    }
    bool pair(float* a, float* b) {
        return take('{') && number(a) && take(',') && number(b) && take('}');
    }
    bool done() {
        spaces();
        return at == s.size();
    }
};

}  // namespace

PlistValue PlistValue::string(std::string s) {
    PlistValue v;
    v.kind_ = Kind::String;
    v.s_ = std::move(s);
    return v;
}

// Fills both fields: asDouble and asBool read d_, while asInt and asString use the exact i_.
PlistValue PlistValue::integer(long long i) {
    PlistValue v;
    v.kind_ = Kind::Integer;
    v.i_ = i;
    v.d_ = double(i);
    return v;
}

PlistValue PlistValue::real(double d) {
    PlistValue v;
    v.kind_ = Kind::Real;
    v.d_ = d;
    return v;
}

PlistValue PlistValue::boolean(bool b) {
    PlistValue v;
    v.kind_ = Kind::Bool;
    v.b_ = b;
    return v;
}

// Copies of the value share this one map instead of duplicating the tree; the accessors hand it
// out only as const.
PlistValue PlistValue::dict(Dict d) {
    PlistValue v;
    v.kind_ = Kind::Dict;
    v.dict_ = std::make_shared<Dict>(std::move(d));
    return v;
}

PlistValue PlistValue::array(Array a) {
    PlistValue v;
    v.kind_ = Kind::Array;
    v.array_ = std::make_shared<Array>(std::move(a));
    return v;
}

std::string PlistValue::asString(const std::string& def) const {
    switch (kind_) {
        case Kind::String:
            return s_;
        case Kind::Integer:
            return std::to_string(i_);
        case Kind::Real: {
            char buf[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
            // This libc++ (emscripten's) has no to_chars for double: the
            // shortest %g that reads back as the same number.
            for (int digits = 1; digits <= 17; ++digits) {
                // Stops at the first precision that survives the round trip: 0.25 fails with one
                // digit and passes with two. Seventeen digits suffice for any finite double.
                std::snprintf(buf, sizeof buf, "%.*g", digits, d_);
                if (std::strtod(buf, nullptr) == d_) break;
            }
            return buf;
#else
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double, so 0.1 gives "0.1". That is at most 24 characters, within `buf`.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d_);
            return ec == std::errc() ? std::string(buf, end) : def;
#endif
        }
        case Kind::Bool:
            return b_ ? "true" : "false";
        default:
            return def;
    }
}

double PlistValue::asDouble(double def) const {
    switch (kind_) {
        case Kind::Integer:
        case Kind::Real:
            return d_;
        case Kind::Bool:
            return b_ ? 1 : 0;
        case Kind::String:
            return toDouble(s_).value_or(def);
        default:
            return def;
    }
}

int PlistValue::asInt(int def) const {
    switch (kind_) {
        case Kind::Integer:
            return i_ > INT_MAX ? INT_MAX : i_ < INT_MIN ? INT_MIN : int(i_);
        case Kind::Real:
            return clampToInt(d_, def);
        case Kind::Bool:
            return b_ ? 1 : 0;
        case Kind::String:
            // Whole numbers are clamped from their exact value; other text goes through double, so
            // "3.7" gives 3 and digits too long for long long still clamp.
            if (auto i = toInteger(s_))
                return *i > INT_MAX ? INT_MAX : *i < INT_MIN ? INT_MIN : int(*i);
            if (auto d = toDouble(s_)) return clampToInt(*d, def);
            return def;
        default:
            return def;
    }
}

bool PlistValue::asBool(bool def) const {
    switch (kind_) {
        case Kind::Bool:
            return b_;
        case Kind::Integer:
        case Kind::Real:
            return d_ != 0;
        case Kind::String: {
            std::string_view t = trim(s_);
            // Only these spellings count as words; "True" is then tried as a number, fails, and
            // gives `def`.
            if (t == "true" || t == "TRUE" || t == "yes" || t == "YES") return true;
            if (t == "false" || t == "FALSE" || t == "no" || t == "NO") return false;
            if (auto d = toDouble(t)) return *d != 0;
            return def;
        }
        default:
            return def;
    }
}

// A moved-from value keeps its kind but has given up its map, so the pointer is tested as well.
const PlistValue::Dict& PlistValue::asDict() const {
    return dict_ && isDict() ? *dict_ : kNoDict;
}

const PlistValue::Array& PlistValue::asArray() const {
    return array_ && isArray() ? *array_ : kNoArray;
}

const PlistValue& PlistValue::operator[](const std::string& key) const {
    if (!isDict()) return kNull;
    // find, unlike the map's own operator[], adds no entry for an absent key. The reference
    // returned lasts only as long as the dict does.
    auto it = dict_->find(key);
    return it == dict_->end() ? kNull : it->second;
}

bool PlistValue::has(const std::string& key) const {
    return isDict() && dict_->count(key) != 0;
}

namespace plist {

std::optional<PlistValue> parse(const std::string& xml, std::string* error) {
    auto failed = [&](std::string why) -> std::optional<PlistValue> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    pugi::xml_document doc;
    // pugixml expands only the predefined entities, so a hostile DOCTYPE cannot blow up.
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!r)
        return failed(std::string("XML error at byte ") + std::to_string(r.offset) + ": " +
                      r.description());
    pugi::xml_node root = doc.document_element();
    if (!root) return failed("no root element");
    // The <plist> wrapper is optional: a bare <dict> or <array> root is read as it is. Inside a
    // wrapper only the first element counts.
    if (!std::strcmp(root.name(), "plist")) {
        root = root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
        if (!root) return failed("empty plist");
    }
    Reader reader;
    auto v = reader.value(root, 0);
    if (!v) return failed(reader.error);
    return v;
}

std::optional<PlistValue> load(const std::string& file) {
    auto text = Files::shared().readText(file);
    if (!text) return std::nullopt;  // logged and counted by Files
    std::string error;
    auto v = parse(*text, &error);
    if (!v) {
        log("plist: \"%s\" is malformed: %s", file.c_str(), error.c_str());
        // Files has already read the text successfully, so a parse failure has to be reported as a
        // miss here.
        Files::shared().noteMiss(file);
    }
    return v;
}

std::optional<Vec2> parsePoint(const std::string& s) {
    Braces b{s};
    Vec2 p;
    if (!b.pair(&p.x, &p.y) || !b.done()) return std::nullopt;
    return p;
}

std::optional<Size> parseSize(const std::string& s) {
    Braces b{s};
    Size z;
    if (!b.pair(&z.width, &z.height) || !b.done()) return std::nullopt;
    return z;
}

// For "{{1,2},{3,4}}" the outer brace is taken, then the pair 1,2 as origin, the comma, the pair
// 3,4 as size and the closing brace. done() then refuses anything but spaces after it.
std::optional<Rect> parseRect(const std::string& s) {
    Braces b{s};
    Rect r;
    if (!b.take('{') || !b.pair(&r.origin.x, &r.origin.y) || !b.take(',') ||
        !b.pair(&r.size.width, &r.size.height) || !b.take('}') || !b.done())
        return std::nullopt;
    return r;
}

}  // namespace plist

}  // namespace eng
