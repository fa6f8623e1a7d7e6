#include "engine/dsp/snib/snib_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace hm {
namespace {

constexpr std::string_view kDefaultDoc = R"({"source":null,"from":"","how":"","slices":[]})";

TEST(SnibState, UnreadableTextsReadAsTheDefaultState) {
  const std::optional<std::string_view> texts[] = {
      std::nullopt,
      "",
      "null",
      "{}",
      "  {}  ",
      R"({"source":"/a.wav","slices":[{"s":0.5}]})",                    // a slice without "e"
      R"({"source":"/a.wav","source":"/b.wav"})",                       // a repeated key
      R"({"slices":[{"s":0,"e":1,"s":2}]})",                            // repeated in a slice
      R"({"source":"/a.wav"} x)",                                       // trailing text
      R"({"from":3})",                                                  // wrong types
      R"({"slices":[{"s":0,"e":1,"rev":1}]})",
      R"({"slices":[{"s":0,"e":1,"gain_db":"3"}]})",
      R"({"slices":[[0]]})",                                            // array slice too short
      R"({"slices":[[0,1,null,0,0,false,"a","extra"]]})",               // and too long
      R"({"slices":{}})",
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t ? std::string(*t) : "(absent)");
    EXPECT_EQ(parse_snib_state(t), SnibState{});
  }
  EXPECT_EQ(write_snib_state(parse_snib_state("{}")), kDefaultDoc);
}

TEST(SnibState, WritesTheExactFormAndReadsItBack) {
  SnibState st;
  st.source = "/music/Take \"1\".wav";
  st.from = "Take 1";
  st.how = "notes";
  st.slices.push_back({0.25, 0.5, 62.3f, -3.0f, 0.0f, false, ""});
  st.slices.push_back({1.0, 2.0, std::nullopt, 0.0f, 2.0f, true, "hey"});
  st.slices.push_back({0.1, 1e-7, std::nullopt, 0.0f, 0.0f, false, ""});
  const std::string text = write_snib_state(st);
  EXPECT_EQ(text,
            R"({"source":"/music/Take \"1\".wav","from":"Take 1","how":"notes","slices":[)"
            R"({"s":0.25,"e":0.5,"pitch":62.3,"gain_db":-3.0},)"
            R"({"s":1.0,"e":2.0,"tune":2.0,"rev":true,"name":"hey"},)"
            R"({"s":0.1,"e":1e-7}]})");
  EXPECT_EQ(parse_snib_state(text), st);
}

TEST(SnibState, ReadsLooseFormsAndDropsUnknownKeys) {
  // Only s and e, a null pitch, zero gain and false rev: written back with just s and e.
  const SnibState a = parse_snib_state(
      R"({"version":2,"slices":[{"s":0,"e":1,"pitch":null,"gain_db":0.0,"rev":false,"x":[1]}]})");
  ASSERT_EQ(a.slices.size(), 1u);
  EXPECT_FALSE(a.slices[0].pitch);
  EXPECT_EQ(write_snib_state(a), R"({"source":null,"from":"","how":"","slices":[{"s":0.0,"e":1.0}]})");

  // The document and its slices as arrays, trailing values defaulted.
  const SnibState b = parse_snib_state(R"(["/r.wav","Take","grid",[[0.5,1],[1,2,60,-6,1,true,"n"]]])");
  ASSERT_TRUE(b.source);
  EXPECT_EQ(*b.source, "/r.wav");
  EXPECT_EQ(b.how, "grid");
  ASSERT_EQ(b.slices.size(), 2u);
  EXPECT_EQ(b.slices[0], (Slice{0.5, 1.0, std::nullopt, 0.0f, 0.0f, false, ""}));
  EXPECT_EQ(b.slices[1], (Slice{1.0, 2.0, 60.0f, -6.0f, 1.0f, true, "n"}));
  EXPECT_EQ(parse_snib_state(R"(["/r.wav"])").source, "/r.wav");

  // The reader sets no limit on the slice count.
  std::string many = R"({"slices":[)";
  for (int i = 0; i < 60; ++i) many += (i ? "," : "") + std::string(R"({"s":0,"e":1})");
  many += "]}";
  EXPECT_EQ(parse_snib_state(many).slices.size(), 60u);
}

TEST(SnibState, NumbersBeyondThe32BitRangeSaveAsNumbers) {
  // Read as the largest 32-bit value rather than infinity, which would save as null and then
  // refuse the whole state at the next load.
  const SnibState st = parse_snib_state(R"({"slices":[{"s":0,"e":1,"pitch":1e39,"gain_db":1e39,"tune":-1e300}]})");
  ASSERT_EQ(st.slices.size(), 1u);
  EXPECT_EQ(st.slices[0].gain_db, std::numeric_limits<float>::max());
  EXPECT_EQ(st.slices[0].tune, -std::numeric_limits<float>::max());
  const std::string saved = write_snib_state(st);
  EXPECT_NE(saved.find(R"("gain_db":3.4028235e38)"), std::string::npos) << saved;
  EXPECT_EQ(parse_snib_state(saved), st);
}

}  // namespace
}  // namespace hm
