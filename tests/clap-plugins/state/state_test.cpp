/*
 * Saves a plug-in's parameters and its optional engine state as one JSON envelope and reads them
 * back, with the id of the reading plug-in deciding whether a document is accepted. Writing goes
 * through make_saved and then write_saved_json, and reading yields either a Saved or an error
 * text. The tests pin the exact bytes written, the exact values read back, what a reader tolerates
 * and what it refuses. The error texts are compared as well, so rewording one means changing the
 * table here.
 */
#include <gtest/gtest.h>

#include <string>

#include "clap-plugins/state.h"

namespace hm {
namespace {

constexpr std::string_view kId = "com.quorvane.resonance";

// Turns a successful parse into "<ok>", which is not the start of any error text here, so a
// document that is wrongly accepted fails the prefix check instead of passing unseen.
std::string error_of(std::string_view text, std::string_view id = kId) {
  auto r = parse_saved_for(text, id);
  auto* e = std::get_if<std::string>(&r);
  return e ? *e : std::string("<ok>");
}

// The parameters come out sorted by name, whatever order they were given in, so equal values give
// equal bytes. Whole numbers keep their ".0", and a missing state is written as null rather than
// left out. A state that is present is stored as a JSON string, with its quotes and line breaks
// escaped.
TEST(SavedState, WritesTheEnvelopeExactly) {
  ParamMap m{{"depth_db", 6.0}, {"attack_ms", 0.1}, {"tiny", 1e-7}, {"b", -2.5}};
  EXPECT_EQ(write_saved_json(make_saved(kId, m, std::nullopt)),
            R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance",)"
            R"("engine":"1.0.0","params":{"attack_ms":0.1,"b":-2.5,"depth_db":6.0,"tiny":1e-7},)"
            R"("state":null})");
  EXPECT_EQ(write_saved_json(make_saved(kId, {}, std::string("a\"b\n"))),
            R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance",)"
            R"("engine":"1.0.0","params":{},"state":"a\"b\n"})");
}

// Values chosen to lose bits in careless printing: 0.1 + 0.2 is not the double 0.3 and needs 17
// digits, 5e-324 is the smallest number above zero, and the last is the lowest finite one. The
// maps are compared exactly, without a tolerance.
TEST(SavedState, RoundTripsEveryBit) {
  ParamMap m{{"a", 0.1 + 0.2}, {"b", 1.0 / 3.0}, {"c", 5e-324}, {"d", -1.7976931348623157e308}};
  auto text = write_saved_json(make_saved(kId, m, std::string("{\"kit\":\"x\"}")));
  auto r = parse_saved_for(text, kId);
  auto& s = std::get<Saved>(r);
  EXPECT_EQ(s.params, m);
  EXPECT_EQ(s.state, std::string("{\"kit\":\"x\"}"));
  EXPECT_EQ(s.version, 1u);
  EXPECT_EQ(s.engine, "1.0.0");
}

TEST(SavedState, ReadsOptionalAndLenientParts) {
  // The object is left open here, and each tail below closes it. The engine text "9" is accepted
  // although it differs from the one written, and the whole number 12 is read as a double.
  const std::string head = R"({"format":"quorvane-plugin","plugin":"com.quorvane.resonance",)"
                           R"("engine":"9","params":{"depth_db":12})";
  auto ok = [&](std::string tail) {
    auto r = parse_saved_for(head + tail, kId);
    return std::holds_alternative<Saved>(r);
  };
  EXPECT_TRUE(ok(R"(,"version":0})"));
  EXPECT_TRUE(ok(R"(,"version":1,"extra":[1,2,{"x":null}]})"));
  EXPECT_TRUE(ok(R"(,"version":1,"state":null} )"));
  auto r = parse_saved(head + R"(,"version":1})");
  EXPECT_FALSE(std::get<Saved>(r).state);
  EXPECT_EQ(std::get<Saved>(r).params.at("depth_db"), 12.0);
}

TEST(SavedState, RefusesBadDocumentsWithTheirTexts) {
  const std::string good_tail = R"("plugin":"com.quorvane.resonance","engine":"1.0.0","params":{}})";
  // The nested value goes in at position 1, right behind the opening brace. Its 64 brackets and
  // the envelope make 65 levels, one more than the reader allows.
  std::string deep = R"({"format":"quorvane-plugin","version":1,)" + good_tail;
  std::string nest(64, '[');
  deep.insert(1, R"("x":)" + nest + std::string(64, ']') + ",");
  struct Case {
    std::string text;
    std::string error_prefix;
  } cases[] = {
      {"", "not an Quorvane plugin state: "},
      {R"({"format":"quorvane-plugin","version":1,"plug)", "not an Quorvane plugin state: "},
      {"hello", "not an Quorvane plugin state: "},
      {"[1]", "not an Quorvane plugin state: "},
      {R"({"format":"other","version":1,)" + good_tail, "unknown state format 'other'"},
      {R"({"format":"quorvane-plugin","version":2,)" + good_tail,
       "state version 2 is newer than this plugin (1)"},
      {R"({"format":"quorvane-plugin","version":7,)" + good_tail,
       "state version 7 is newer than this plugin (1)"},
      {R"({"format":"quorvane-plugin","version":-1,)" + good_tail, "not an Quorvane plugin state: "},
      {R"({"format":"quorvane-plugin","version":1.5,)" + good_tail, "not an Quorvane plugin state: "},
      {R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.eq","engine":"1.0.0","params":{}})",
       "state is for com.quorvane.eq, not com.quorvane.resonance"},
      {R"({"format":"quorvane-plugin","version":1,"params":{},)" + good_tail,
       "not an Quorvane plugin state: duplicate key 'params'"},
      {R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance","engine":"1.0.0","params":{"a":1,"a":2}})",
       "not an Quorvane plugin state: duplicate key 'a'"},
      {R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance","engine":"1.0.0","params":{"a":"1"}})",
       "not an Quorvane plugin state: "},
      {R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance","engine":"1.0.0"})",
       "not an Quorvane plugin state: "},
      {R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance","engine":"1.0.0","params":{},"state":3})",
       "not an Quorvane plugin state: "},
      {R"({"format":"quorvane-plugin","version":1,)" + good_tail + " x", "not an Quorvane plugin state: "},
      {deep, "not an Quorvane plugin state: recursion limit exceeded"},
      {"hello", "not an Quorvane plugin state: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto e = error_of(c.text);
    // rfind with position 0 can match only at the very start, so this is a prefix test. It lets
    // the table leave out the parser's own wording where that does not matter.
    EXPECT_EQ(e.rfind(c.error_prefix, 0), 0u) << c.text << " -> " << e;
  }
  // 63 levels inside the envelope (64 with it) still read.
  std::string ok = R"({"format":"quorvane-plugin","version":1,"x":)" + std::string(63, '[') +
                   std::string(63, ']') + "," + good_tail;
  EXPECT_EQ(error_of(ok), "<ok>");
}

}  // namespace
}  // namespace hm
