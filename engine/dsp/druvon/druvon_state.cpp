/*
 * Turns a DruvonState into compact JSON text and back, and picks the kit a new device starts on.
 * Reading is all or nothing: a wrong shape raises JsonShapeError, from_json catches it and returns
 * none, and parse_or_default turns that into the default state. Writer and reader list the same
 * keys by hand, so a key added to one has to be added to the other.
 */
#include "engine/dsp/druvon/druvon_state.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/util/json_record.h"
#include "engine/util/json_write.h"

namespace hm {

namespace {

// A pads key: a whole number 0..255 without sign or leading zeros.
std::optional<std::uint8_t> note_key(std::string_view key) {
  // Three digits at most keep n at 999 or less, so the sum cannot overflow, and 256 to 999 fall to
  // the check after the loop. For "38", n goes 3, then 3 * 10 + 8 = 38. "038" is refused, so one
  // pad cannot appear under two spellings.
  if (key.empty() || key.size() > 3 || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  unsigned n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 255) return std::nullopt;
  return static_cast<std::uint8_t>(n);
}

std::optional<std::string> optional_text(const std::optional<JsonAt>& at) {
  if (!at || at->value->is_null()) return std::nullopt;
  return json_text(*at);
}

ParamValues values(const JsonAt& at) {
  ParamValues out;
  for (auto& [k, v] : json_entries(at, "a map")) out[k] = json_f64(v);
  return out;
}

Assign read_assign(const JsonAt& at, const JsonSourceMap& source) {
  // f follows the order of the names listed here, so f[3] is layer. note and file are required,
  // which is why they are read without a test.
  auto f = read_record(
      at, {"struct Assign", {"note", "file", "mode", "layer", "vel", "mic", "name"}, {"note", "file"}},
      source);
  Assign a;
  a.note = static_cast<std::uint8_t>(json_unsigned(*f[0], 255, "u8"));
  a.file = json_text(*f[1]);
  if (f[2]) a.mode = json_text(*f[2]);
  // to_json writes an absent layer as null, so null has to read as absent here; vel, mic and name
  // work the same way.
  if (f[3] && !f[3]->value->is_null()) a.layer = json_unsigned(*f[3], UINT64_MAX, "u64");
  if (f[4] && !f[4]->value->is_null()) {
    const auto v = json_elements(*f[4], "a tuple of size 2");
    if (v.size() != 2)
      throw JsonShapeError("invalid length " + std::to_string(v.size()) + ", expected a tuple of size 2",
                           f[4]->pointer);
    a.vel = std::pair(static_cast<std::uint8_t>(json_unsigned(v[0], 255, "u8")),
                      static_cast<std::uint8_t>(json_unsigned(v[1], 255, "u8")));
  }
  a.mic = optional_text(f[5]);
  a.name = optional_text(f[6]);
  return a;
}

OrderedJson finite_values(const ParamValues& values) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [k, v] : values)
    if (std::isfinite(v)) out[k] = v;
  return out;
}

OrderedJson optional_json(const std::optional<std::string>& t) {
  return t ? OrderedJson(*t) : OrderedJson(nullptr);
}

}  // namespace

// Keys go out in a fixed order and pads in note order, so a state gives the same text each time.
// kit_load_key hashes this text and depends on that.
std::optional<std::string> DruvonState::to_json() const {
  if (is_default()) return std::nullopt;
  OrderedJson out = OrderedJson::object();
  out["kit"] = optional_json(kit);
  out["kit_id"] = optional_json(kit_id);
  OrderedJson pj = OrderedJson::object();
  for (const auto& [note, v] : pads) pj[std::to_string(note)] = finite_values(v);
  out["pads"] = std::move(pj);
  OrderedJson mj = OrderedJson::object();
  for (const auto& [mic, v] : mics) mj[mic] = finite_values(v);
  out["mics"] = std::move(mj);
  OrderedJson sj = OrderedJson::array();
  for (const Assign& a : samples) {
    OrderedJson j = OrderedJson::object();
    j["note"] = a.note;
    j["file"] = a.file;
    j["mode"] = a.mode;
    j["layer"] = a.layer ? OrderedJson(*a.layer) : OrderedJson(nullptr);
    j["vel"] = a.vel ? OrderedJson::array({a.vel->first, a.vel->second}) : OrderedJson(nullptr);
    j["mic"] = optional_json(a.mic);
    j["name"] = optional_json(a.name);
    sj.push_back(std::move(j));
  }
  out["samples"] = std::move(sj);
  if (mix) out["mix"] = *mix;
  if (raw) out["raw"] = true;
  return write_json(out);
}

std::optional<DruvonState> DruvonState::from_json(std::string_view text) {
  JsonReadOptions options;
  // With a repeated key the last one counts: {"raw":false,"raw":true} reads as raw true.
  options.later_key_wins = true;
  options.map_source = true;
  options.skip_byte_order_mark = false;
  JsonReadResult doc = read_json_strict(text, options);
  if (!doc.ok()) return std::nullopt;
  try {
    auto f = read_record(JsonAt{&doc.value, ""},
                         {"struct State", {"kit", "kit_id", "pads", "mics", "samples", "mix", "raw"}, {}},
                         *doc.source);
    DruvonState s;
    s.kit = optional_text(f[0]);
    s.kit_id = optional_text(f[1]);
    if (f[2]) {
      for (auto& [k, v] : json_entries(*f[2], "a map")) {
        const auto note = note_key(k);
        if (!note) throw JsonShapeError("invalid pad note " + k, v.pointer);
        s.pads[*note] = values(v);
      }
    }
    if (f[3])
      for (auto& [k, v] : json_entries(*f[3], "a map")) s.mics[k] = values(v);
    if (f[4])
      for (const JsonAt& e : json_elements(*f[4], "a sequence"))
        s.samples.push_back(read_assign(e, *doc.source));
    s.mix = optional_text(f[5]);
    if (f[6]) s.raw = json_bool(*f[6]);
    return s;
  } catch (const JsonShapeError&) {
    // One bad entry, such as a pad key "300", drops the whole text; the half-filled state is never
    // returned.
    return std::nullopt;
  }
}

DruvonState DruvonState::parse_or_default(const std::optional<std::string>& text) {
  if (!text) return {};
  return from_json(*text).value_or(DruvonState{});
}

}  // namespace hm

namespace hm {

std::string DruvonState::initial_json() {
  std::vector<InstalledKit> kits = kit_roots(kits_dir());
  // A new Druvon starts on a kit that loads.
  std::erase_if(kits, [](const InstalledKit& k) { return !k.error.empty(); });
  // Points into kits, so the vector must not change from here on.
  const InstalledKit* pick = nullptr;
  for (const auto& k : kits)
    if (!k.user && k.category == "acoustic") {
      pick = &k;
      break;
    }
  // Second choice is the first non-user kit of any category; after that, the first kit of all,
  // which can then only be a user's.
  for (const auto& k : kits)
    if (!pick && !k.user) pick = &k;
  if (!pick && !kits.empty()) pick = &kits.front();
  DruvonState state;
  if (pick) {
    state.kit = pick->path.string();
    state.kit_id = pick->id;
  } else {
    // No installed kit loads, so there is no folder to name: only the id is set, and the kit is
    // looked up in the library by it.
    load_or_fetch_kit("boom-room");
    state.kit_id = "boom-room";
  }
  // Both branches set a field, so the state is not the default one and to_json has a text to give.
  return *state.to_json();
}

}  // namespace hm
