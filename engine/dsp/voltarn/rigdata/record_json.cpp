/*
 * Converts between JSON text and the typed values that the rig records are made of. A text is
 * parsed into a Json tree, and the small readers turn its nodes into C++ values, throwing with the
 * offending node so that a caller can word a message around it. In the other direction JsonText
 * appends to one string, and a single flag shared by its calls decides where commas go. Calls to
 * key and to a value writer therefore have to alternate inside an object.
 */
#include "engine/dsp/voltarn/rigdata/record_json.h"

#include <cmath>
#include <limits>

#include "engine/util/json_write.h"
#include "engine/util/number_text.h"

namespace hm::voltarn {

JsonReadResult read_record_json(std::string_view text, std::size_t max_depth) {
  JsonReadOptions options;
  options.max_depth = max_depth;
  options.later_key_wins = true;
  options.map_source = true;
  return read_json_strict(text, options);
}

void fail_type(const Json& found, std::string_view expected) {
  record_invalid_type(found, expected, FloatWords::shortest);
}

RecordFields::RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
                           const RecordAt& at)
    : hm::RecordFields(value, name, names, at, FloatWords::shortest) {}

double read_f64(const Json& v) {
  const double d = record_number(v, FloatWords::shortest);
  // A value the writer could not write back (the parser reads 1e400 as infinity) is refused.
  if (!std::isfinite(d)) throw RecordReadError("number out of range", &v);
  return d;
}

// Lets null through alone: a number that overflows a double is still refused by read_f64.
double read_f64_or_nan(const Json& v) {
  if (v.is_null()) return std::numeric_limits<double>::quiet_NaN();
  return read_f64(v);
}

std::uint64_t read_u64(const Json& v) {
  return record_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64", FloatWords::shortest);
}

std::uint32_t read_u32(const Json& v) {
  // The limit handed to record_unsigned keeps the value within 32 bits, so the cast drops nothing.
  return static_cast<std::uint32_t>(
      record_unsigned(v, std::numeric_limits<std::uint32_t>::max(), "u32", FloatWords::shortest));
}

bool read_bool(const Json& v) { return record_bool(v, FloatWords::shortest); }

std::string read_text(const Json& v) { return record_text(v, FloatWords::shortest); }

std::vector<float> read_f32_list(const Json& v, bool null_as_nan) {
  if (!v.is_array()) fail_type(v, "a sequence");
  std::vector<float> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    if (null_as_nan && e.is_null()) {
      out.push_back(std::numeric_limits<float>::quiet_NaN());
      continue;
    }
    if (!e.is_number()) fail_type(e, "f32");
    // The finite check follows the narrowing because a value can fit a double and not a float:
    // 1e39 becomes infinity here and is refused, while 1e38 passes.
    const float f = static_cast<float>(e.get<double>());
    if (!std::isfinite(f)) throw RecordReadError("number out of range", &e);
    out.push_back(f);
  }
  return out;
}

std::vector<std::string> read_text_list(const Json& v) {
  if (!v.is_array()) fail_type(v, "a sequence");
  std::vector<std::string> out;
  for (const auto& e : v) out.push_back(read_text(e));
  return out;
}

std::vector<std::uint64_t> read_u64_list(const Json& v) {
  if (!v.is_array()) fail_type(v, "a sequence");
  std::vector<std::uint64_t> out;
  for (const auto& e : v) out.push_back(read_u64(e));
  return out;
}

std::string f32_text(float v) {
  if (!std::isfinite(v)) return "null";
  std::string t = format_number(v);
  // A bare 3 becomes 3.0, so it still reads as floating point; a text with a point or an exponent,
  // such as 0.5, is left alone.
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  return t;
}

// Called before a key or a value. For {"a":1,"b":2} the brace sets first_, key a writes no comma
// and sets it again, the 1 clears it, and key b then gets its comma.
void JsonText::comma() {
  if (!first_) out_ += ',';
  first_ = false;
}

// Does not call comma(), so an object may open the text or follow a key, but not directly follow
// another value.
JsonText& JsonText::begin_object() {
  out_ += '{';
  first_ = true;
  return *this;
}

JsonText& JsonText::end_object() {
  out_ += '}';
  // Cleared even when the object was empty, so that the next key of the enclosing object gets its
  // comma.
  first_ = false;
  return *this;
}

JsonText& JsonText::key(std::string_view k) {
  comma();
  out_ += write_json(Json(std::string(k)));
  out_ += ':';
  first_ = true;  // the value that follows takes no comma
  return *this;
}

JsonText& JsonText::f64(double v) {
  comma();
  out_ += json_float_text(v);
  return *this;
}

JsonText& JsonText::f32(float v) {
  comma();
  out_ += f32_text(v);
  return *this;
}

// The whole list is one value to comma(); its elements are separated here by index, and an empty
// list gives [].
JsonText& JsonText::f32_list(std::span<const float> v) {
  comma();
  out_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out_ += ',';
    out_ += f32_text(v[i]);
  }
  out_ += ']';
  return *this;
}

JsonText& JsonText::u64(std::uint64_t v) {
  comma();
  out_ += std::to_string(v);
  return *this;
}

JsonText& JsonText::boolean(bool v) {
  comma();
  out_ += v ? "true" : "false";
  return *this;
}

JsonText& JsonText::text(std::string_view v) {
  comma();
  out_ += write_json(Json(std::string(v)));
  return *this;
}

JsonText& JsonText::text_list(std::span<const std::string> v) {
  comma();
  out_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out_ += ',';
    out_ += write_json(Json(v[i]));
  }
  out_ += ']';
  return *this;
}

JsonText& JsonText::u64_list(std::span<const std::uint64_t> v) {
  comma();
  out_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out_ += ',';
    out_ += std::to_string(v[i]);
  }
  out_ += ']';
  return *this;
}

JsonText& JsonText::value(const Json& v) {
  comma();
  out_ += write_json(v);
  return *this;
}

}  // namespace hm::voltarn
