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
  EXPECT_EQ(r.source->position("/pads/0/note").substr(0, 11), " at line 3 ");
  EXPECT_EQ(r.source->position("/pads"), " at line 4 column 3");
}

TEST(JsonStrict, ByteOrderMarkSkippedUnlessRefused) {
  EXPECT_TRUE(read_json_strict("\xEF\xBB\xBF{}").ok());
  JsonReadOptions options;
  options.skip_byte_order_mark = false;
  EXPECT_FALSE(read_json_strict("\xEF\xBB\xBF{}", options).ok());
}

}  // namespace
}  // namespace hm
