/*
 * Writes a plug-in's saved state as JSON and reads it back with its fields checked. make_saved
 * stamps the current format, version and engine on the values that write_saved_json then writes.
 * Reading gives either a Saved or a message for the user; the shape of the document is checked
 * before its format name and version. parse_saved_for also requires that the state belongs to the
 * asking plug-in.
 */
#include "clap-plugins/state.h"

#include <limits>

#include "engine/util/json_record.h"
#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"

namespace hm {
namespace {

std::string not_a_state(std::string_view why) {
  return "not an Quorvane plugin state: " + std::string(why);
}

// Null means that the key is missing; a field holding JSON null gives a valid pointer. The pointer
// is good only as long as doc lives.
const Json* field(const Json& doc, const char* key) {
  auto it = doc.find(key);
  return it == doc.end() ? nullptr : &*it;
}

}  // namespace

Saved make_saved(std::string_view plugin_id, ParamMap params, std::optional<std::string> state) {
  return Saved{std::string(kStateFormat), kStateVersion, std::string(plugin_id),
               std::string(kEngineVersion), std::move(params), std::move(state)};
}

std::string write_saved_json(const Saved& saved) {
  OrderedJson params = OrderedJson::object();
  for (const auto& [name, value] : saved.params) params[name] = value;
  OrderedJson doc = OrderedJson::object();
  doc["format"] = saved.format;
  doc["version"] = saved.version;
  doc["plugin"] = saved.plugin;
  doc["engine"] = saved.engine;
  doc["params"] = std::move(params);
  // No state is written as null, which parse_saved reads as no state, so it stays distinct from an
  // empty string.
  doc["state"] = saved.state ? OrderedJson(*saved.state) : OrderedJson(nullptr);
  return write_json(doc);
}

std::variant<Saved, std::string> parse_saved(std::string_view bytes) {
  JsonReadResult read = read_json_strict(bytes, 64);
  if (!read.ok()) return not_a_state(json_fault_text(bytes, read));
  const Json& doc = read.value;
  if (!doc.is_object()) return not_a_state("expected an object");

  Saved s;
  for (const char* key : {"format", "plugin", "engine"}) {
    const Json* v = field(doc, key);
    if (!v) return not_a_state(std::string("missing field '") + key + "'");
    if (!v->is_string()) return not_a_state(std::string("'") + key + "' is not a string");
  }
  // Indexing a const document needs the key to exist, which the loop above has established.
  s.format = doc["format"].get<std::string>();
  s.plugin = doc["plugin"].get<std::string>();
  s.engine = doc["engine"].get<std::string>();

  const Json* version = field(doc, "version");
  if (!version) return not_a_state("missing field 'version'");
  // Compared as 64 bits, so 4294967296 is refused here rather than wrapping to 0 in the 32-bit
  // read below. Negative and fractional numbers fail the first test.
  if (!version->is_number_unsigned() ||
      version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return not_a_state("'version' is not an unsigned 32-bit integer");
  s.version = version->get<std::uint32_t>();

  const Json* params = field(doc, "params");
  if (!params) return not_a_state("missing field 'params'");
  if (!params->is_object()) return not_a_state("'params' is not an object");
  for (const auto& [name, value] : params->items()) {
    // One bad value refuses the whole state, so the caller never gets part of the parameters.
    if (!value.is_number()) return not_a_state("parameter '" + name + "' is not a number");
    s.params.emplace(name, value.get<double>());
  }

  // The only optional field: missing and null both leave s.state empty.
  if (const Json* state = field(doc, "state"); state && !state->is_null()) {
    if (!state->is_string()) return not_a_state("'state' is not a string or null");
    s.state = state->get<std::string>();
  }

  // The format comes first, since a version number has meaning only within a known format.
  if (s.format != kStateFormat) return "unknown state format '" + s.format + "'";
  if (s.version >= 2)
    return "state version " + std::to_string(s.version) + " is newer than this plugin (1)";
  return s;
}

std::variant<Saved, std::string> parse_saved_for(std::string_view bytes,
                                                 std::string_view plugin_id) {
  auto parsed = parse_saved(bytes);
  // A parse error passes through unchanged; only a state that was read can fail on the plug-in id.
  if (auto* s = std::get_if<Saved>(&parsed); s && s->plugin != plugin_id)
    return "state is for " + s->plugin + ", not " + std::string(plugin_id);
  return parsed;
}

}  // namespace hm
