/*
 * Converts SnibState to and from its JSON text. Reading goes in two stages: read_json_strict
 * checks the syntax, then read_state and read_slice pick fields out of the document by their index
 * in the field-name tables. A syntax fault or a RecordError comes back from read_snib_state as
 * text, which parse_snib_state replaces with a default state. Writing builds the string by hand in
 * the order of the same tables.
 */
#include "engine/dsp/snib/snib_state.h"

#include <cmath>

#include "engine/util/json_record.h"
#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr std::size_t kMaxDepth = 128;

constexpr auto kWords = FloatWords::keep_point;
// The find and need calls in read_slice take indexes into this list, and so does kSliceRequired: 0
// and 1 are s and e. Reordering the names means renumbering those calls.
constexpr std::string_view kSliceFields[] = {"s", "e", "pitch", "gain_db", "tune", "rev", "name"};
constexpr std::size_t kSliceRequired[] = {0, 1};
constexpr std::string_view kStateFields[] = {"source", "from", "how", "slices"};

float f32(const Json& v) { return saturating_f32(record_number(v, kWords)); }

// The text reader already refused a repeated key, so the records need no source map, and a
// fault is reported by its words alone.
Slice read_slice(const Json& v) {
  const RecordFields f(v, "struct Slice", kSliceFields, nullptr, {}, kWords);
  f.check_required(kSliceRequired);
  Slice s;
  s.s = record_number(f.need(0), kWords);
  s.e = record_number(f.need(1), kWords);
  // A missing pitch and an explicit null both leave the optional empty. The null case matters
  // because f32_text writes null for a pitch that is not finite.
  if (const Json* p = f.find(2); p && !p->is_null()) s.pitch = f32(*p);
  if (const Json* g = f.find(3)) s.gain_db = f32(*g);
  if (const Json* t = f.find(4)) s.tune = f32(*t);
  if (const Json* r = f.find(5)) s.rev = record_bool(*r, kWords);
  if (const Json* n = f.find(6)) s.name = record_text(*n, kWords);
  return s;
}

SnibState read_state(const Json& doc) {
  const RecordFields f(doc, "struct SnibState", kStateFields, nullptr, {}, kWords);
  SnibState st;
  if (const Json* src = f.find(0); src && !src->is_null()) st.source = record_text(*src, kWords);
  if (const Json* from = f.find(1)) st.from = record_text(*from, kWords);
  if (const Json* how = f.find(2)) st.how = record_text(*how, kWords);
  if (const Json* slices = f.find(3)) {
    if (!slices->is_array()) record_invalid_type(*slices, "a sequence", kWords);
    st.slices.reserve(slices->size());
    for (const Json& e : *slices) st.slices.push_back(read_slice(e));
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
  // The replace handler turns invalid UTF-8 into U+FFFD, where the library's default would throw.
  // File paths and names can hold such bytes.
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::variant<SnibState, std::string> read_snib_state(std::string_view text) {
  JsonReadOptions options;
  options.max_depth = kMaxDepth;
  options.skip_byte_order_mark = false;
  const JsonReadResult doc = read_json_strict(text, options);
  if (!doc.ok()) return json_fault_text(text, doc);
  try {
    return read_state(doc.value);
  } catch (const RecordError& e) {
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
    // Start and end are written even when zero, since read_slice requires them. The other fields
    // appear only when they differ from the defaults in Slice, so a slice from 0 to 1.5 s with
    // pitch 57 and nothing else set gets just s, e and pitch.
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
