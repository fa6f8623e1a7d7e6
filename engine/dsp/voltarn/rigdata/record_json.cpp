#include "engine/dsp/voltarn/rigdata/record_json.h"

#include <cmath>
#include <limits>

#include "engine/util/json_write.h"
#include "engine/util/number_text.h"

namespace hm::voltarn {
namespace {

std::string quoted(std::string_view k) { return "`" + std::string(k) + "`"; }

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + format_number(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + write_json(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// Finds the JSON pointer of the value at `target` inside `node`.
bool pointer_to(const Json& node, const Json* target, Json::json_pointer& path) {
  if (&node == target) return true;
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      path /= it.key();
      if (pointer_to(*it, target, path)) return true;
      path.pop_back();
    }
  } else if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i) {
      path /= i;
      if (pointer_to(node[i], target, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

}  // namespace

JsonReadResult read_record_json(std::string_view text, std::size_t max_depth) {
  JsonReadOptions options;
  options.max_depth = max_depth;
  options.later_key_wins = true;
  options.map_source = true;
  return read_json_strict(text, options);
}

std::string record_error_text(const RecordReadError& e, const Json& document, const JsonSourceMap& source) {
  Json::json_pointer path;
  if (!e.at || !pointer_to(document, e.at, path)) return e.what();
  return e.what() + source.position(path.to_string());
}

void fail_type(const Json& found, std::string_view expected) {
  throw RecordReadError("invalid type: " + describe(found) + ", expected " + std::string(expected), &found);
}

RecordFields::RecordFields(const Json& value, std::string_view struct_name, std::span<const std::string_view> names,
                           const RecordAt& at)
    : value_(&value), at_(at), struct_name_(struct_name), names_(names), found_(names.size(), nullptr) {
  if (value.is_object()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The text reader keeps a repeated key's later value; only a field of the record may not repeat.
      if (at.source && at.source->repeats(at.pointer, names[i]))
        throw RecordReadError("duplicate field " + quoted(names[i]), &value);
      auto it = value.find(std::string(names[i]));
      if (it != value.end()) found_[i] = &*it;
    }
  } else if (value.is_array()) {
    array_ = true;
    array_len_ = value.size();
    if (array_len_ > names.size())
      throw RecordReadError("invalid length " + std::to_string(array_len_) + ", expected struct " +
                                std::string(struct_name) + " with " + std::to_string(names.size()) + " elements",
                            &value);
    for (std::size_t i = 0; i < array_len_; ++i) found_[i] = &value[i];
  } else {
    fail_type(value, "struct " + std::string(struct_name));
  }
}

const Json& RecordFields::need(std::size_t i) const {
  if (found_[i]) return *found_[i];
  if (array_)
    throw RecordReadError("invalid length " + std::to_string(array_len_) + ", expected struct " +
                              std::string(struct_name_) + " with " + std::to_string(names_.size()) + " elements",
                          value_);
  throw RecordReadError("missing field " + quoted(names_[i]), value_);
}

void RecordFields::check_required(std::span<const std::size_t> required) const {
  for (std::size_t i : required) (void)need(i);
}

RecordAt RecordFields::at(std::size_t i) const {
  if (!at_.source) return {};
  Json::json_pointer path(at_.pointer);
  if (array_) path /= i;
  else path /= std::string(names_[i]);
  return {at_.source, path.to_string()};
}

double read_f64(const Json& v) {
  if (!v.is_number()) fail_type(v, "f64");
  const double d = v.get<double>();
  // A value the writer could not write back (the parser reads 1e400 as infinity) is refused.
  if (!std::isfinite(d)) throw RecordReadError("number out of range", &v);
  return d;
}

double read_f64_or_nan(const Json& v) {
  if (v.is_null()) return std::numeric_limits<double>::quiet_NaN();
  return read_f64(v);
}

std::uint64_t read_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer())
    throw RecordReadError("invalid value: integer `" + std::to_string(v.get<std::int64_t>()) + "`, expected u64", &v);
  fail_type(v, "u64");
}

std::uint32_t read_u32(const Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned())
    throw RecordReadError("invalid value: integer `" + std::to_string(v.get<std::int64_t>()) + "`, expected u32", &v);
  if (!v.is_number_unsigned()) fail_type(v, "u32");
  const auto u = v.get<std::uint64_t>();
  if (u > std::numeric_limits<std::uint32_t>::max())
    throw RecordReadError("invalid value: integer `" + std::to_string(u) + "`, expected u32", &v);
  return static_cast<std::uint32_t>(u);
}

bool read_bool(const Json& v) {
  if (!v.is_boolean()) fail_type(v, "a boolean");
  return v.get<bool>();
}

std::string read_text(const Json& v) {
  if (!v.is_string()) fail_type(v, "a string");
  return v.get<std::string>();
}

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
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  return t;
}

void JsonText::comma() {
  if (!first_) out_ += ',';
  first_ = false;
}

JsonText& JsonText::begin_object() {
  out_ += '{';
  first_ = true;
  return *this;
}

JsonText& JsonText::end_object() {
  out_ += '}';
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
