#include "rg/json.hpp"

#include <gtest/gtest.h>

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
