/*
 * Reads typed records out of JSON in two ways and words the faults. RecordFields, read_record and
 * the json_ functions work on a finished tree and throw RecordError, which shape_error_text or
 * record_error_text later ties to a place in the text. RecordReader keeps the text beside its
 * tree, visits values in text order through callbacks and throws RecordFault, which read catches.
 * read then weighs that fault against the syntax fault SyntaxScan finds and reports the one met
 * first.
 */
#include "engine/util/json_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/util/json_write.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

// Finds the JSON pointer of the value at `target` inside `node`.
bool pointer_to(const Json& node, const Json* target, Json::json_pointer& path) {
  // Nodes are compared by address, not by value, so target must point into this very tree; an
  // equal value elsewhere does not match. On success path keeps the route, while failed branches
  // take their step off again.
  if (&node == target) return true;
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      path /= it.key();
      if (pointer_to(*it, target, path)) return true;
      path.pop_back();
    }
  } else if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i) {
      path /= i;
      if (pointer_to(node[i], target, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

}  // namespace

std::string missing_field_text(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string duplicate_field_text(std::string_view field) { return "duplicate field `" + std::string(field) + "`"; }

std::string record_length_text(std::size_t length, std::string_view name, std::size_t fields) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(name) + " with " +
         std::to_string(fields) + " elements";
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string json_value_words(const Json& v, FloatWords words) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    // Only floating-point numbers depend on the chosen wording; both integer kinds are printed by
    // their exact value.
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      return "floating point `" + (words == FloatWords::shortest ? format_number(d) : json_float_text(d)) + "`";
    }
    // A user's text, so cut like every text an error repeats.
    case Json::value_t::string: return "string " + write_json(Json(echoed_text(v.get_ref<const std::string&>())));
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

void record_invalid_type(const Json& v, std::string_view expected, FloatWords words, std::string_view pointer) {
  // Throws on every path, and json_i64 relies on that by ending with this call. The error carries
  // both the pointer text and the value's address, which is of use only while the document lives.
  throw RecordError(invalid_type_text(json_value_words(v, words), expected), std::string(pointer), &v);
}

// Tells a wrong kind from a wrong value. With max 255, 256 and -1 are integers and give "invalid
// value", while 1.5 or a string gives "invalid type".
std::uint64_t record_unsigned(const Json& v, std::uint64_t max, std::string_view expected, FloatWords words,
                              std::string_view pointer) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= max) return u;
  } else if (!v.is_number_integer()) {
    record_invalid_type(v, expected, words, pointer);
  }
  throw RecordError(invalid_value_text(json_value_words(v, words), expected), std::string(pointer), &v);
}

std::string record_text(const Json& v, FloatWords words, std::string_view pointer) {
  if (!v.is_string()) record_invalid_type(v, "a string", words, pointer);
  return v.get<std::string>();
}

bool record_bool(const Json& v, FloatWords words, std::string_view pointer) {
  if (!v.is_boolean()) record_invalid_type(v, "a boolean", words, pointer);
  return v.get<bool>();
}

// Integers are accepted too and converted, so those beyond 2^53 may be rounded.
double record_number(const Json& v, FloatWords words, std::string_view pointer) {
  if (!v.is_number()) record_invalid_type(v, "f64", words, pointer);
  return v.get<double>();
}

// Looks up every field once, by name in an object or by position in an array, and keeps pointers
// into value, which must therefore outlive this object. Keys of an object that the record does not
// name are ignored.
RecordFields::RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
                           const JsonSourceMap* source, std::string_view pointer, FloatWords words)
    : value_(&value), source_(source), pointer_(pointer), name_(name), names_(names) {
  if (names.size() > kInline) more_.assign(names.size(), nullptr);
  // found_ points at inline_ or into the buffer of more_, so more_ must not be resized from here
  // on.
  found_ = names.size() > kInline ? more_.data() : inline_;
  if (value.is_object()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The text reader keeps a repeated key's later value; only a field of the record may not repeat.
      if (source && source->repeats(pointer, names[i]))
        fail(duplicate_field_text(names[i]));
      auto it = value.find(std::string(names[i]));
      if (it != value.end()) found_[i] = &*it;
    }
  } else if (value.is_array()) {
    // Set before need is called, because need picks the length message by it.
    array_ = true;
    // Asking for the index just past the last name makes need throw the length fault. A shorter
    // array passes here; its missing places are reported once they are needed.
    if (value.size() > names.size()) (void)need(names.size());
    for (std::size_t i = 0; i < value.size(); ++i) found_[i] = &value[i];
  } else {
    record_invalid_type(value, name, words, pointer);
  }
}

void RecordFields::fail(const std::string& message) const {
  throw RecordError(message, std::string(pointer_), value_);
}

// For an object, i has to be a valid field index, since the missing name is looked up by it. The
// out-of-range index from the constructor occurs for arrays alone.
const Json& RecordFields::need(std::size_t i) const {
  if (i < names_.size() && found_[i]) return *found_[i];
  if (array_) fail(record_length_text(value_->size(), name_, names_.size()));
  fail(missing_field_text(names_[i]));
}

void RecordFields::check_required(std::span<const std::size_t> required) const {
  for (std::size_t i : required) (void)need(i);
}

std::string RecordFields::pointer(std::size_t i) const {
  // A field "gain" of the record at "/bands/2" is "/bands/2/gain", or "/bands/2/0" when the record
  // is written as an array and "gain" is its first field.
  return std::string(pointer_) + "/" + (array_ ? std::to_string(i) : pointer_token(names_[i]));
}

RecordAt RecordFields::at(std::size_t i) const {
  // Without a source map there is no place to give, so the result stays empty.
  if (!source_) return {};
  return {source_, pointer(i)};
}

JsonAt JsonAt::child(std::string_view key) const {
  // The key must be present: operator[] on a constant object does not add one. json_entries meets
  // this by passing keys it has just read from the same object.
  return {&(*value)[std::string(key)], pointer + "/" + pointer_token(key)};
}

JsonAt JsonAt::element(std::size_t index) const {
  return {&(*value)[index], pointer + "/" + std::to_string(index)};
}

// Returns one slot per field in the order of the shape. An absent optional field leaves its slot
// empty, and the first absent required field in that order throws.
std::vector<std::optional<JsonAt>> read_record(const JsonAt& at, const RecordShape& shape,
                                               const JsonSourceMap& source) {
  const std::span<const std::string_view> names(shape.fields.begin(), shape.fields.size());
  const RecordFields f(*at.value, shape.name, names, &source, at.pointer, FloatWords::keep_point);
  std::vector<std::optional<JsonAt>> out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (const Json* v = f.find(i)) out[i] = JsonAt{v, f.pointer(i)};
    else if (std::find(shape.required.begin(), shape.required.end(), names[i]) != shape.required.end())
      (void)f.need(i);
  }
  return out;
}

std::string json_text(const JsonAt& at) { return record_text(*at.value, FloatWords::keep_point, at.pointer); }

bool json_bool(const JsonAt& at) { return record_bool(*at.value, FloatWords::keep_point, at.pointer); }

double json_f64(const JsonAt& at) { return record_number(*at.value, FloatWords::keep_point, at.pointer); }

std::uint64_t json_unsigned(const JsonAt& at, std::uint64_t max, std::string_view expected) {
  return record_unsigned(*at.value, max, expected, FloatWords::keep_point, at.pointer);
}

std::int64_t json_i64(const JsonAt& at) {
  const Json& v = *at.value;
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  // The tree holds non-negative integers as unsigned, so ordinary positive values arrive here.
  // 9223372036854775807 still fits; one more is an "invalid value" and not a wrong type.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    throw RecordError(invalid_value_text(json_value_words(v, FloatWords::keep_point), "i64"), at.pointer, &v);
  }
  record_invalid_type(v, "i64", FloatWords::keep_point, at.pointer);
}

std::vector<std::pair<std::string, JsonAt>> json_entries(const JsonAt& at,
                                                         std::string_view expected) {
  if (!at.value->is_object()) record_invalid_type(*at.value, expected, FloatWords::keep_point, at.pointer);
  std::vector<std::pair<std::string, JsonAt>> out;
  for (auto it = at.value->begin(); it != at.value->end(); ++it)
    out.emplace_back(it.key(), at.child(it.key()));
  return out;
}

std::vector<JsonAt> json_elements(const JsonAt& at, std::string_view expected) {
  if (!at.value->is_array()) record_invalid_type(*at.value, expected, FloatWords::keep_point, at.pointer);
  std::vector<JsonAt> out;
  for (std::size_t i = 0; i < at.value->size(); ++i) out.push_back(at.element(i));
  return out;
}

// Uses the pointer the error already carries, unlike record_error_text, which finds the place by
// searching the document for the value's address.
std::string shape_error_text(const RecordError& e, const JsonSourceMap& source) {
  return e.what() + source.position(e.pointer);
}

std::string record_error_text(const RecordError& e, const Json& document, const JsonSourceMap& source) {
  Json::json_pointer path;
  // An error without a value, or with one that is not part of this document, keeps its message but
  // gets no position.
  if (!e.at || !pointer_to(document, e.at, path)) return e.what();
  return e.what() + source.position(path.to_string());
}

// ---- Records read in the order of the text ----

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Ranks order faults met at one byte: a check before the value there, a fault of reading the
// value, a check of the value read.
enum Phase : std::size_t { kBefore = 0, kReading = 1, kAfter = 2 };
// Byte 10 has ranks 30 to 32 and byte 11 starts at 33, so the earlier byte comes first whatever
// the phase, and the phase decides only within one byte.
std::size_t rank_of(std::size_t at, Phase phase) { return 3 * at + phase; }

// A skipped value may nest this many levels below itself; deeper is refused.
constexpr std::size_t kSkipDepth = 128;
// The tree reader's own limit lies past any the records reach (their own levels and a skipped
// value's), so that their fault is the one met first.
constexpr std::size_t kTreeDepth = 4096;

// Checks JSON grammar without building values. Each reading method moves pos over what it accepts
// and returns true, or records the fault and returns false, so callers must stop at the first
// false.
struct SyntaxScan {
  std::string_view t;
  std::size_t pos = 0;
  std::size_t depth_limit = SIZE_MAX;  // containers open around a value
  bool whole = true;                   // the whole text, not one value
  std::optional<TextFault> fault;

  // at is the place shown to the user, mostly just past the offending byte. token is the byte
  // where the value or sign being read begins, and it decides the rank. The result is false so
  // that callers can return it directly.
  bool fail(std::string words, std::size_t at, std::size_t token) {
    fault = TextFault{std::move(words), at, rank_of(token, kReading)};
    return false;
  }
  // Skips white space and returns the next byte without consuming it. The cast keeps bytes above
  // 127 positive, so -1 can only mean the end of the text.
  int peek() {
    while (pos < t.size() && is_ws(t[pos])) ++pos;
    return pos < t.size() ? static_cast<unsigned char>(t[pos]) : -1;
  }

  bool string_body() {  // at the opening quote
    // The opening quote is the token for the whole string, so all its faults rank at the start,
    // however far in they lie.
    const std::size_t token = pos++;
    auto eof = [&] { return fail("EOF while parsing a string", t.size(), token); };
    for (;;) {
      if (pos >= t.size()) return eof();
      const auto c = static_cast<unsigned char>(t[pos++]);
      if (c == '"') break;
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", pos, token);
      if (c != '\\') continue;
      if (pos >= t.size()) return eof();
      const char e = t[pos++];
      if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') continue;
      if (e != 'u') return fail("invalid escape", pos, token);
      long cp = 0;
      // Reads four hex digits into v and leaves pos after them. When fewer than four characters
      // remain, the fault is placed at the end of the text.
      auto hex4 = [&](long& v) {
        if (pos + 4 > t.size()) {
          pos = t.size();
          return eof();
        }
        v = 0;
        for (int k = 0; k < 4; ++k) {
          const int d = hex_digit_value(t[pos]);
          ++pos;
          if (d < 0) return fail("invalid escape", pos, token);
          v = v * 16 + d;
        }
        return true;
      };
      if (!hex4(cp)) return false;
      if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape", pos, token);
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (pos + 2 > t.size() || t[pos] != '\\' || t[pos + 1] != 'u')
          return fail("unexpected end of hex escape", pos, token);
        pos += 2;
        long low = 0;
        if (!hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", pos, token);
      }
    }
    // Escapes are ASCII and stand for whole characters, so the raw bytes are valid UTF-8 exactly
    // when the string they write is.
    if (!is_valid_utf8(t.substr(token + 1, pos - token - 2))) return fail("invalid unicode code point", pos, token);
    return true;
  }

  // Follows the JSON grammar: optional minus, digits without a leading zero, then an optional
  // fraction and exponent. It starts on a minus or a digit, which run has already checked.
  bool number() {
    const std::size_t start = pos;
    auto digit = [&] { return pos < t.size() && is_digit(t[pos]); };
    auto need_digit = [&] {
      if (digit()) return true;
      if (pos >= t.size()) return fail("EOF while parsing a value", pos, start);
      return fail("invalid number", pos + 1, start);
    };
    bool is_float = false;
    if (t[pos] == '-') ++pos;
    if (!need_digit()) return false;
    // need_digit has just confirmed a byte here, so t[pos] may be read without another check.
    if (t[pos] == '0') {
      ++pos;
      // "01" is refused at its second digit, since a leading zero must stand alone before a
      // fraction or an exponent.
      if (digit()) return fail("invalid number", pos + 1, start);
    } else {
      while (digit()) ++pos;
    }
    if (pos < t.size() && t[pos] == '.') {
      is_float = true;
      ++pos;
      if (!need_digit()) return false;
      while (digit()) ++pos;
    }
    if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
      is_float = true;
      ++pos;
      if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
      if (!need_digit()) return false;
      while (digit()) ++pos;
    }
    const char* first = t.data() + start;
    const char* last = t.data() + pos;
    if (!is_float) {
      std::int64_t i = 0;
      std::uint64_t u = 0;
      // A minus sign selects the signed range and its absence the unsigned one, so whole numbers
      // from -2^63 to 2^64 - 1 pass here.
      if (t[start] == '-' ? std::from_chars(first, last, i).ec == std::errc() : std::from_chars(first, last, u).ec == std::errc())
        return true;
    }
    // Integers beyond 64 bits read as floating point, like any other number that is no integer.
    double f = 0;
    // from_chars reports values too large and too small alike, so both 1e400 and 1e-400 are out of
    // range.
    if (std::from_chars(first, last, f).ec != std::errc() || !std::isfinite(f))
      return fail("number out of range", pos, start);
    return true;
  }

  bool literal(int c) {
    const std::size_t start = pos;
    // run calls this for t, f or n only, so the first letter settles which word has to follow.
    const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
    for (char w : word) {
      if (pos >= t.size()) return fail("EOF while parsing a value", pos, start);
      if (t[pos] != w) return fail("expected ident", pos + 1, start);
      ++pos;
    }
    return true;
  }

  // Leaves pos just after the colon, where the member's value begins. run calls it after an
  // opening brace and after each comma in an object.
  bool key_and_colon() {
    const int q = peek();
    if (q < 0) return fail("EOF while parsing an object", pos, pos);
    if (q != '"') return fail("key must be a string", pos + 1, pos);
    if (!string_body()) return false;
    const int colon = peek();
    if (colon < 0) return fail("EOF while parsing an object", pos, pos);
    if (colon != ':') return fail("expected `:`", pos + 1, pos);
    ++pos;
    return true;
  }

  // Each outer turn reads the start of one value; the inner loop closes containers after a value
  // until a comma asks for the next. In [1,{"a":2}] the bracket is pushed, 1 is read, the comma
  // leads to the brace, and after 2 both containers are popped in one inner run. The vector stands
  // in for recursion, so deep nesting does not use up the call stack.
  bool run() {
    std::vector<char> open;  // the brackets of the containers being read
    for (;;) {
      // Tested before the value is looked at, so with a limit of 128 the fault arises where a
      // value would start inside 129 open containers. Its rank comes before any fault of that
      // value.
      if (open.size() > depth_limit) {
        fault = TextFault{"recursion limit exceeded", pos, rank_of(pos, kBefore)};
        return false;
      }
      const int c = peek();
      if (c < 0) return fail("EOF while parsing a value", pos, pos);
      if (c == '"') {
        if (!string_body()) return false;
      } else if (c == '-' || is_digit(static_cast<char>(c))) {
        if (!number()) return false;
      } else if (c == '[' || c == '{') {
        ++pos;
        const char close = c == '[' ? ']' : '}';
        // An empty container is finished at once and is not pushed, so it does not count towards
        // the depth.
        if (peek() == close) {
          ++pos;
        } else {
          open.push_back(static_cast<char>(c));
          // For an object the first key has to be consumed before the loop comes round, because
          // the loop expects a value.
          if (c == '{' && !key_and_colon()) return false;
          continue;
        }
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!literal(c)) return false;
      } else {
        return fail("expected value", pos + 1, pos);
      }
      // after a value: close what ends here, up to the next value
      for (;;) {
        if (open.empty()) {
          // A scan of one value stops here and leaves what follows unread.
          if (!whole) return true;
          if (peek() >= 0) return fail("trailing characters", pos + 1, pos);
          return true;
        }
        const bool list = open.back() == '[';
        const int n = peek();
        const std::size_t at = pos;
        if (n < 0) return fail(list ? "EOF while parsing a list" : "EOF while parsing an object", pos, pos);
        ++pos;
        if (n == (list ? ']' : '}')) {
          open.pop_back();
          continue;
        }
        if (n != ',') return fail(list ? "expected `,` or `]`" : "expected `,` or `}`", pos, at);
        // Looked at before the next value, so that a bracket after a comma gets this message and
        // not "expected value" or the one about keys.
        if (peek() == (list ? ']' : '}')) return fail("trailing comma", pos + 1, pos);
        if (!list && !key_and_colon()) return false;
        break;
      }
    }
  }
};

// A type of its own for throwing out of nested callbacks, so the handler in RecordReader::read
// catches these faults and lets other exceptions through.
struct RecordFault {
  TextFault fault;
};

}  // namespace

// Scanning may start past the beginning, but the places it returns still count from the start of
// the whole text.
std::optional<TextFault> json_syntax_fault(std::string_view text, std::size_t from) {
  SyntaxScan scan;
  scan.t = text;
  scan.pos = from;
  if (scan.run()) return std::nullopt;
  return scan.fault;
}

std::string json_fault_text(std::string_view text, const JsonReadResult& failed) {
  // The depth and number-range faults are returned without a position; the other texts get one
  // where a place is known.
  if (failed.fault.starts_with("nesting deeper than")) return "recursion limit exceeded";
  if (failed.fault == "number out of range") return failed.fault;
  // A reader that skipped a byte-order mark read the JSON after it; one that refused it stopped at
  // its first byte.
  const std::size_t from = text.starts_with("\xEF\xBB\xBF") && !failed.refused_mark ? 3 : 0;
  if (const auto fault = json_syntax_fault(text, from))
    return fault->words + text_position(text, std::min(fault->at, text.size()));
  // Well-formed JSON refused for what it holds, a key given twice: the strict reader's own words.
  if (!failed.fault.empty()) return failed.fault + text_position(text, std::min(failed.error_at, text.size()));
  return failed.error;
}

// A repeated key does not stop the reading, since the record decides later whether it matters, and
// a text that breaks off keeps the values read so far. That lets read report a record fault that
// comes before the syntax fault.
RecordReader::RecordReader(std::string_view text) : text_(text) {
  JsonReadOptions options;
  options.max_depth = kTreeDepth;
  options.later_key_wins = true;
  options.map_source = true;
  options.skip_byte_order_mark = false;
  options.keep_partial = true;
  read_ = read_json_strict(text, options);
}

std::optional<std::string> RecordReader::read(const std::function<void(const JsonNode&)>& root) {
  // Faults thrown by the callbacks are held back here, because a syntax fault may lie earlier in
  // the text.
  std::optional<TextFault> record;
  // A text that stopped before its first value holds no record to read.
  if (read_.source && !unread(0)) {
    try {
      root(JsonNode{&read_.value, 0});
    } catch (const RecordFault& f) {
      record = f.fault;
    }
  }
  std::optional<TextFault> syntax;
  // The tree reader takes a NUL byte for the end of the text.
  if (!read_.ok() || text_.find('\0') != std::string_view::npos) syntax = json_syntax_fault(text_);
  // Well-formed but deeper than the tree reader goes.
  if (!read_.ok() && !syntax)
    syntax = TextFault{"recursion limit exceeded", read_.error_at, rank_of(read_.error_at, kReading)};
  // The lower rank wins, and the record's fault wins a tie. In {"gain":"x" ?} with a numeric gain,
  // the wrong type is met at the end of "x", before the stray question mark, and is reported.
  const std::optional<TextFault>& first = record && (!syntax || record->rank <= syntax->rank) ? record : syntax;
  if (!first) return std::nullopt;
  return first->words + text_position(text_, std::min(first->at, text_.size()));
}

void RecordReader::fail(std::string words, std::size_t at, std::size_t rank) const {
  throw RecordFault{TextFault{std::move(words), at, rank}};
}

bool RecordReader::unread(std::uint32_t id) const {
  // Both offsets point just past a byte of the value, so 0 can stand for a place not reached: no
  // end means unfinished, and no opening bracket either means that nothing was read.
  return read_.source->end(id) == 0 && read_.source->open(id) == 0;
}

bool RecordReader::unfinished(std::uint32_t id) const { return read_.source->end(id) == 0; }

std::size_t RecordReader::stop(const JsonNode& n) const {
  std::size_t end = read_.source->end(n.id);
  // The tree reader saw a number end at the byte after it.
  if (n.value->is_number() && end > 0 && !is_digit(text_[end - 1])) --end;
  return end;
}

std::string_view RecordReader::number_text(const JsonNode& n) const {
  // Works back from the end of the number to its start, to get the digits as written and not as
  // the tree stored them.
  const std::size_t end = stop(n);
  const std::size_t start = json_number_start(text_, end);
  return text_.substr(start, end - start);
}

void RecordReader::check_number(const JsonNode& n) const {
  if (!n.value->is_number_float()) return;
  // The tree reader takes a number too small for a double as 0; reading it as written refuses it.
  const std::string_view digits = number_text(n);
  double f = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), f).ec != std::errc() || !std::isfinite(f))
    fail("number out of range", stop(n), rank_of(static_cast<std::size_t>(digits.data() - text_.data()), kReading));
}

// A container is refused at its opening bracket, before its contents are read, while other values
// are refused at their end. The rank uses at - 1, the last byte consumed, so a fault at a later
// byte loses to this one.
void RecordReader::invalid_type(const JsonNode& n, std::string_view expected) {
  const Json& v = *n.value;
  std::string found;
  if (v.is_array() || v.is_object()) {
    const std::size_t at = read_.source->open(n.id);
    fail(invalid_type_text(v.is_array() ? "sequence" : "map", expected), at, rank_of(at - 1, kAfter));
  }
  if (v.is_string()) {
    found = "string ";
    append_json_string(found, echoed_text(v.get_ref<const std::string&>()));
  } else if (v.is_number()) {
    // A number that is out of range says so before its type is judged.
    check_number(n);
    found = v.is_number_float() ? "floating point `" + json_float_text(v.get<double>()) + "`"
                                : "integer `" + std::string(number_text(n)) + "`";
  } else {
    found = json_value_words(v, FloatWords::keep_point);
  }
  const std::size_t at = stop(n);
  fail(invalid_type_text(found, expected), at, rank_of(at - 1, kAfter));
}

JsonNode RecordReader::element(const JsonNode& array, std::size_t index) const {
  // The tree's elements and the source map's children run in parallel, so one index serves both
  // and must be below both sizes.
  return JsonNode{&(*array.value)[index], read_.source->children(array.id)[index]};
}

// Steps over white space and at most one comma to the first byte of what follows, or to the end of
// the text.
std::size_t RecordReader::next_value(std::size_t from) const {
  std::size_t i = from;
  while (i < text_.size() && is_ws(text_[i])) ++i;
  if (i < text_.size() && text_[i] == ',') ++i;
  while (i < text_.size() && is_ws(text_[i])) ++i;
  return i;
}

// Handles an array that already has all its places when the text breaks. In [1,2,x with two
// places, the x is refused as "trailing characters" with rank kBefore, which comes ahead of the
// syntax fault at that byte. It returns quietly when the last element is itself unfinished or no
// comma follows.
void RecordReader::refuse_more(const JsonNode& array, std::span<const std::uint32_t> kids, std::size_t places) const {
  if (kids.empty() || kids.size() != places || unfinished(kids.back())) return;
  const JsonNode last{&(*array.value)[places - 1], kids.back()};
  std::size_t i = stop(last);
  while (i < text_.size() && is_ws(text_[i])) ++i;
  if (i >= text_.size() || text_[i] != ',') return;
  i = next_value(i);
  if (i < text_.size() && text_[i] == ']') return;  // "trailing comma", the text's own fault
  fail("trailing characters", i + 1, rank_of(i, kBefore));
}

// Pairs each occurrence of a repeated key with its own value. The tree keeps the last one and
// replaced holds the earlier ones in order: for a = 1, 2, 3 the calls give 1, 2 and then the
// tree's 3. It counts calls in seen, so call it once per member, in text order, with one map for
// each object.
JsonNode RecordReader::member_value(const JsonNode& object, std::uint32_t member,
                                    std::unordered_map<std::string_view, std::size_t>& seen) const {
  const std::string_view key = read_.source->key(member);
  if (const std::vector<Json>* earlier = read_.source->replaced(object.id, key)) {
    const std::size_t index = seen[key]++;
    if (index < earlier->size()) return JsonNode{&(*earlier)[index], member};
  }
  return JsonNode{&object.value->find(key).value(), member};
}

void RecordReader::check_skipped(const JsonNode& n) const {
  // No opening bracket means a plain value, where only a number can still be at fault.
  if (read_.source->open(n.id) == 0) {
    check_number(n);
    return;
  }
  // A skipped value is read as text, with its own nesting limit.
  SyntaxScan scan;
  scan.t = text_;
  // open is the offset just past the bracket, so one step back puts the scan on it.
  scan.pos = read_.source->open(n.id) - 1;
  scan.depth_limit = kSkipDepth;
  scan.whole = false;
  if (!scan.run()) throw RecordFault{*scan.fault};
}

// Hands the fields to the callback in text order, by their index in keys, and accepts an object or
// an array. Because each value is checked when it is met, the first fault thrown is also the first
// in the text. Missing fields can be judged only at the closing bracket and so come last.
void RecordReader::record(const JsonNode& n, std::string_view name, std::initializer_list<std::string_view> keys,
                          std::initializer_list<std::size_t> required,
                          const std::function<void(std::size_t, const JsonNode&)>& field) {
  const JsonSourceMap& map = *read_.source;
  const std::span<const std::uint32_t> kids = map.children(n.id);
  if (n.value->is_object()) {
    std::vector<bool> seen(keys.size());
    std::unordered_map<std::string_view, std::size_t> repeats;
    for (std::uint32_t member : kids) {
      const std::string_view key = map.key(member);
      const auto found = std::find(keys.begin(), keys.end(), key);
      const std::size_t index = static_cast<std::size_t>(found - keys.begin());
      // A field given again is refused at its key, before the text goes on.
      if (found != keys.end() && seen[index]) {
        // The key was seen before, so the map has an entry for its repetition.
        const std::size_t at = *map.repeat_at(n.id, key);
        fail(duplicate_field_text(key), at, rank_of(at - 1, kAfter));
      }
      if (unread(member)) return;  // the text stopped after this key
      if (found == keys.end()) {
        check_skipped(member_value(n, member, repeats));
        continue;
      }
      seen[index] = true;
      field(index, member_value(n, member, repeats));
    }
    // With the closing brace missing, an absent field may merely not have been reached, so the
    // text's own fault is left to speak.
    if (unfinished(n.id)) return;
    // The first missing field in declaration order is the one named.
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (!seen[i] && std::find(required.begin(), required.end(), i) != required.end()) {
        const std::size_t at = map.end(n.id);
        fail(missing_field_text(keys.begin()[i]), at, rank_of(at - 1, kAfter));
      }
    return;
  }
  if (n.value->is_array()) {
    const std::size_t count = kids.size();
    for (std::size_t i = 0; i < count && i < keys.size(); ++i) field(i, element(n, i));
    if (count > keys.size()) {
      // Places the fault at the first byte of the first surplus element, after the known ones have
      // been read.
      const std::size_t at = next_value(stop(element(n, keys.size() - 1)));
      fail("trailing characters", at + 1, rank_of(at, kBefore));
    }
    if (unfinished(n.id)) {
      refuse_more(n, kids, keys.size());
      return;
    }
    for (std::size_t r : required)
      if (r >= count) {
        const std::size_t at = map.end(n.id);
        // The length named is the first missing required place, not the element count: one element
        // with places 0 and 2 required gives "invalid length 2".
        fail(record_length_text(r, name, keys.size()), at, rank_of(at - 1, kAfter));
      }
    return;
  }
  invalid_type(n, name);
}

void RecordReader::list(const JsonNode& n, const std::function<void(const JsonNode&)>& element_of) {
  if (!n.value->is_array()) invalid_type(n, "a sequence");
  const std::size_t count = n.value->size();
  for (std::size_t i = 0; i < count; ++i) element_of(element(n, i));
}

// Every occurrence of a repeated key is passed on with its own value, in text order, so the
// callback decides what a repetition means.
void RecordReader::map(const JsonNode& n, const std::function<void(std::string_view, const JsonNode&)>& entry) {
  if (!n.value->is_object()) invalid_type(n, "a map");
  const JsonSourceMap& map = *read_.source;
  std::unordered_map<std::string_view, std::size_t> repeats;
  for (std::uint32_t member : map.children(n.id)) {
    if (unread(member)) return;
    entry(map.key(member), member_value(n, member, repeats));
  }
}

std::string RecordReader::text(const JsonNode& n) {
  if (!n.value->is_string()) invalid_type(n, "a string");
  return n.value->get<std::string>();
}

std::vector<std::string> RecordReader::text_list(const JsonNode& n) {
  std::vector<std::string> out;
  list(n, [&](const JsonNode& e) { out.push_back(text(e)); });
  return out;
}

std::uint64_t RecordReader::unsigned_int(const JsonNode& n, std::uint64_t max, std::string_view expected) {
  const Json& v = *n.value;
  if (!v.is_number() || v.is_number_float()) invalid_type(n, expected);
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= max) return v.get<std::uint64_t>();
  // The tree stores -0 as a signed integer, so it misses the unsigned test above and is accepted
  // here as 0.
  if (!v.is_number_unsigned() && v.get<std::int64_t>() == 0) return 0;  // "-0"
  const std::size_t at = stop(n);
  fail(invalid_value_text("integer `" + std::string(number_text(n)) + "`", expected), at, rank_of(at - 1, kAfter));
}

float RecordReader::f32(const JsonNode& n) {
  const Json& v = *n.value;
  if (!v.is_number()) invalid_type(n, "f32");
  check_number(n);
  const std::string_view digits = number_text(n);
  float f = 0;
  // Straight from the decimal text to the nearest float: no detour through double rounding.
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), f);
  if (r.ec != std::errc() || !std::isfinite(f)) {
    // Out of range covers both ends, and the double tells them apart: 1e-50 becomes 0 and -1e-50
    // becomes -0, while 1e50 is refused.
    if (r.ec == std::errc::result_out_of_range && v.is_number_float() && std::fabs(v.get<double>()) < 1)
      return v.get<double>() < 0 ? -0.0f : 0.0f;
    const std::size_t at = stop(n);
    fail("number out of range", at, rank_of(at - 1, kAfter));
  }
  return f;
}

double RecordReader::f64(const JsonNode& n) {
  if (!n.value->is_number()) invalid_type(n, "f64");
  check_number(n);
  return n.value->get<double>();
}

std::pair<std::uint64_t, std::uint64_t> RecordReader::pair(const JsonNode& n, std::uint64_t max, std::string_view expected) {
  if (!n.value->is_array()) invalid_type(n, "an array of length 2");
  const std::span<const std::uint32_t> kids = read_.source->children(n.id);
  std::uint64_t v[2] = {};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i >= kids.size()) {
      // Elements may be missing only because the text broke off, so no length fault is raised.
      if (unfinished(n.id)) return {};  // the text's own fault comes first
      // The length is refused at the closing bracket, before reading on.
      const std::size_t at = read_.source->end(n.id) - 1;
      fail("invalid length " + std::to_string(i) + ", expected an array of length 2", at, rank_of(at, kBefore));
    }
    v[i] = unsigned_int(element(n, i), max, expected);
  }
  // Surplus elements are looked for only after both numbers have passed, so a fault in either of
  // those is named first.
  if (kids.size() > 2) {
    const std::size_t at = next_value(stop(element(n, 1)));
    fail("trailing characters", at + 1, rank_of(at, kBefore));
  }
  if (unfinished(n.id)) refuse_more(n, kids, 2);
  return {v[0], v[1]};
}

}  // namespace hm
