/*
 * Checks the strict JSON reader's options for repeated keys, byte order marks and partial results,
 * along with the source map that ties values back to the text. Places in the document are named by
 * JSON Pointer or by node number, and positions come back as line and column words or as byte
 * offsets.
 */
#include "engine/util/json_strict.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(JsonStrict, RepeatedKeysFailUnlessTheLaterWins) {
  EXPECT_EQ(read_json_strict(R"({"a":1,"a":2})").error, "duplicate key 'a'");
  JsonReadOptions options;
  options.later_key_wins = true;
  JsonReadResult r = read_json_strict(R"({"a":1,"m":{"x/y":1,"x/y":2},"l":[{"k":0,"k":1}],"a":3})", options);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.value["a"], 3);
  EXPECT_EQ(r.value["m"]["x/y"], 2);
  // The first argument points to the object that holds the key, with "" for the root; the key
  // itself is given unescaped, as `x/y` shows.
  EXPECT_TRUE(r.source->repeats("", "a"));
  EXPECT_TRUE(r.source->repeats("/m", "x/y"));
  EXPECT_TRUE(r.source->repeats("/l/0", "k"));
  EXPECT_FALSE(r.source->repeats("", "m"));
}

TEST(JsonStrict, SourceMapNamesWhereAValueEnded) {
  JsonReadOptions options;
  options.map_source = true;
  const std::string text = "{\n  \"pads\": [\n    {\"note\": 36.0}\n  ]\n}";
  JsonReadResult r = read_json_strict(text, options);
  ASSERT_TRUE(r.ok());
  // Compares just the first 11 characters, which fixes the line and leaves the column open.
  EXPECT_EQ(r.source->position("/pads/0/note").substr(0, 11), " at line 3 ");
  EXPECT_EQ(r.source->position("/pads"), " at line 4 column 3");
}

TEST(JsonStrict, SourceMapFollowsEscapedKeysAndTheLaterOfRepeatedOnes) {
  JsonReadOptions options;
  options.map_source = true;
  options.later_key_wins = true;
  const std::string text = "{\"a/b\": [0,\n {\"~\": 1}],\n\"k\": 1,\n\"k\": [2]}";
  JsonReadResult r = read_json_strict(text, options);
  ASSERT_TRUE(r.ok()) << r.error;
  // In a pointer `/` within a key is written `~1` and `~` is written `~0`.
  EXPECT_EQ(r.source->position("/a~1b/1/~0"), " at line 2 column 9");
  EXPECT_EQ(r.source->position("/k"), " at line 4 column 8");
  // A number's end shows only at the character after it, so the 2 in column 7 reports column 8,
  // the same place as the bracket that closes its list.
  EXPECT_EQ(r.source->position("/k/0"), " at line 4 column 8");
  EXPECT_EQ(r.source->position("/nowhere"), " at line 4 column 9");  // unknown: the whole text
  EXPECT_TRUE(r.source->repeats("", "k"));
  EXPECT_FALSE(r.source->repeats("/a~1b/1", "~"));
}

TEST(JsonStrict, SourceMapListsValuesInTextOrderAndKeepsWhatARepeatReplaced) {
  JsonReadOptions options;
  options.map_source = true;
  options.later_key_wins = true;
  // Keeps the value and the map from a read that fails, as this one does at the unclosed list.
  options.keep_partial = true;
  const std::string text = R"({"z": [1, {"y": 2}], "a": "x", "z": 3, "b": [)";
  JsonReadResult r = read_json_strict(text, options);
  ASSERT_FALSE(r.ok());
  const JsonSourceMap& map = *r.source;
  std::string keys;
  // Node 0 is the root. A repeated key has one child for each time it was written, so `z` appears
  // twice.
  for (std::uint32_t id : map.children(0)) keys += std::string(map.key(id)) + ",";
  EXPECT_EQ(keys, "z,a,z,b,");  // as written, not sorted, the last one read before the fault
  const std::uint32_t first_z = map.children(0)[0];
  EXPECT_EQ(map.open(first_z), 7u);  // just past its bracket
  EXPECT_EQ(map.children(first_z).size(), 2u);
  EXPECT_EQ(map.repeat_at(0, "z"), 34u);  // just past the second "z"
  EXPECT_FALSE(map.repeat_at(0, "a"));
  ASSERT_NE(map.replaced(0, "z"), nullptr);
  ASSERT_EQ(map.replaced(0, "z")->size(), 1u);
  EXPECT_EQ(map.replaced(0, "z")->front(), Json::parse(R"([1, {"y": 2}])"));  // the earlier value, kept
  EXPECT_EQ(r.value["z"], 3);
  // An end of 0 marks a value that was never closed; its open offset is still set, here to the
  // text's length because the bracket is the last character.
  EXPECT_EQ(map.end(map.children(0)[3]), 0u);  // the text stopped inside it
  EXPECT_EQ(map.open(map.children(0)[3]), text.size());
}

TEST(JsonStrict, ByteOrderMarkSkippedUnlessRefused) {
  EXPECT_TRUE(read_json_strict("\xEF\xBB\xBF{}").ok());
  JsonReadOptions options;
  options.skip_byte_order_mark = false;
  EXPECT_FALSE(read_json_strict("\xEF\xBB\xBF{}", options).ok());
}

}  // namespace
}  // namespace hm
