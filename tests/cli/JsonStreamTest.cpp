// The streamed JSON of `info --json` is laid out exactly as a tree dumped with dump(2), and every
// number or text in it reads back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "InfoJson.h"
#include "JsonStream.h"

namespace bv::cli {
namespace {

// The stream must match dump(2) byte for byte across empty containers, an int16 array at its
// minimum, a key with a quote and a newline, a double, a float, int64's minimum inside nested
// arrays and a non-ASCII string.
TEST(JsonStream, LaysOutAsATreeDump) {
    std::ostringstream out;
    JsonStream j(out);
    j.BeginObject();
    j.Key("empty object");
    j.BeginObject();
    j.EndObject();
    j.Key("empty array");
    j.BeginArray();
    j.EndArray();
    j.Key("ints");
    j.IntArray(std::vector<int16_t>{-32768, 0, 7});
    j.Key("nested");
    j.BeginArray();
    j.BeginObject();
    j.Key("x \"quoted\"\n");
    j.Double(0.1);
    j.Key("f");
    j.Float(0.3f);
    j.EndObject();
    j.BeginArray();
    j.Int(std::numeric_limits<int64_t>::min());
    j.EndArray();
    j.EndArray();
    j.Key("text");
    j.String("K\u00fcrbis");
    j.EndObject();

    const Json tree = {{"empty object", Json::object()},
                       {"empty array", Json::array()},
                       {"ints", {-32768, 0, 7}},
                       {"nested", {{{"x \"quoted\"\n", 0.1}, {"f", Float32(0.3f)}}, {std::numeric_limits<int64_t>::min()}}},
                       {"text", "K\u00fcrbis"}};
    EXPECT_EQ(out.str(), tree.dump(2));
}

TEST(JsonStream, NonFiniteNumbersAreStrings) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::ostringstream out;
    // The output is compared only after parsing, so its layout does not matter in this test.
    JsonStream j(out, -1);
    j.BeginArray();
    j.Double(nan);
    j.Double(inf);
    j.Double(-inf);
    j.Float(static_cast<float>(nan));
    j.Float(static_cast<float>(-inf));
    // 1e308 is finite and must stay a number next to the strings.
    j.Double(1e308);
    j.EndArray();
    const Json back = Json::parse(out.str());
    // NaN and the infinities become strings, the same for a float as for a double.
    EXPECT_EQ(back, Json::parse(R"(["NaN","Infinity","-Infinity","NaN","-Infinity",1e308])"));
}

TEST(InfoJson, ATextThatIsNotUtf8StillGivesJson) {
    DocumentContent c;
    // Bytes 0xE9 and 0xFF are not valid UTF-8 here; the test asks only that the output parses and
    // that the comment is still a string.
    c.param.comment = std::string("caf\xe9 \xff", 6);  // not UTF-8
    c.raw.flashes.resize(2);
    // One flash keeps its default values and one has a NaN reaction time, which must come back as
    // the string "NaN" at index 1.
    c.raw.flashes[1].drt = std::nan("");
    std::ostringstream out;
    WriteInfoJson(out, c);
    const Json back = Json::parse(out.str());
    EXPECT_EQ(back["raw"]["flashes"][1]["drt"], "NaN");
    EXPECT_EQ(back["raw"]["flashes"].size(), 2u);
    EXPECT_TRUE(back["param"]["comment"].is_string());
}

}  // namespace
}  // namespace bv::cli
