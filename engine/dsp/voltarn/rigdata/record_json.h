#pragma once
// Reading and writing the rig's JSON records (rig, report, learned network, capture): readers
// name the first missing or repeated field, skip keys they do not know (repeated or not) and also
// take a record as an array of its values in field order; writers are compact with keys in field
// order.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/json_strict.h"

namespace hm::voltarn {

// A failed record read; the message is what the user sees, `at` the value at fault (when known),
// from which the text reader finds the line and column.
struct RecordReadError : std::runtime_error {
  explicit RecordReadError(const std::string& message, const Json* at = nullptr)
      : std::runtime_error(message), at(at) {}
  const Json* at;
};

// Where a record sits in a document read by read_record_json, so that its reader can refuse a
// field the text gave twice. Without a source map (a document built in memory) nothing repeats.
struct RecordAt {
  const JsonSourceMap* source = nullptr;
  std::string pointer;  // JSON pointer of the record's value
};

// [any-thread] parses a record text: a repeated key keeps its later value and is noted, so the
// records refuse it only where it names one of their fields; the source map names positions.
JsonReadResult read_record_json(std::string_view text, std::size_t max_depth);

// [any-thread] the error's message followed by " at line L column C" of the value at fault in
// `document` (read by read_record_json, with `source` its map); the bare message when unknown.
std::string record_error_text(const RecordReadError& e, const Json& document, const JsonSourceMap& source);

// [any-thread] throws RecordReadError with "invalid type: {found}, expected {what}".
[[noreturn]] void fail_type(const Json& found, std::string_view expected);

// The fields of one record, found by name in an object or by position in an array.
class RecordFields {
 public:
  // [any-thread] throws when the value is neither an object nor an array ("struct {name}"), or
  // when `at` shows one of `names` given twice ("duplicate field `k`").
  RecordFields(const Json& value, std::string_view struct_name, std::span<const std::string_view> names,
               const RecordAt& at = {});

  // [any-thread] field i, or null when absent.
  const Json* find(std::size_t i) const { return found_[i]; }
  // [any-thread] field i; absent fails with "missing field `k`" (or the array's length error).
  const Json& need(std::size_t i) const;
  // [any-thread] call once every present field is read: names the first required field missing,
  // in field order, so a type error found while reading comes first as the reader meets it.
  void check_required(std::span<const std::size_t> required) const;
  // [any-thread] where field i sits, for the reader of a record nested there.
  RecordAt at(std::size_t i) const;

 private:
  const Json* value_;
  RecordAt at_;
  std::string_view struct_name_;
  std::span<const std::string_view> names_;
  std::vector<const Json*> found_;
  bool array_ = false;
  std::size_t array_len_ = 0;
};

// Value readers: a type mismatch throws; numbers must be finite in the type they land in.
double read_f64(const Json& v);
// `null` reads as not-a-number: the writer writes a non-finite value as null.
double read_f64_or_nan(const Json& v);
std::uint64_t read_u64(const Json& v);
std::uint32_t read_u32(const Json& v);
bool read_bool(const Json& v);
std::string read_text(const Json& v);
std::vector<float> read_f32_list(const Json& v, bool null_as_nan = false);
std::vector<std::string> read_text_list(const Json& v);
std::vector<std::uint64_t> read_u64_list(const Json& v);

// Compact JSON written in field order.
class JsonText {
 public:
  JsonText& begin_object();
  JsonText& end_object();
  JsonText& key(std::string_view k);
  JsonText& f64(double v);
  JsonText& f32(float v);
  JsonText& f32_list(std::span<const float> v);
  JsonText& u64(std::uint64_t v);
  JsonText& boolean(bool v);
  JsonText& text(std::string_view v);
  JsonText& text_list(std::span<const std::string> v);
  JsonText& u64_list(std::span<const std::uint64_t> v);
  JsonText& value(const Json& v);
  std::string& out() { return out_; }

 private:
  void comma();
  std::string out_;
  bool first_ = true;
};

// [any-thread] a 32-bit float as the shortest text that reads back to it; whole numbers keep ".0",
// non-finite values are null.
std::string f32_text(float v);

}  // namespace hm::voltarn
