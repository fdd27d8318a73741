/*
 * Checks the stacks text parsers on literal input: JSON lines, trimmed lines, image references,
 * container names and database URLs. The tests share no state and start no process, so they can
 * run in any order. Much of the weight lies on malformed input, which has to yield an empty
 * result, false or nullopt instead of an exception.
 */
#include <gtest/gtest.h>

#include "orv/stacks/commands.hpp"

namespace orv::stacks {
namespace {

TEST(ParseJsonLines, KeepsValuesInOrderAndDropsWhatDoesNotParse) {
    // Of the six lines, two are blank and one is prose, which leaves three values. The last one,
    // 7, has no line end and still counts.
    const auto values =
        parse_json_lines("{\"a\":1}\r\n\r\nplain words here\n  {\"b\":2}  \n \r\n7");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], Json({{"a", 1}}));
    EXPECT_EQ(values[1], Json({{"b", 2}}));
    EXPECT_EQ(values[2], Json(7));
    EXPECT_TRUE(parse_json_lines("").empty());
    // A line has to be one JSON value as a whole; a valid beginning does not save it.
    EXPECT_TRUE(parse_json_lines("{\"a\":1} trailing\n").empty());
}

TEST(TrimmedLines, CutsTrimsAndSkipsBlankLines) {
    // The carriage return before "last" is not part of a line end here, so it is trimmed as
    // leading white space.
    EXPECT_EQ(trimmed_lines("one\r\n\r\n  two \n\t\n\rlast"),
              (std::vector<std::string>{"one", "two", "last"}));
    EXPECT_EQ(trimmed_lines("a\na\n"), (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(trimmed_lines("\r\n").empty());
}

TEST(SplitImageRef, SeparatesNameAndTag) {
    struct Case {
        std::string ref, name, tag;
    };
    // A colon followed by a slash belongs to a registry port, so registry.example:5000/team/api
    // gets the default tag. A digest is cut off first: api:1.2@sha256:abcd leaves api:1.2. A bare
    // colon, as in "api:", gives an empty tag, not "latest".
    const std::vector<Case> cases{
        {"postgres:16", "postgres", "16"},
        {"registry.example:5000/team/api", "registry.example:5000/team/api", "latest"},
        {"registry.example:5000/team/api:develop", "registry.example:5000/team/api", "develop"},
        {"api:", "api", ""},
        {"api:1.2@sha256:abcd", "api", "1.2"},
        {"api@sha256:ab:cd", "api", "latest"},
        {"", "", "latest"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_image_ref(c.ref), std::make_pair(c.name, c.tag)) << c.ref;
    }
}

TEST(ProductContainer, NameMustBeginWithTheProductWord) {
    EXPECT_TRUE(is_product_container({{"Names", "orvanta-db_orvanta-db.1.x"}}));
    // Leading slashes and letter case do not matter, but the word must still come first.
    EXPECT_TRUE(is_product_container({{"Names", "//ORVANTA_tools"}}));
    EXPECT_FALSE(is_product_container({{"Names", "my-orvanta-db"}}));
    EXPECT_FALSE(is_product_container({{"Names", 5}}));
    EXPECT_FALSE(is_product_container({{"ID", "x"}}));
    EXPECT_FALSE(is_product_container(Json::array()));
}

TEST(CloudDbUrl, FirstNonEmptyCandidateWins) {
    EXPECT_EQ(find_cloud_db_url("a: 1\n      CLOUD_DB_URL: \"postgres://u:p@db.example:6543/x\"\n"),
              "postgres://u:p@db.example:6543/x");
    // The first value is empty once its quotes are gone, so the search goes on to the next line.
    EXPECT_EQ(find_cloud_db_url("CLOUD_DB_URL: ''\r\nCLOUD_DB_URL: 'postgresql://u@h'"),
              "postgresql://u@h");
    // The key is case-sensitive and may be preceded by indentation, but not by a list dash.
    EXPECT_EQ(find_cloud_db_url("cloud_db_url: postgres://u@h\n"), std::nullopt);
    EXPECT_EQ(find_cloud_db_url("- CLOUD_DB_URL: postgres://u@h\n"), std::nullopt);
    // Quotes are stripped double first, then single, with no trimming between.
    EXPECT_EQ(find_cloud_db_url("CLOUD_DB_URL: \"'x'\""), "x");
    // The outer quotes are single, so the double pass removes nothing and the inner pair survives.
    EXPECT_EQ(find_cloud_db_url("CLOUD_DB_URL: '\"x\"'"), "\"x\"");
}

TEST(PostgresUrl, TakesHostAndPortOnly) {
    using A = std::optional<DbAddress>;
    EXPECT_EQ(parse_postgres_url("postgres://u:p@db.example:6543/orvanta?ssl=1"),
              A(DbAddress{"db.example", 6543}));
    // Without a port the answer falls back to 5432.
    EXPECT_EQ(parse_postgres_url("postgresql://u@db.example/orvanta"),
              A(DbAddress{"db.example", 5432}));
    EXPECT_EQ(parse_postgres_url("postgres://u@[::1]:+7"), A(DbAddress{"[::1]", 7}));
    EXPECT_EQ(parse_postgres_url("postgres://u@:5"), A(DbAddress{"", 5}));
    // The user part with its @ is required, even when host and port are readable.
    EXPECT_EQ(parse_postgres_url("postgres://db.example:5432/x"), std::nullopt);
    EXPECT_EQ(parse_postgres_url("postgres://u@h:port/x"), std::nullopt);
    // 70000 is above 65535, the largest port.
    EXPECT_EQ(parse_postgres_url("postgres://u@h:70000"), std::nullopt);
    EXPECT_EQ(parse_postgres_url("postgres://u@h:-1"), std::nullopt);
    // A colon with nothing after it is refused; the default applies only when the colon is absent
    // too.
    EXPECT_EQ(parse_postgres_url("postgres://u@h:"), std::nullopt);
    EXPECT_EQ(parse_postgres_url("mysql://u@h:1"), std::nullopt);
    EXPECT_EQ(parse_postgres_url("Postgres://u@h:1"), std::nullopt);
}

}  // namespace
}  // namespace orv::stacks
