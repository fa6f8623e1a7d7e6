/*
 * Turns a JSON tree into text by a recursive walk that appends to one string. Objects and arrays
 * are laid out here, floats go through json_float_text, and the other values are left to the
 * library's dump. Compact and indented output share the walk and differ only in the indent passed,
 * -1 or 2. append_json_string works without a tree and escapes straight into the caller's buffer.
 */
#include "engine/util/json_write.h"

#include <cmath>

#include "engine/util/number_text.h"

namespace hm {
namespace {

// level is the depth of v itself: with indent 2, the 1 in {"a":[1]} gets four spaces and its
// closing bracket two.
template <class J>
void write_value(const J& v, int indent, int level, std::string& out) {
  auto newline = [&](int lv) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * lv), ' ');
  };
  switch (v.type()) {
    case J::value_t::object: {
      // Returning before any newline keeps an empty object on one line in the indented form too.
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(level + 1);
        // Wrapping the key as a JSON string lets dump quote and escape it; the replace handler
        // puts U+FFFD for malformed UTF-8, where the default would throw.
        out += J(it.key()).dump(-1, ' ', false, J::error_handler_t::replace);
        out += indent < 0 ? ":" : ": ";
        write_value(it.value(), indent, level + 1, out);
      }
      newline(level);
      out += '}';
      return;
    }
    case J::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        newline(level + 1);
        write_value(e, indent, level + 1, out);
      }
      newline(level);
      out += ']';
      return;
    }
    case J::value_t::number_float:
      out += json_float_text(v.template get<double>());
      return;
    default:  // strings, whole numbers, booleans, null
      out += v.dump(-1, ' ', false, J::error_handler_t::replace);
      return;
  }
}

template <class J>
std::string write_with(const J& v, int indent) {
  std::string out;
  write_value(v, indent, 0, out);
  return out;
}

}  // namespace

// Malformed UTF-8 is copied through here, not replaced as in write_value.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string json_float_text(double v) {
  if (!std::isfinite(v)) return "null";
  std::string t = format_number(v);
  // A float that prints as a whole number keeps a fraction so that it reads back as a float.
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  return t;
}

std::string write_json(const Json& value) { return write_with(value, -1); }
std::string write_json(const OrderedJson& value) { return write_with(value, -1); }
std::string write_json_pretty(const Json& value) { return write_with(value, 2); }
std::string write_json_pretty(const OrderedJson& value) { return write_with(value, 2); }

}  // namespace hm
