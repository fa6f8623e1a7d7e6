#include "engine/harlune/state.h"

#include "engine/util/json_record.h"
#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

// A string, or null for none; anything else is refused.
bool read_optional_text(const Json& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read_custom(const Json& v, std::vector<std::optional<std::string>>& out) {
  if (!v.is_array()) return false;
  out.clear();
  for (const Json& e : v) {
    std::optional<std::string> text;
    if (!read_optional_text(e, text)) return false;
    out.push_back(std::move(text));
  }
  return true;
}

constexpr std::string_view kDefaultSet = "deep-house";

}  // namespace

Parsed<HarluneState> HarluneState::from_json(std::string_view text) {
  const JsonReadResult r = read_json_strict(text);
  if (!r.ok()) return json_fault_text(text, r);
  HarluneState s;
  if (r.value.is_object()) {
    for (const auto& [key, value] : r.value.items()) {
      bool good = true;
      if (key == "set") good = read_optional_text(value, s.set);
      else if (key == "tonic") good = read_optional_text(value, s.tonic);
      else if (key == "custom") good = read_custom(value, s.custom);
      if (!good) return "\"" + echoed_text(key) + "\" has the wrong type";
    }
    return s;
  }
  if (r.value.is_array()) {
    const Json& a = r.value;
    if (a.size() > 3) return std::string("the state array has more than 3 elements");
    if (a.size() > 0 && !read_optional_text(a[0], s.set)) return std::string("the set is not a text");
    if (a.size() > 1 && !read_optional_text(a[1], s.tonic)) return std::string("the tonic is not a text");
    if (a.size() > 2 && !read_custom(a[2], s.custom)) return std::string("the custom chords are not a list");
    return s;
  }
  return std::string("the state is not an object");
}

std::string HarluneState::to_json(const HarluneState& state) {
  OrderedJson out = OrderedJson::object();
  out["set"] = state.set ? OrderedJson(*state.set) : OrderedJson(nullptr);
  if (state.tonic) out["tonic"] = *state.tonic;
  if (!state.custom.empty()) {
    OrderedJson list = OrderedJson::array();
    for (const auto& c : state.custom) list.push_back(c ? OrderedJson(*c) : OrderedJson(nullptr));
    out["custom"] = std::move(list);
  }
  return write_json(out);
}

std::string HarluneState::default_json() {
  HarluneState s;
  s.set = std::string(kDefaultSet);
  s.tonic = "A";
  return to_json(s);
}

HarluneState HarluneState::parse_or_default(std::optional<std::string_view> text, std::optional<std::string>* fault) {
  HarluneState s;
  if (fault) fault->reset();
  if (text) {
    auto parsed = from_json(*text);
    if (parsed.index() == 0) s = std::move(std::get<0>(parsed));
    else if (fault) *fault = std::move(std::get<1>(parsed));
  }
  if (!s.set) s.set = std::string(kDefaultSet);
  return s;
}

}  // namespace hm
