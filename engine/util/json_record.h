#pragma once
// Reading records out of a JSON document the way the system's document formats describe them:
// a record is an object of named fields or an array of the field values in declaration order;
// an unknown key is skipped; a field given twice, a missing required field and a value of the
// wrong kind reject the whole document. Faults are thrown as RecordError and worded like
// "missing field `note`", "duplicate field `name`", "invalid length 0, expected struct PadDef
// with 6 elements", "invalid type: floating point `36.0`, expected u8".
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/json_strict.h"

namespace hm {

// A failed record read: the message is what the user sees; the value at fault is known by its
// JSON pointer, by its node in the document, or both.
struct RecordError : std::runtime_error {
  RecordError(const std::string& message, std::string pointer, const Json* at = nullptr)
      : std::runtime_error(message), pointer(std::move(pointer)), at(at) {}
  explicit RecordError(const std::string& message, const Json* at = nullptr)
      : std::runtime_error(message), at(at) {}
  std::string pointer;
  const Json* at;
};
using JsonShapeError = RecordError;

// How a fault names a floating point value: kit, Druvon and Snib keep the point ("`36.0`"),
// Voltarn's records write the shortest text ("`36`").
enum class FloatWords { keep_point, shortest };

// [any-thread] the texts of a record's faults, one place for every reader of records:
// "missing field `k`", "duplicate field `k`", "invalid length {n}, expected {name} with {fields}
// elements", "invalid type: {found}, expected {expected}", "invalid value: {found}, expected {expected}"
std::string missing_field_text(std::string_view field);
std::string duplicate_field_text(std::string_view field);
std::string record_length_text(std::size_t length, std::string_view name, std::size_t fields);
std::string invalid_type_text(std::string_view found, std::string_view expected);
std::string invalid_value_text(std::string_view found, std::string_view expected);

// [any-thread] serde's words for what a value turned out to be ("integer `3`", "map", ...)
std::string json_value_words(const Json& v, FloatWords words);
// [any-thread] throws "invalid type: {found}, expected {expected}" at `pointer` / `v`
[[noreturn]] void record_invalid_type(const Json& v, std::string_view expected, FloatWords words,
                                      std::string_view pointer = {});
// [any-thread] an integer up to `max`: a negative one or one above fails "invalid value", any
// other value "invalid type"
std::uint64_t record_unsigned(const Json& v, std::uint64_t max, std::string_view expected,
                              FloatWords words, std::string_view pointer = {});
// [any-thread] a string, a boolean, any number; any other value fails "invalid type"
std::string record_text(const Json& v, FloatWords words, std::string_view pointer = {});
bool record_bool(const Json& v, FloatWords words, std::string_view pointer = {});
double record_number(const Json& v, FloatWords words, std::string_view pointer = {});

// Where a record sits in a parsed document, so that its reader can refuse a field the text gave
// twice. Without a source map (a document built in memory) nothing repeats.
struct RecordAt {
  const JsonSourceMap* source = nullptr;
  std::string pointer;  // JSON pointer of the record's value
};

// The fields of one record, found by name in an object or by position in an array.
class RecordFields {
 public:
  // [any-thread] throws when the value is neither an object nor an array (expected `name`, such
  // as "struct PadDef"), or when `source` shows one of `names` given twice in the object at
  // `pointer`. The pointer's text must outlive the fields.
  RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
               const JsonSourceMap* source, std::string_view pointer, FloatWords words);
  RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
               const RecordAt& at, FloatWords words)
      : RecordFields(value, name, names, at.source, at.pointer, words) {}

  // [any-thread] field i, or null when absent.
  const Json* find(std::size_t i) const { return found_[i]; }
  RecordFields(const RecordFields&) = delete;
  RecordFields& operator=(const RecordFields&) = delete;
  // [any-thread] field i; absent fails with "missing field `k`" (or the array's length error).
  const Json& need(std::size_t i) const;
  // [any-thread] names the first required field missing, in field order; a reader calls it once
  // every present field is read, so a type error found while reading comes first.
  void check_required(std::span<const std::size_t> required) const;
  // [any-thread] where field i sits, for the reader of a record nested there.
  RecordAt at(std::size_t i) const;
  std::string pointer(std::size_t i) const;

 private:
  [[noreturn]] void fail(const std::string& message) const;
  const Json* value_;
  const JsonSourceMap* source_;
  std::string_view pointer_;
  std::string_view name_;
  std::span<const std::string_view> names_;
  // Most records have few fields: their slots sit inline, so reading one allocates nothing.
  static constexpr std::size_t kInline = 16;
  const Json* inline_[kInline] = {};
  std::vector<const Json*> more_;
  const Json** found_;
  bool array_ = false;
};

// One value of the document and its JSON pointer.
struct JsonAt {
  const Json* value;
  std::string pointer;
  JsonAt child(std::string_view key) const;
  JsonAt element(std::size_t index) const;
};

// The fields of one record: `name` as serde would spell it ("struct PadDef"), the field names in
// declaration order, and which of them are required.
struct RecordShape {
  std::string_view name;
  std::initializer_list<std::string_view> fields;
  std::initializer_list<std::string_view> required;
};

// [any-thread] the given fields of a record, one slot per field of `shape` (none when missing);
// a missing required field fails at once
std::vector<std::optional<JsonAt>> read_record(const JsonAt& at, const RecordShape& shape,
                                               const JsonSourceMap& source);

// [any-thread] one value of the given kind; throws RecordError otherwise
std::string json_text(const JsonAt& at);
bool json_bool(const JsonAt& at);
double json_f64(const JsonAt& at);  // any number
std::uint64_t json_unsigned(const JsonAt& at, std::uint64_t max, std::string_view expected);
std::int64_t json_i64(const JsonAt& at);
// an object's entries in key order (a repeated key has already kept its later value)
std::vector<std::pair<std::string, JsonAt>> json_entries(const JsonAt& at,
                                                         std::string_view expected);
std::vector<JsonAt> json_elements(const JsonAt& at, std::string_view expected);

// [any-thread] the text of a fault: its message with the line and column of its pointer
std::string shape_error_text(const RecordError& e, const JsonSourceMap& source);
// [any-thread] the text of a fault: its message with the line and column of its node in
// `document`, the bare message when the node is unknown
std::string record_error_text(const RecordError& e, const Json& document, const JsonSourceMap& source);

}  // namespace hm
