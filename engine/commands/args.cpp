/*
 * Looks up one field of a JSON argument object and checks its kind, handing back either the value
 * or a text to show. Command text is parsed here too.
 */
#include "engine/commands/args.h"

namespace hm {
namespace {

// Anything but an object has no fields and gives null. The pointer reaches into `args` and lasts
// no longer than it does.
const Json* arg_of(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

bool command_reads_fields(std::string_view command) { return command != "sound_list"; }

TextArg required_str_arg(const Json& args, std::string_view key) {
  const Json* v = arg_of(args, key);
  // A field holding JSON null is reported as missing, like one of another kind.
  if (!v || !v->is_string()) return {{}, "missing '" + std::string(key) + "'"};
  return {v->get<std::string>(), {}};
}

std::optional<std::string> optional_str_arg(const Json& args, std::string_view key) {
  const Json* v = arg_of(args, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

NumberArg required_number_arg(const Json& args, std::string_view key) {
  const Json* v = arg_of(args, key);
  if (!v || !v->is_number()) return {0.0, "missing number '" + std::string(key) + "'"};
  return {v->get<double>(), {}};
}

JsonReadResult parse_command_args(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return {Json::object(), {}, {}};
  auto r = read_json_strict(text);
  // Only the error text is rebuilt, from the fault and its position.
  if (!r.ok()) r.error = "bad JSON" + text_position(text, r.error_at) + ": " + r.fault;
  return r;
}

}  // namespace hm
