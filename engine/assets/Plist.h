#pragma once
// Property lists (XML form), as used by atlases and particle files.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {

class PlistValue {
  public:
    using Dict = std::map<std::string, PlistValue>;
    using Array = std::vector<PlistValue>;

    PlistValue() = default;
    static PlistValue string(std::string s);
    static PlistValue integer(long long v);
    static PlistValue real(double v);
    static PlistValue boolean(bool b);
    static PlistValue dict(Dict d);
    static PlistValue array(Array a);

    bool isNull() const { return kind_ == Kind::Null; }
    bool isDict() const { return kind_ == Kind::Dict; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isString() const { return kind_ == Kind::String; }
    bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Real; }
    bool isInteger() const { return kind_ == Kind::Integer; }
    bool isBool() const { return kind_ == Kind::Bool; }

    // Lenient reads: numbers from strings ("12", " 1.5 ") and back, booleans from
    // numbers and from "true"/"false"/"yes"/"no"; `def` when absent or unreadable.
    // asInt truncates reals and clamps to the int range.
    std::string asString(const std::string& def = "") const;
    double asDouble(double def = 0) const;
    int asInt(int def = 0) const;
    bool asBool(bool def = false) const;
    const Dict& asDict() const;    // empty unless a dict
    const Array& asArray() const;  // empty unless an array

    // Member of a dict (a null value when absent or not a dict).
    const PlistValue& operator[](const std::string& key) const;
    bool has(const std::string& key) const;

  private:
    enum class Kind { Null, String, Integer, Real, Bool, Dict, Array };
    Kind kind_ = Kind::Null;
    std::string s_;
    double d_ = 0;
    long long i_ = 0;
    bool b_ = false;
    std::shared_ptr<Dict> dict_;
    std::shared_ptr<Array> array_;
};

namespace plist {
// The root value; nullopt with `error` filled on malformed input. <date> and
// <data> are kept as strings (data without its whitespace).
std::optional<PlistValue> parse(const std::string& xml, std::string* error = nullptr);
// Through Files; nullopt when missing or malformed (logged, counted as a miss).
std::optional<PlistValue> load(const std::string& file);
// "{x,y}" and "{{x,y},{w,h}}" as used in atlases; spaces allowed anywhere
// between the parts; nullopt unless the whole string is well formed.
std::optional<Vec2> parsePoint(const std::string& s);
std::optional<Size> parseSize(const std::string& s);
std::optional<Rect> parseRect(const std::string& s);
}  // namespace plist

}  // namespace eng
