#include "engine/dsp/snib/snib_state.h"

#include <cmath>

#include "engine/util/json_record.h"
#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"
#include "engine/util/number_text.h"

namespace hm {
namespace {

constexpr std::size_t kMaxDepth = 128;

float f32(const JsonAt& at) { return static_cast<float>(json_f64(at)); }

Slice read_slice(const JsonAt& at, const JsonSourceMap& source) {
  const auto f = read_record(at, {"struct Slice", {"s", "e", "pitch", "gain_db", "tune", "rev", "name"}, {"s", "e"}},
                             source);
  Slice s;
  s.s = json_f64(*f[0]);
  s.e = json_f64(*f[1]);
  if (f[2] && !f[2]->value->is_null()) s.pitch = f32(*f[2]);
  if (f[3]) s.gain_db = f32(*f[3]);
  if (f[4]) s.tune = f32(*f[4]);
  if (f[5]) s.rev = json_bool(*f[5]);
  if (f[6]) s.name = json_text(*f[6]);
  return s;
}

SnibState read_state(const Json& doc, const JsonSourceMap& source) {
  const auto f = read_record(JsonAt{&doc, ""}, {"struct SnibState", {"source", "from", "how", "slices"}, {}}, source);
  SnibState st;
  if (f[0] && !f[0]->value->is_null()) st.source = json_text(*f[0]);
  if (f[1]) st.from = json_text(*f[1]);
  if (f[2]) st.how = json_text(*f[2]);
  if (f[3])
    for (const JsonAt& e : json_elements(*f[3], "a sequence")) st.slices.push_back(read_slice(e, source));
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

std::variant<SnibState, std::string> read_snib_state(std::string_view text) {
  JsonReadOptions options;
  options.max_depth = kMaxDepth;
  options.map_source = true;
  options.skip_byte_order_mark = false;
  const JsonReadResult doc = read_json_strict(text, options);
  if (!doc.ok()) return doc.error;
  try {
    return read_state(doc.value, *doc.source);
  } catch (const JsonShapeError& e) {
    return std::string(e.what());
  }
}

SnibState parse_snib_state(std::optional<std::string_view> text) {
  if (!text) return {};
  auto read = read_snib_state(*text);
  if (auto* state = std::get_if<SnibState>(&read)) return std::move(*state);
  return {};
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
