#pragma once
// Reading command arguments. Every required argument that is missing or of the wrong kind fails
// with one text naming its key, so a panel can show it unchanged.
#include <optional>
#include <string>
#include <string_view>

#include "engine/util/json_strict.h"

namespace hm {

struct TextArg {
  std::string value;
  std::string error;  // "missing '<key>'"
  bool ok() const { return error.empty(); }
};

struct NumberArg {
  double value = 0.0;
  std::string error;  // "missing number '<key>'"
  bool ok() const { return error.empty(); }
};

// What a command answers when its arguments are not an object of fields: a number, an array, a
// text or null never stands for an empty object.
inline constexpr std::string_view kArgsNotObject = "arguments must be a JSON object";

// [any-thread] whether a command reads fields of its arguments; only the sound list reads none.
bool command_reads_fields(std::string_view command);

// [any-thread] the text under `key` of an argument object.
TextArg required_str_arg(const Json& args, std::string_view key);
// [any-thread] the text under `key` of an argument object, or none; never fails.
std::optional<std::string> optional_str_arg(const Json& args, std::string_view key);
// [any-thread] the number (whole or fractional) under `key` of an argument object.
NumberArg required_number_arg(const Json& args, std::string_view key);

// [any-thread] arguments given as text (a tool's command line): blank text is an empty object;
// anything else must be strict JSON, or the answer is an error naming where and what is wrong
// ("bad JSON at line 1 column 10: number out of range").
JsonReadResult parse_command_args(std::string_view text);

}  // namespace hm
