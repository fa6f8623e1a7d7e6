#include "engine/util/json_record.h"

#include <algorithm>

#include "engine/util/json_write.h"
#include "engine/util/number_text.h"

namespace hm {

namespace {

std::string pointer_token(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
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

std::string missing_field_text(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string duplicate_field_text(std::string_view field) { return "duplicate field `" + std::string(field) + "`"; }

std::string record_length_text(std::size_t length, std::string_view name, std::size_t fields) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(name) + " with " +
         std::to_string(fields) + " elements";
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string json_value_words(const Json& v, FloatWords words) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      return "floating point `" + (words == FloatWords::shortest ? format_number(d) : json_float_text(d)) + "`";
    }
    case Json::value_t::string: return "string " + write_json(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

void record_invalid_type(const Json& v, std::string_view expected, FloatWords words, std::string_view pointer) {
  throw RecordError(invalid_type_text(json_value_words(v, words), expected), std::string(pointer), &v);
}

std::uint64_t record_unsigned(const Json& v, std::uint64_t max, std::string_view expected, FloatWords words,
                              std::string_view pointer) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= max) return u;
  } else if (!v.is_number_integer()) {
    record_invalid_type(v, expected, words, pointer);
  }
  throw RecordError(invalid_value_text(json_value_words(v, words), expected), std::string(pointer), &v);
}

std::string record_text(const Json& v, FloatWords words, std::string_view pointer) {
  if (!v.is_string()) record_invalid_type(v, "a string", words, pointer);
  return v.get<std::string>();
}

bool record_bool(const Json& v, FloatWords words, std::string_view pointer) {
  if (!v.is_boolean()) record_invalid_type(v, "a boolean", words, pointer);
  return v.get<bool>();
}

double record_number(const Json& v, FloatWords words, std::string_view pointer) {
  if (!v.is_number()) record_invalid_type(v, "f64", words, pointer);
  return v.get<double>();
}

RecordFields::RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
                           const JsonSourceMap* source, std::string_view pointer, FloatWords words)
    : value_(&value), source_(source), pointer_(pointer), name_(name), names_(names) {
  if (names.size() > kInline) more_.assign(names.size(), nullptr);
  found_ = names.size() > kInline ? more_.data() : inline_;
  if (value.is_object()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The text reader keeps a repeated key's later value; only a field of the record may not repeat.
      if (source && source->repeats(pointer, names[i]))
        fail(duplicate_field_text(names[i]));
      auto it = value.find(std::string(names[i]));
      if (it != value.end()) found_[i] = &*it;
    }
  } else if (value.is_array()) {
    array_ = true;
    if (value.size() > names.size()) (void)need(names.size());
    for (std::size_t i = 0; i < value.size(); ++i) found_[i] = &value[i];
  } else {
    record_invalid_type(value, name, words, pointer);
  }
}

void RecordFields::fail(const std::string& message) const {
  throw RecordError(message, std::string(pointer_), value_);
}

const Json& RecordFields::need(std::size_t i) const {
  if (i < names_.size() && found_[i]) return *found_[i];
  if (array_) fail(record_length_text(value_->size(), name_, names_.size()));
  fail(missing_field_text(names_[i]));
}

void RecordFields::check_required(std::span<const std::size_t> required) const {
  for (std::size_t i : required) (void)need(i);
}

std::string RecordFields::pointer(std::size_t i) const {
  return std::string(pointer_) + "/" + (array_ ? std::to_string(i) : pointer_token(names_[i]));
}

RecordAt RecordFields::at(std::size_t i) const {
  if (!source_) return {};
  return {source_, pointer(i)};
}

JsonAt JsonAt::child(std::string_view key) const {
  return {&(*value)[std::string(key)], pointer + "/" + pointer_token(key)};
}

JsonAt JsonAt::element(std::size_t index) const {
  return {&(*value)[index], pointer + "/" + std::to_string(index)};
}

std::vector<std::optional<JsonAt>> read_record(const JsonAt& at, const RecordShape& shape,
                                               const JsonSourceMap& source) {
  const std::span<const std::string_view> names(shape.fields.begin(), shape.fields.size());
  const RecordFields f(*at.value, shape.name, names, &source, at.pointer, FloatWords::keep_point);
  std::vector<std::optional<JsonAt>> out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (const Json* v = f.find(i)) out[i] = JsonAt{v, f.pointer(i)};
    else if (std::find(shape.required.begin(), shape.required.end(), names[i]) != shape.required.end())
      (void)f.need(i);
  }
  return out;
}

std::string json_text(const JsonAt& at) { return record_text(*at.value, FloatWords::keep_point, at.pointer); }

bool json_bool(const JsonAt& at) { return record_bool(*at.value, FloatWords::keep_point, at.pointer); }

double json_f64(const JsonAt& at) { return record_number(*at.value, FloatWords::keep_point, at.pointer); }

std::uint64_t json_unsigned(const JsonAt& at, std::uint64_t max, std::string_view expected) {
  return record_unsigned(*at.value, max, expected, FloatWords::keep_point, at.pointer);
}

std::int64_t json_i64(const JsonAt& at) {
  const Json& v = *at.value;
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    throw RecordError(invalid_value_text(json_value_words(v, FloatWords::keep_point), "i64"), at.pointer, &v);
  }
  record_invalid_type(v, "i64", FloatWords::keep_point, at.pointer);
}

std::vector<std::pair<std::string, JsonAt>> json_entries(const JsonAt& at,
                                                         std::string_view expected) {
  if (!at.value->is_object()) record_invalid_type(*at.value, expected, FloatWords::keep_point, at.pointer);
  std::vector<std::pair<std::string, JsonAt>> out;
  for (auto it = at.value->begin(); it != at.value->end(); ++it)
    out.emplace_back(it.key(), at.child(it.key()));
  return out;
}

std::vector<JsonAt> json_elements(const JsonAt& at, std::string_view expected) {
  if (!at.value->is_array()) record_invalid_type(*at.value, expected, FloatWords::keep_point, at.pointer);
  std::vector<JsonAt> out;
  for (std::size_t i = 0; i < at.value->size(); ++i) out.push_back(at.element(i));
  return out;
}

std::string shape_error_text(const RecordError& e, const JsonSourceMap& source) {
  return e.what() + source.position(e.pointer);
}

std::string record_error_text(const RecordError& e, const Json& document, const JsonSourceMap& source) {
  Json::json_pointer path;
  if (!e.at || !pointer_to(document, e.at, path)) return e.what();
  return e.what() + source.position(path.to_string());
}

}  // namespace hm
