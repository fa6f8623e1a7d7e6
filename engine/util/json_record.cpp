#include "engine/util/json_record.h"

#include <algorithm>

#include "engine/util/json_write.h"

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

// serde's words for what a value turned out to be
std::string unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + json_float_text(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + Json(v.get<std::string>()).dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

[[noreturn]] void invalid_type(const JsonAt& at, std::string_view expected) {
  throw JsonShapeError("invalid type: " + unexpected(*at.value) + ", expected " + std::string(expected),
                       at.pointer);
}

}  // namespace

JsonAt JsonAt::child(std::string_view key) const {
  return {&(*value)[std::string(key)], pointer + "/" + pointer_token(key)};
}

JsonAt JsonAt::element(std::size_t index) const {
  return {&(*value)[index], pointer + "/" + std::to_string(index)};
}

std::vector<std::optional<JsonAt>> read_record(const JsonAt& at, const RecordShape& shape,
                                               const JsonSourceMap& source) {
  const std::size_t n = shape.fields.size();
  std::vector<std::optional<JsonAt>> out(n);
  auto required = [&](std::string_view f) {
    return std::find(shape.required.begin(), shape.required.end(), f) != shape.required.end();
  };
  if (at.value->is_object()) {
    std::size_t i = 0;
    for (std::string_view f : shape.fields) {
      if (source.repeats(at.pointer, f))
        throw JsonShapeError("duplicate field `" + std::string(f) + "`", at.pointer);
      if (at.value->contains(std::string(f))) out[i] = at.child(f);
      ++i;
    }
    i = 0;
    for (std::string_view f : shape.fields) {
      if (!out[i] && required(f))
        throw JsonShapeError("missing field `" + std::string(f) + "`", at.pointer);
      ++i;
    }
    return out;
  }
  if (at.value->is_array()) {
    const std::size_t len = at.value->size();
    auto wrong_length = [&]() {
      return JsonShapeError("invalid length " + std::to_string(len) + ", expected " +
                                std::string(shape.name) + " with " + std::to_string(n) +
                                " elements",
                            at.pointer);
    };
    if (len > n) throw wrong_length();
    std::size_t i = 0;
    for (std::string_view f : shape.fields) {
      if (i < len) out[i] = at.element(i);
      else if (required(f)) throw wrong_length();
      ++i;
    }
    return out;
  }
  invalid_type(at, shape.name);
}

std::string json_text(const JsonAt& at) {
  if (!at.value->is_string()) invalid_type(at, "a string");
  return at.value->get<std::string>();
}

bool json_bool(const JsonAt& at) {
  if (!at.value->is_boolean()) invalid_type(at, "a boolean");
  return at.value->get<bool>();
}

double json_f64(const JsonAt& at) {
  if (!at.value->is_number()) invalid_type(at, "f64");
  return at.value->get<double>();
}

std::uint64_t json_unsigned(const JsonAt& at, std::uint64_t max, std::string_view expected) {
  const Json& v = *at.value;
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= max) return u;
  } else if (!v.is_number_integer()) {
    invalid_type(at, expected);
  }
  throw JsonShapeError("invalid value: " + unexpected(v) + ", expected " + std::string(expected),
                       at.pointer);
}

std::int64_t json_i64(const JsonAt& at) {
  const Json& v = *at.value;
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    throw JsonShapeError("invalid value: " + unexpected(v) + ", expected i64", at.pointer);
  }
  invalid_type(at, "i64");
}

std::vector<std::pair<std::string, JsonAt>> json_entries(const JsonAt& at,
                                                         std::string_view expected) {
  if (!at.value->is_object()) invalid_type(at, expected);
  std::vector<std::pair<std::string, JsonAt>> out;
  for (auto it = at.value->begin(); it != at.value->end(); ++it)
    out.emplace_back(it.key(), at.child(it.key()));
  return out;
}

std::vector<JsonAt> json_elements(const JsonAt& at, std::string_view expected) {
  if (!at.value->is_array()) invalid_type(at, expected);
  std::vector<JsonAt> out;
  for (std::size_t i = 0; i < at.value->size(); ++i) out.push_back(at.element(i));
  return out;
}

std::string shape_error_text(const JsonShapeError& e, const JsonSourceMap& source) {
  return e.what() + source.position(e.pointer);
}

}  // namespace hm
