#include "rg/json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "rg/json_read.hpp"

namespace {

TEST(RgJson, SpacedFormKeepsOrderAndSeparators) {
    rg::Json j;
    j["z"] = 1;
    j["a"] = rg::Json::array({1, "két", nullptr, true, 0.05});
    j["m"] = rg::Json::object();
    j["e"] = rg::Json::array();
    j["n"] = {{"x", "y"}};
    EXPECT_EQ(rg::dump_spaced(j),
              R"({"z": 1, "a": [1, "két", null, true, 0.05], "m": {}, "e": [], "n": {"x": "y"}})");
    EXPECT_EQ(rg::dump_compact(j),
              R"({"z":1,"a":[1,"két",null,true,0.05],"m":{},"e":[],"n":{"x":"y"}})");
}

TEST(RgJson, InvalidUtf8IsReplacedNotThrown) {
    rg::Json j = std::string("a\xff");
    EXPECT_NO_THROW(rg::dump_spaced(j));
    EXPECT_NO_THROW(rg::dump_compact(j));
}

TEST(RgJson, ObjectOrEmpty) {
    EXPECT_EQ(rg::object_or_empty(nullptr), rg::Json::object());
    EXPECT_EQ(rg::object_or_empty(rg::Json{{"a", 1}}), (rg::Json{{"a", 1}}));
}

}  // namespace

namespace {

std::string wide_object(std::size_t members) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i)
        text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

// The reader builds what the library's own parser builds: members in the order they first
// appear, a repeated name keeping its place and its last value, at any width.
TEST(RgJsonRead, BuildsWhatTheLibraryBuilds) {
    std::string dup = wide_object(40);
    dup.back() = ',';
    dup += R"("3":"again","z":{"b":1,"a":[1,{"c":null}],"b":2},"0":[true,false,-1.5e3]})";
    for (const std::string& text :
         {std::string(R"({"b":1,"a":2,"b":3})"), dup, std::string(R"([1,"x",{"k":{}},[]])"),
          std::string("\"t\""), std::string("12")}) {
        auto got = rg::read_json(text);
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(rg::dump_compact(*got), rg::dump_compact(rg::Json::parse(text))) << text;
    }
    EXPECT_FALSE(rg::read_json(R"({"a":)"));
    EXPECT_FALSE(rg::read_json("1e400"));
}

// An object as wide as a stored record may be (written before bodies were bounded) is read in
// one pass: the member placement does not walk the object.
TEST(RgJsonRead, WideObjectsKeepOrder) {
    const std::size_t n = 200'000;
    auto got = rg::read_json(wide_object(n));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), n);
    std::size_t i = 0;
    for (auto it = got->begin(); it != got->end(); ++it, ++i) {
        ASSERT_EQ(it.key(), std::to_string(i));
        ASSERT_EQ(it.value(), i);
    }
}

TEST(RgJsonRead, BoundsAreFoundBeforeAnythingIsBuilt) {
    const rg::JsonBounds bounds{.max_depth = 4, .max_members = 3, .max_tokens = 20};
    struct Case {
        std::string text;
        rg::JsonBound bound;
        std::size_t offset;
    };
    const std::vector<Case> cases{
        {"[[[[1]]]]", rg::JsonBound::none, 0},
        {"[[[[[1]]]]]", rg::JsonBound::depth, 4},
        {R"({"a":1,"b":2,"c":3})", rg::JsonBound::none, 0},
        {R"({"a":1,"b":2,"c":3,"d":4})", rg::JsonBound::members, 22},
        // Members are counted per object: three here and three in the inner one.
        {R"({"a":{"x":1,"y":":","z":3},"b":2,"c":3})", rg::JsonBound::none, 0},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]", rg::JsonBound::none, 0},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]", rg::JsonBound::tokens, 49},
        {R"(["\"[[[[[",{"k":"::::"}])", rg::JsonBound::none, 0},
    };
    for (const auto& c : cases) {
        rg::BoundedReadError error;
        auto got = rg::read_bounded(c.text, bounds, error);
        EXPECT_EQ(error.bound, c.bound) << c.text;
        if (c.bound == rg::JsonBound::none) {
            EXPECT_TRUE(got) << c.text << ": " << error.reason;
        } else {
            EXPECT_FALSE(got) << c.text;
            EXPECT_EQ(error.offset, c.offset) << c.text;
        }
    }
}

// A reading whose client has gone stops at the next question, long before the end.
TEST(RgJsonRead, AnAbandonedReadingStops) {
    const std::string text = wide_object(50'000);
    const rg::JsonBounds bounds{.max_depth = 4, .max_members = 100'000, .max_tokens = 1'000'000};
    int asked = 0;
    rg::BoundedReadError error;
    auto got = rg::read_bounded(text, bounds, error, [&] { return ++asked == 2; });
    EXPECT_FALSE(got);
    EXPECT_EQ(error.bound, rg::JsonBound::abandoned);
    EXPECT_EQ(asked, 2);
    asked = 0;
    got = rg::read_bounded(text, bounds, error, [&] { return ++asked < 0; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 50'000u);
    EXPECT_GT(asked, 2);
}

}  // namespace
