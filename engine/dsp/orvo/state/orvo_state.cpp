/*
 * Converts between an Orvo instance's state text and its preset name and user tables. Reading goes
 * through the strict JSON reader, then through small field helpers that throw on the first
 * mismatch; from_json turns that throw into a returned reason. orvo_state_user_slots builds on
 * from_json and fits the list to the fixed slot count.
 */
#include "engine/dsp/orvo/state/orvo_state.h"

#include <algorithm>

#include "engine/util/json_record.h"
#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"

namespace hm {
namespace {

constexpr std::size_t kMaxDepth = 128;

// Internal exception carrying the reason; from_json catches it, so callers see a returned string
// instead.
struct Unreadable {
  std::string why;
};

// The returned reference points into `obj` and is valid only as long as that object lives
// unchanged.
const Json& field(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end()) throw Unreadable{std::string("user table without \"") + key + "\""};
  return *it;
}

std::string text_field(const Json& obj, const char* key) {
  const Json& v = field(obj, key);
  if (!v.is_string()) throw Unreadable{std::string("\"") + key + "\" is not a text"};
  return v.get<std::string>();
}

std::uint64_t count_field(const Json& obj, const char* key) {
  // The reader keeps "2.0" and "2e0" as floating numbers and negatives as signed ones, so an
  // unsigned value is exactly a plain non-negative whole number.
  const Json& v = field(obj, key);
  if (!v.is_number_unsigned())
    throw Unreadable{std::string("\"") + key + "\" is not a non-negative whole number"};
  return v.get<std::uint64_t>();
}

// The first bad field in this reading order decides the reported reason. Counts are checked for
// type only; user_table_spectra clamps their range when it decodes the payload.
UserTable read_table(const Json& obj) {
  if (!obj.is_object()) throw Unreadable{"a user slot is neither null nor an object"};
  UserTable t;
  t.name = text_field(obj, "name");
  t.about = text_field(obj, "about");
  t.frames = count_field(obj, "frames");
  t.harm = count_field(obj, "harm");
  t.data = text_field(obj, "data");
  return t;
}

}  // namespace

std::variant<OrvoState, std::string> OrvoState::from_json(std::string_view text) {
  // The strict reader refuses repeated keys, deep nesting and anything but white space after
  // the value.
  const JsonReadResult read = read_json_strict(text, kMaxDepth);
  if (!read.ok()) return json_fault_text(text, read);
  const Json& root = read.value;
  if (!root.is_object()) return std::string("the state is not an object");
  OrvoState state;
  try {
    // A missing key and an explicit null both leave the preset empty.
    if (const auto it = root.find("preset"); it != root.end()) {
      if (it->is_string())
        state.preset = it->get<std::string>();
      else if (!it->is_null())
        throw Unreadable{"\"preset\" is neither a text nor null"};
    }
    if (const auto it = root.find("user"); it != root.end()) {
      if (!it->is_array()) throw Unreadable{"\"user\" is not a list"};
      // A null still takes a place in the list, so [null, {...}] puts its table in slot 1.
      // Dropping nulls would shift later tables to other indices.
      for (const Json& slot : *it) {
        if (slot.is_null())
          state.user.emplace_back();
        else
          state.user.emplace_back(read_table(slot));
      }
    }
  } catch (const Unreadable& e) {
    return e.why;
  }
  return state;
}

std::optional<std::string> OrvoState::to_json(const OrvoState& state) {
  const bool any_table =
      std::any_of(state.user.begin(), state.user.end(), [](const auto& s) { return s.has_value(); });
  // Empty slots alone do not count as content, so a state holding nothing but nulls gives no text.
  if (!state.preset && !any_table) return std::nullopt;
  OrderedJson out = OrderedJson::object();
  out["preset"] = state.preset ? OrderedJson(*state.preset) : OrderedJson(nullptr);
  OrderedJson user = OrderedJson::array();
  for (const auto& slot : state.user) {
    if (!slot) {
      // Writing null keeps the tables that follow at their own positions when the text is read
      // back.
      user.push_back(nullptr);
      continue;
    }
    OrderedJson t = OrderedJson::object();
    t["name"] = slot->name;
    t["about"] = slot->about;
    t["frames"] = slot->frames;
    t["harm"] = slot->harm;
    t["data"] = slot->data;
    user.push_back(std::move(t));
  }
  out["user"] = std::move(user);
  return write_json(out);
}

UserSlots orvo_state_user_slots(std::optional<std::string_view> text, std::optional<std::string>* fault) {
  UserSlots slots;
  // Cleared before any early return, so a reason from an earlier call cannot survive a good or
  // absent text.
  if (fault) fault->reset();
  if (!text) return slots;
  auto read = OrvoState::from_json(*text);
  auto* state = std::get_if<OrvoState>(&read);
  if (!state) {
    if (fault) *fault = std::move(std::get<std::string>(read));
    return slots;
  }
  // Bounded by both sizes: of five entries the first three are taken, and with one entry slots 1
  // and 2 stay empty.
  for (std::size_t k = 0; k < slots.size() && k < state->user.size(); ++k)
    slots[k] = std::move(state->user[k]);
  return slots;
}

}  // namespace hm
