#pragma once
// JSON texts the system writes: numbers through the shared formatter (a whole float keeps
// its ".0", exponents are plain: "1e-7"), non-finite numbers as null, strings as UTF-8.
#include <string>
#include <string_view>

#include "engine/util/json_strict.h"

namespace hm {

// [any-thread] compact: no white space
std::string write_json(const Json& value);
std::string write_json(const OrderedJson& value);
// [any-thread] two spaces per level, one key per line, no newline after the last brace
std::string write_json_pretty(const Json& value);
std::string write_json_pretty(const OrderedJson& value);

// [any-thread] a JSON string literal with quotes, backslashes and control characters escaped,
// other bytes as they are
void append_json_string(std::string& out, std::string_view text);

// [any-thread] one float as a JSON number text ("1.0", "0.5", "1e-7"); null when not finite.
std::string json_float_text(double v);

}  // namespace hm
