// Property lists: every value kind, lenient reads, malformed input, and the
// brace strings atlases use for points, sizes and rectangles.
#include <climits>
#include <optional>

#include "engine/assets/Plist.h"
#include "tests/engine/assets/AssetFixture.h"

using eng::PlistValue;
namespace plist = eng::plist;

namespace {

using PlistTest = AssetFixture;

TEST_F(PlistTest, ParsesEveryValueKind) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>name</key><string>tiger &amp; fox</string>
    <key>empty</key><string></string>
    <key>cdata</key><string><![CDATA[a<b]]></string>
    <key>count</key><integer>-42</integer>
    <key>scale</key><real>0.25</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>when</key><date>2013-05-01T12:00:00Z</date>
    <key>blob</key><data>
        SGVs
        bG8=
    </data>
    <key>list</key>
    <array>
        <integer>1</integer>
        <dict><key>inner</key><string>deep</string></dict>
        <array/>
    </array>
    <!-- a comment between entries -->
    <key>nested</key><dict><key>x</key><real>1e3</real></dict>
</dict>
</plist>)";
    std::string error;
    auto root = plist::parse(xml, &error);
    ASSERT_TRUE(root) << error;
    const PlistValue& v = *root;
    ASSERT_TRUE(v.isDict());
    // One entry for each key at the top level; the XML comment between entries adds none.
    EXPECT_EQ(v.asDict().size(), 11u);
    EXPECT_EQ(v["name"].asString(), "tiger & fox");
    EXPECT_TRUE(v["empty"].isString());
    // A default replaces only what cannot be read. An empty string is a present value, so it comes
    // back as it is.
    EXPECT_EQ(v["empty"].asString("default"), "");
    EXPECT_EQ(v["cdata"].asString(), "a<b");
    EXPECT_TRUE(v["count"].isInteger());
    EXPECT_EQ(v["count"].asInt(), -42);
    EXPECT_TRUE(v["scale"].isNumber());
    EXPECT_FALSE(v["scale"].isInteger());
    EXPECT_DOUBLE_EQ(v["scale"].asDouble(), 0.25);
    EXPECT_TRUE(v["yes"].isBool());
    EXPECT_TRUE(v["yes"].asBool());
    // The default passed is the opposite of the stored value, so the result can only have come
    // from the file.
    EXPECT_FALSE(v["no"].asBool(true));
    EXPECT_EQ(v["when"].asString(), "2013-05-01T12:00:00Z");
    // Data stays as base64 text with its line breaks and indentation removed; it is not decoded.
    // Dates likewise stay as their text.
    EXPECT_EQ(v["blob"].asString(), "SGVsbG8=");
    const auto& list = v["list"].asArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1]["inner"].asString(), "deep");
    EXPECT_TRUE(list[2].isArray());
    EXPECT_TRUE(list[2].asArray().empty());
    EXPECT_DOUBLE_EQ(v["nested"]["x"].asDouble(), 1000);

    // Absent members and wrong kinds read as null / empty, never throw.
    EXPECT_FALSE(v.has("missing"));
    EXPECT_TRUE(v["missing"].isNull());
    // Indexing a null value gives null again, so a chain of lookups needs no check at each step.
    EXPECT_TRUE(v["missing"]["deeper"].isNull());
    EXPECT_TRUE(v["name"]["x"].isNull());
    EXPECT_TRUE(v["name"].asDict().empty());
    EXPECT_TRUE(v["name"].asArray().empty());
}

TEST_F(PlistTest, LenientReads) {
    struct Case {
        const char* name;
        PlistValue value;
        std::string asString;
        int asInt;
        double asDouble;
        bool asBool;
    };
    // Defaults used below: "?", -1, -1.5, true; a default in the table means "unreadable".
    const Case cases[] = {
        {"integer string", PlistValue::string("12"), "12", 12, 12, true},
        {"spaced real string", PlistValue::string(" 1.5 "), " 1.5 ", 1, 1.5, true},
        {"zero string", PlistValue::string("0"), "0", 0, 0, false},
        {"word", PlistValue::string("abc"), "abc", -1, -1.5, true},
        {"false string", PlistValue::string("false"), "false", -1, -1.5, false},
        {"YES string", PlistValue::string("YES"), "YES", -1, -1.5, true},
        {"integer", PlistValue::integer(7), "7", 7, 7, true},
        {"zero", PlistValue::integer(0), "0", 0, 0, false},
        {"huge integer", PlistValue::integer(1LL << 40), "1099511627776", INT_MAX, 1099511627776.0,
         true},
        {"real", PlistValue::real(-2.75), "-2.75", -2, -2.75, true},
        {"huge real", PlistValue::real(-1e12), "-1e+12", INT_MIN, -1e12, true},
        {"true", PlistValue::boolean(true), "true", 1, 1, true},
        {"false", PlistValue::boolean(false), "false", 0, 0, false},
        {"null", PlistValue(), "?", -1, -1.5, true},
        {"dict", PlistValue::dict({}), "?", -1, -1.5, true},
    };
    // Each value is read as all four kinds, whatever it holds. Strings are converted when the text
    // is a number, so " 1.5 " reads as 1.5, but asString returns it with its spaces. Null and dict
    // have no scalar reading and give the default each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asString("?"), c.asString);
        // Reals are cut toward zero, so -2.75 gives -2. Values outside the int range are clamped:
        // 1LL << 40 gives INT_MAX and -1e12 gives INT_MIN.
        EXPECT_EQ(c.value.asInt(-1), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(-1.5), c.asDouble);
        // "abc" is true only because the default is; "false" and "0" are recognised and override
        // it.
        EXPECT_EQ(c.value.asBool(true), c.asBool);
    }
}

TEST_F(PlistTest, MalformedInputIsRefused) {
    // The thousand arrays are opened and closed in balance, so depth is the only ground for
    // refusing this input.
    std::string deep = "<plist>";
    for (int i = 0; i < 1000; ++i) deep += "<array>";
    for (int i = 0; i < 1000; ++i) deep += "</array>";
    deep += "</plist>";
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not XML", "frames: {}"},
        {"unclosed", "<plist><dict><key>a</key><string>b</string>"},
        {"mismatched", "<plist><dict></array></plist>"},
        {"empty plist", "<plist version=\"1.0\"></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"two keys", "<plist><dict><key>a</key><key>b</key><true/></dict></plist>"},
        {"value without key", "<plist><dict><string>x</string></dict></plist>"},
        {"unknown element", "<plist><dict><key>a</key><float>1</float></dict></plist>"},
        {"bad integer", "<plist><integer>12abc</integer></plist>"},
        {"bad real", "<plist><real>one</real></plist>"},
        {"empty real", "<plist><real/></plist>"},
        {"too deep", deep},
    };
    for (const auto& [name, xml] : cases) {
        SCOPED_TRACE(name);
        // Declared inside the loop, so the message must come from this case and not from an
        // earlier one.
        std::string error;
        EXPECT_FALSE(plist::parse(xml, &error));
        EXPECT_FALSE(error.empty());
    }
    // Numbers in slightly odd spellings still read.
    auto odd =
        plist::parse("<plist><array><integer> 3.0 </integer><real>+2</real></array></plist>");
    ASSERT_TRUE(odd);
    // An integer element may hold 3.0 with spaces around it, whereas trailing letters, as in 12abc
    // above, are refused.
    EXPECT_EQ((*odd).asArray()[0].asInt(), 3);
    EXPECT_DOUBLE_EQ((*odd).asArray()[1].asDouble(), 2);
}

TEST_F(PlistTest, LoadLogsAndCountsBrokenOrMissingFiles) {
    put("ok.plist", "<plist><dict><key>a</key><integer>1</integer></dict></plist>");
    put("broken.plist", "<plist><dict><key>a</key>");
    auto ok = plist::load("ok.plist");
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["a"].asInt(), 1);
    // Checked before the failing loads, since the miss list keeps growing through the test.
    EXPECT_EQ(misses(), 0);

    EXPECT_FALSE(plist::load("broken.plist"));
    EXPECT_TRUE(logged("\"broken.plist\" is malformed"));
    EXPECT_FALSE(plist::load("absent.plist"));
    // A malformed file counts as a miss just as an absent one does. Names are listed in the order
    // of the calls, and ok.plist does not appear.
    EXPECT_EQ(eng::Files::shared().misses(),
              (std::vector<std::string>{"broken.plist", "absent.plist"}));
}

TEST_F(PlistTest, BraceStrings) {
    using P = std::optional<eng::Vec2>;
    // nullopt marks text that must be refused. Spaces and tabs are allowed around braces and
    // numbers, and exponents are read, so 2e1 is 20. The comma, both braces and exactly two finite
    // numbers are required, with nothing after the closing brace.
    const std::pair<const char*, P> points[] = {
        {"{1,2}", eng::Vec2(1, 2)}, {" { -1.5 ,\t2e1 } ", eng::Vec2(-1.5f, 20)},
        {"{0,0}", eng::Vec2(0, 0)}, {"{1,2", std::nullopt},
        {"1,2", std::nullopt},      {"{1 2}", std::nullopt},
        {"{1,2,3}", std::nullopt},  {"{a,b}", std::nullopt},
        {"{1,2}x", std::nullopt},   {"{,}", std::nullopt},
        {"{}", std::nullopt},       {"{nan,1}", std::nullopt},
        {"{{1,2}}", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& [text, want] : points) {
        SCOPED_TRACE(text);
        // Exact comparison works because the expected values, such as -1.5 and 20, have exact
        // float forms.
        EXPECT_EQ(plist::parsePoint(text), want);
    }
    // Sizes follow the same pattern as points: spaces are accepted, and a lone number is refused.
    EXPECT_EQ(plist::parseSize("{ 30 , 40 }"), eng::Size(30, 40));
    EXPECT_EQ(plist::parseSize("{30}"), std::nullopt);

    using R = std::optional<eng::Rect>;
    // The first pair is the origin and the second the size, in the order of the Rect constructor's
    // arguments. The nesting is required: four numbers in one pair of braces are refused, and so
    // are a missing comma between the pairs, a third pair or an unbalanced brace.
    const std::pair<const char*, R> rects[] = {
        {"{{0,0},{10,20}}", eng::Rect(0, 0, 10, 20)},
        {"{ {1, 2} , { 3.5 , 4 } }", eng::Rect(1, 2, 3.5f, 4)},
        {"{{1,2},{3}}", std::nullopt},
        {"{{1,2},{3,4}}}", std::nullopt},
        {"{{1,2},{3,4}", std::nullopt},
        {"{1,2,3,4}", std::nullopt},
        {"{{1,2}{3,4}}", std::nullopt},
        {"{{1,2},{3,4},{5,6}}", std::nullopt},
    };
    for (const auto& [text, want] : rects) {
        SCOPED_TRACE(text);
        EXPECT_EQ(plist::parseRect(text), want);
    }
}

}  // namespace
