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

#include "engine/util/json_record.h"

namespace hm::voltarn {

using RecordAt = hm::RecordAt;
using RecordReadError = hm::RecordError;
using hm::record_error_text;

// [any-thread] parses a record text: a repeated key keeps its later value and is noted, so the
// records refuse it only where it names one of their fields; the source map names positions.
JsonReadResult read_record_json(std::string_view text, std::size_t max_depth);

// [any-thread] throws RecordReadError with "invalid type: {found}, expected {what}".
[[noreturn]] void fail_type(const Json& found, std::string_view expected);

// The fields of one record, worded as the rig's records word them ("floating point `1`").
class RecordFields : public hm::RecordFields {
 public:
  // [any-thread] see hm::RecordFields; `name` as "struct Rig"
  RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
               const RecordAt& at = {});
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
