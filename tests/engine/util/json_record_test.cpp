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

// {a: u8 required, b: text or null, m: map of f32, p: two u8}, read in the order of the text.
std::string read_in_order(std::string_view text) {
  RecordReader r(text);
  const auto error = r.read([&](const JsonNode& root) {
    r.record(root, "struct Pair", {"a", "b", "m", "p"}, {0}, [&](std::size_t i, const JsonNode& v) {
      switch (i) {
        case 0: r.unsigned_int(v, 255, "u8"); break;
        case 1:
          if (!r.null(v)) r.text(v);
          break;
        case 2: r.map(v, [&](std::string_view, const JsonNode& e) { r.f32(e); }); break;
        case 3: r.pair(v, 255, "u8"); break;
      }
    });
  });
  return error.value_or("ok");
}

TEST(RecordReader, TheFirstFaultInTheTextWins) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string deep = R"({"a": 1, "x": )";
  const Case cases[] = {
      // a record's fault before the text's own, wherever the text goes wrong later
      {R"({"b": 1, "a": 300})", "invalid type: integer `1`, expected a string at line 1 column 7"},
      {R"({"a": 1, "b": [)", "invalid type: sequence, expected a string at line 1 column 15"},
      {R"({"a": 1.5, "b": x)", "invalid type: floating point `1.5`, expected u8 at line 1 column 9"},
      {R"({"a": 1, "a" x)", "duplicate field `a` at line 1 column 12"},
      {R"({"a": 1, "p": [1, 2, )", "trailing characters at line 1 column 21"},
      {R"({"a": 1, "b": "x")", "EOF while parsing an object at line 1 column 17"},
      {R"({"a": 01})", "invalid number at line 1 column 8"},
      {R"({"a": 1, "b": "x"} x)", "trailing characters at line 1 column 20"},
      {std::string("{\"a\": 1}\0", 9), "trailing characters at line 1 column 9"},
      // repeated keys: a field refused at its second key, a map entry read at each of its values
      {R"({"a": 1, "b": "x", "a": 2})", "duplicate field `a` at line 1 column 22"},
      {R"({"a": 1, "m": {"k": "bad", "k": 1}})", "invalid type: string \"bad\", expected f32 at line 1 column 25"},
      // more values than places, too few, and required fields
      {R"([1, "x", {}, [1, 2], 5])", "trailing characters at line 1 column 22"},
      {R"({"a": 1, "p": [1, 2, 3]})", "trailing characters at line 1 column 22"},
      {R"({"a": 1, "p": [1]})", "invalid length 1, expected an array of length 2 at line 1 column 16"},
      {R"({"b": "x"})", "missing field `a` at line 1 column 10"},
      {R"({"a": -0})", "ok"},
      // a skipped value may nest 128 levels below itself
      {deep + std::string(129, '[') + std::string(129, ']') + "}", "ok"},
      {deep + std::string(130, '[') + std::string(130, ']') + "}", "recursion limit exceeded at line 1 column 143"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_in_order(c.text), c.error) << c.text;
}

TEST(RecordReader, FloatsReadFromTheDigits) {
  // Halfway between two floats as a double, just above it as written: the upper float.
  const std::string text = "[1.0000000596046447753906250001]";
  RecordReader r(text);
  float f = 0;
  EXPECT_FALSE(r.read([&](const JsonNode& root) { r.list(root, [&](const JsonNode& v) { f = r.f32(v); }); }));
  EXPECT_EQ(f, 1.0f + 0x1p-23f);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A failed strict read in the system's words, however the reader was set up to read.
TEST(JsonFaultText, WordsEveryFaultOfTheStrictReader) {
  JsonReadOptions refusing;
  refusing.skip_byte_order_mark = false;
  struct Case {
    std::string text;
    JsonReadOptions options;
    std::string words;
  };
  const Case cases[] = {
      {"garbage", {}, "expected value at line 1 column 1"},
      {R"({"a": 1 "b": 2})", {}, "expected `,` or `}` at line 1 column 9"},
      {"{} {}", {}, "trailing characters at line 1 column 4"},
      {R"({"a": 1, "a": 2})", {}, "duplicate key 'a' at line 1 column 12"},
      {"{\"a\": \"\xFF\"}", {}, "invalid unicode code point at line 1 column 9"},
      {"\xEF\xBB\xBF{}", refusing, "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{", {}, "EOF while parsing an object at line 1 column 4"},
      {std::string(100, '['), {}, "recursion limit exceeded"},
      {"[1e999]", {}, "number out of range"},
  };
  for (const Case& c : cases) {
    const JsonReadResult r = read_json_strict(c.text, c.options);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(json_fault_text(c.text, r), c.words) << c.text;
  }
}

// A record's fault repeats a string value as any error repeats a user's text: cut after 80
// characters, whichever reader met it.
TEST(JsonFaultText, AStringValueIsRepeatedCut) {
  const std::string text = "{\"a\": \"" + std::string(5000, 'x') + "\"}";
  const std::string found = "invalid type: string \"" + std::string(80, 'x') + "\u2026\", expected u8";
  EXPECT_EQ(read_pair(text, FloatWords::keep_point), found);
  EXPECT_EQ(read_in_order(text), found + " at line 1 column 5008");
}

}  // namespace
}  // namespace hm
