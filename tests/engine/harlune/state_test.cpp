/*
 * Checks the JSON text that holds the set, tonic and custom chords: what reads, what is refused,
 * what the fallback gives and how a state is written back. The strict reader returns a state or an
 * error message, while parse_or_default always ends in a usable state with a set. The last test
 * feeds extreme but readable texts to the harlune device and checks its playing.
 */
#include "engine/harlune/state.h"

#include <gtest/gtest.h>

#include "engine/catalog/catalog.h"
#include "support/play_check.h"

namespace hm {
namespace {

HarluneState parsed(std::string_view text) {
  auto p = HarluneState::from_json(text);
  EXPECT_EQ(p.index(), 0u) << text << (p.index() == 1 ? ": " + std::get<1>(p) : "");
  return p.index() == 0 ? std::get<0>(p) : HarluneState{};
}

TEST(HarluneStateText, ReadsObjectsAndArrays) {
  EXPECT_EQ(parsed("{}"), HarluneState{});
  EXPECT_EQ(HarluneState::parse_or_default("{}").set, "deep-house");
  // An unknown key is skipped together with its nested value.
  const HarluneState extra = parsed(R"({"set":"Pop","other":[1,{"a":2}]})");
  EXPECT_EQ(extra.set, "Pop");
  EXPECT_EQ(parsed("{\"set\":\"Pop\"} \n").set, "Pop");
  // The array form goes by position: set, tonic, custom. A shorter array, such as the one holding
  // just "x", leaves the rest unset.
  const HarluneState array = parsed(R"(["Jazz", null, ["Dm7"]])");
  EXPECT_EQ(array.set, "Jazz");
  EXPECT_FALSE(array.tonic);
  EXPECT_EQ(array.custom, (std::vector<std::optional<std::string>>{"Dm7"}));
  const HarluneState custom = parsed(R"({"custom":[null,"IV"],"tonic":"Bb"})");
  EXPECT_EQ(custom.custom, (std::vector<std::optional<std::string>>{std::nullopt, "IV"}));
  EXPECT_EQ(custom.tonic, "Bb");
  EXPECT_FALSE(parsed(R"({"set":null})").set);
  EXPECT_EQ(parsed(R"(["x"])").set, "x");
}

TEST(HarluneStateText, RefusesBrokenTexts) {
  // Refused here are a repeated key, text after the end, a null custom list (a null set is fine),
  // wrong value types, a fourth array element, and a text that is no object or array.
  for (std::string_view bad : {R"({"set":"a","set":"b"})", R"({"set":"a"} x)", R"({"custom":null})", R"({"set":1})",
                               R"({"custom":[1]})", R"(["a",null,[],4])", "7", "", "nope"}) {
    EXPECT_EQ(HarluneState::from_json(bad).index(), 1u) << bad;
    const HarluneState d = HarluneState::parse_or_default(bad);
    EXPECT_EQ(d.set, "deep-house") << bad;
    EXPECT_FALSE(d.tonic) << bad;  // unlike the default text, which has the tonic A
  }
  EXPECT_EQ(HarluneState::parse_or_default(std::nullopt), (HarluneState{"deep-house", std::nullopt, {}}));
  // A readable text keeps its own tonic and custom list; just the missing set is filled in.
  const HarluneState kept = HarluneState::parse_or_default(R"({"tonic":"Eb","custom":["I"]})");
  EXPECT_EQ(kept.set, "deep-house");
  EXPECT_EQ(kept.tonic, "Eb");
  EXPECT_EQ(kept.custom.size(), 1u);
}

TEST(HarluneStateText, WritesCompactInKeyOrder) {
  EXPECT_EQ(HarluneState::default_json(), R"({"set":"deep-house","tonic":"A"})");
  // An unset set is written as null, whereas an unset tonic and an empty custom list are left out.
  EXPECT_EQ(HarluneState::to_json(HarluneState{}), R"({"set":null})");
  HarluneState s{"R&B \"x\"", "Bb", {std::nullopt, "IV"}};
  EXPECT_EQ(HarluneState::to_json(s), R"({"set":"R&B \"x\"","tonic":"Bb","custom":[null,"IV"]})");
  EXPECT_EQ(parsed(HarluneState::to_json(s)), s);
}

// Texts at the edge of what reads (every slot a long stacked chord over a far bass, a tonic and
// set the tool does not know) map notes without fault.
TEST(HarluneStateText, ExtremeTextsPlayWithoutFault) {
  std::string custom;
  for (int i = 0; i < 12; ++i) custom += std::string(i ? "," : "") + "\"bbbbbVII13#11b9#9add9/####C\"";
  // The second text is wrapped in std::string because a braced list in a range-for needs elements
  // of one type.
  for (const std::string& text : {R"({"set":"neo-soul","tonic":"B#","custom":[)" + custom + "]}",
                                  std::string(R"({"set":"no such set","tonic":"Q","custom":[null]})")}) {
    const testing::PlayReport played =
        testing::play_and_check("harlune", default_param_map(device_info("harlune")->params), text);
    EXPECT_TRUE(played.sound()) << played.text() << "\n" << text;
  }
}

}  // namespace
}  // namespace hm
