#include "engine/util/json_record.h"

#include <gtest/gtest.h>

#include <string>

namespace hm {
namespace {

JsonReadResult read_mapped(std::string_view text) {
  JsonReadOptions options;
  options.later_key_wins = true;
  options.map_source = true;
  return read_json_strict(text, options);
}

// A record {a: u8 required, b: text optional}, read the way a document reader reads it.
std::string read_pair(std::string_view text, FloatWords words) {
  static constexpr std::string_view kNames[] = {"a", "b"};
  static constexpr std::size_t kRequired[] = {0};
  JsonReadResult r = read_mapped(text);
  if (!r.ok()) return r.error;
  try {
    RecordFields f(r.value, "struct Pair", kNames, r.source.get(), "", words);
    if (const Json* a = f.find(0)) record_unsigned(*a, 255, "u8", words, f.pointer(0));
    if (const Json* b = f.find(1)) record_text(*b, words, f.pointer(1));
    f.check_required(kRequired);
    return "ok";
  } catch (const RecordError& e) {
    return e.what();
  }
}

TEST(JsonRecord, FieldsAndValuesAreWordedAsTheDocumentAsks) {
  struct Case {
    const char* text;
    const char* keep_point;
    const char* shortest;
  };
  const Case cases[] = {
      {R"({"a": 3, "b": "x"})", "ok", "ok"},
      {R"([3])", "ok", "ok"},
      {R"({"a": 3, "z": 1, "z": 2})", "ok", "ok"},  // an unknown key may repeat
      {R"({"a": 36.0})", "invalid type: floating point `36.0`, expected u8",
       "invalid type: floating point `36`, expected u8"},
      {R"({"a": 2.5})", "invalid type: floating point `2.5`, expected u8",
       "invalid type: floating point `2.5`, expected u8"},
      {R"({"a": 256})", "invalid value: integer `256`, expected u8", "invalid value: integer `256`, expected u8"},
      {R"({"a": -1})", "invalid value: integer `-1`, expected u8", "invalid value: integer `-1`, expected u8"},
      {R"({"a": 1, "b": null})", "invalid type: null, expected a string", "invalid type: null, expected a string"},
      {R"({"b": "x"})", "missing field `a`", "missing field `a`"},
      {R"({"a": 1, "a": 2})", "duplicate field `a`", "duplicate field `a`"},
      {R"([])", "invalid length 0, expected struct Pair with 2 elements",
       "invalid length 0, expected struct Pair with 2 elements"},
      {R"([1, "x", 3])", "invalid length 3, expected struct Pair with 2 elements",
       "invalid length 3, expected struct Pair with 2 elements"},
      {R"("pair")", "invalid type: string \"pair\", expected struct Pair",
       "invalid type: string \"pair\", expected struct Pair"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_pair(c.text, FloatWords::keep_point), c.keep_point) << c.text;
    EXPECT_EQ(read_pair(c.text, FloatWords::shortest), c.shortest) << c.text;
  }
}

TEST(JsonRecord, AFaultIsPlacedByPointerAndByNodeAlike) {
  const std::string text = "{\"pads\": [\n  {\"note\": 36.5}\n]}";
  JsonReadResult r = read_mapped(text);
  ASSERT_TRUE(r.ok()) << r.error;
  const JsonAt pad = JsonAt{&r.value, ""}.child("pads").element(0);
  try {
    const auto f = read_record(pad, {"struct PadDef", {"note"}, {"note"}}, *r.source);
    json_unsigned(*f[0], 127, "u8");
    FAIL() << "a float note read";
  } catch (const RecordError& e) {
    EXPECT_EQ(e.pointer, "/pads/0/note");
    EXPECT_EQ(shape_error_text(e, *r.source), "invalid type: floating point `36.5`, expected u8 at line 2 column 16");
    EXPECT_EQ(record_error_text(e, r.value, *r.source), shape_error_text(e, *r.source));
  }
  // A fault with no node in the document keeps its bare message.
  EXPECT_EQ(record_error_text(RecordError("number out of range"), r.value, *r.source), "number out of range");
}

}  // namespace
}  // namespace hm
