#pragma once
// Reading records out of a JSON document the way the system's document formats describe them:
// a record is an object of named fields or an array of the field values in declaration order;
// an unknown key is skipped; a field given twice, a missing required field and a value of the
// wrong kind reject the whole document. Faults are thrown as JsonShapeError and worded like
// "missing field `note`", "duplicate field `name`", "invalid length 0, expected struct PadDef
// with 6 elements", "invalid type: floating point `36.0`, expected u8".
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/json_strict.h"

namespace hm {

struct JsonShapeError : std::runtime_error {
  JsonShapeError(const std::string& message, std::string pointer)
      : std::runtime_error(message), pointer(std::move(pointer)) {}
  std::string pointer;  // the value at fault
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

// [any-thread] the given fields of a record, one slot per field of `shape` (none when missing)
std::vector<std::optional<JsonAt>> read_record(const JsonAt& at, const RecordShape& shape,
                                               const JsonSourceMap& source);

// [any-thread] one value of the given kind; throws JsonShapeError otherwise
std::string json_text(const JsonAt& at);
bool json_bool(const JsonAt& at);
double json_f64(const JsonAt& at);  // any number
std::uint64_t json_unsigned(const JsonAt& at, std::uint64_t max, std::string_view expected);
std::int64_t json_i64(const JsonAt& at);
// an object's entries in key order (a repeated key has already kept its later value)
std::vector<std::pair<std::string, JsonAt>> json_entries(const JsonAt& at,
                                                         std::string_view expected);
std::vector<JsonAt> json_elements(const JsonAt& at, std::string_view expected);

// [any-thread] the text of a fault: its message with the line and column of the value at fault
std::string shape_error_text(const JsonShapeError& e, const JsonSourceMap& source);

}  // namespace hm
