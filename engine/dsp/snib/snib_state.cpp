#include "engine/dsp/snib/snib_state.h"

#include <cmath>

#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"
#include "engine/util/number_text.h"

namespace hm {
namespace {

constexpr std::size_t kMaxDepth = 128;

// Any failure while reading throws this; the caller turns it into the default state.
struct Unreadable {};

double number(const Json& v) {
  if (!v.is_number()) throw Unreadable{};
  return v.get<double>();
}

float number_f32(const Json& v) { return static_cast<float>(number(v)); }

std::string text(const Json& v) {
  if (!v.is_string()) throw Unreadable{};
  return v.get<std::string>();
}

std::optional<float> pitch_of(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return number_f32(v);
}

Slice read_slice(const Json& v) {
  Slice s;
  if (v.is_array()) {
    if (v.size() < 2 || v.size() > 7) throw Unreadable{};
    s.s = number(v[0]);
    s.e = number(v[1]);
    if (v.size() > 2) s.pitch = pitch_of(v[2]);
    if (v.size() > 3) s.gain_db = number_f32(v[3]);
    if (v.size() > 4) s.tune = number_f32(v[4]);
    if (v.size() > 5) {
      if (!v[5].is_boolean()) throw Unreadable{};
      s.rev = v[5].get<bool>();
    }
    if (v.size() > 6) s.name = text(v[6]);
    return s;
  }
  if (!v.is_object()) throw Unreadable{};
  bool has_s = false, has_e = false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    if (key == "s") {
      s.s = number(*it);
      has_s = true;
    } else if (key == "e") {
      s.e = number(*it);
      has_e = true;
    } else if (key == "pitch") {
      s.pitch = pitch_of(*it);
    } else if (key == "gain_db") {
      s.gain_db = number_f32(*it);
    } else if (key == "tune") {
      s.tune = number_f32(*it);
    } else if (key == "rev") {
      if (!it->is_boolean()) throw Unreadable{};
      s.rev = it->get<bool>();
    } else if (key == "name") {
      s.name = text(*it);
    }
  }
  if (!has_s || !has_e) throw Unreadable{};
  return s;
}

std::optional<std::string> source_of(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return text(v);
}

std::vector<Slice> slices_of(const Json& v) {
  if (!v.is_array()) throw Unreadable{};
  std::vector<Slice> out;
  out.reserve(v.size());
  for (const Json& s : v) out.push_back(read_slice(s));
  return out;
}

SnibState read_state(const Json& v) {
  SnibState st;
  if (v.is_array()) {
    if (v.size() > 4) throw Unreadable{};
    if (v.size() > 0) st.source = source_of(v[0]);
    if (v.size() > 1) st.from = text(v[1]);
    if (v.size() > 2) st.how = text(v[2]);
    if (v.size() > 3) st.slices = slices_of(v[3]);
    return st;
  }
  if (!v.is_object()) throw Unreadable{};
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    if (key == "source") st.source = source_of(*it);
    else if (key == "from") st.from = text(*it);
    else if (key == "how") st.how = text(*it);
    else if (key == "slices") st.slices = slices_of(*it);
  }
  return st;
}

// The shortest text that reads back to the same 32-bit value, a whole number with its ".0".
std::string f32_text(float v) {
  if (!std::isfinite(v)) return "null";
  std::string t = format_number(v);
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  return t;
}

void append_string(std::string& out, std::string_view s) {
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

SnibState parse_snib_state(std::optional<std::string_view> text) {
  if (!text) return {};
  const JsonReadResult doc = read_json_strict(*text, kMaxDepth);
  if (!doc.ok()) return {};
  try {
    return read_state(doc.value);
  } catch (const Unreadable&) {
    return {};
  }
}

std::string write_snib_state(const SnibState& state) {
  std::string out = "{\"source\":";
  if (state.source) append_string(out, *state.source);
  else out += "null";
  out += ",\"from\":";
  append_string(out, state.from);
  out += ",\"how\":";
  append_string(out, state.how);
  out += ",\"slices\":[";
  bool first = true;
  for (const Slice& s : state.slices) {
    if (!first) out += ',';
    first = false;
    out += "{\"s\":" + json_float_text(s.s) + ",\"e\":" + json_float_text(s.e);
    if (s.pitch) out += ",\"pitch\":" + f32_text(*s.pitch);
    if (s.gain_db != 0.0f) out += ",\"gain_db\":" + f32_text(s.gain_db);
    if (s.tune != 0.0f) out += ",\"tune\":" + f32_text(s.tune);
    if (s.rev) out += ",\"rev\":true";
    if (!s.name.empty()) {
      out += ",\"name\":";
      append_string(out, s.name);
    }
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace hm
