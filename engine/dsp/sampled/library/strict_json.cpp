/*
 * Reads JSON by pulling values straight out of the text, with no document tree in between, and
 * holds the matching string escaper for output. The reading methods share one cursor, pos_, which
 * only moves forward apart from a few rewinds made to describe a fault. The caller asks for the
 * shape it expects through record, list, map or a scalar method; the containers handle brackets,
 * commas and colons and hand each value to a callback, which must consume exactly that value. A
 * mismatch ends in a thrown StrictJsonError with line and column, so there is no partial result to
 * check. A value leaves the cursor just behind itself, so finish has to be called last to refuse
 * leftover text.
 */
#include "engine/dsp/sampled/library/strict_json.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/util/json_write.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"
// The texts of a record's faults are the one record reader's.
#include "engine/util/json_record.h"

namespace hm::sampled {

namespace {
// Deeper nesting in a skipped value is refused rather than risking the stack.
constexpr int kMaxDepth = 128;
// JSON allows just these four bytes as white space; std::isspace would also let form feed and
// vertical tab through.
bool is_ws(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

// Appends to out without clearing it, quotes included. Bytes from 0x20 up, other than the quote
// and backslash, are copied as they are, so UTF-8 sequences stay intact and their validity is left
// to the caller.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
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

void StrictJson::fail(std::string_view message, std::size_t at) const {
  if (at > text_.size()) at = text_.size();
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  throw StrictJsonError(std::string(message) + " at line " + std::to_string(line) + " column " +
                        std::to_string(at - line_start));
}

void StrictJson::skip_ws() {
  while (pos_ < text_.size() && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

// Moves the cursor past white space but leaves the byte it returns unconsumed. The cast to
// unsigned char keeps byte 0xFF at 255, distinct from the -1 that means end of text.
int StrictJson::peek() {
  skip_ws();
  return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

// Run before each callback so that a text ending there gets the same message whatever type the
// callback wanted.
void StrictJson::expect_value_start() {
  if (peek() < 0) fail_here("EOF while parsing a value");
}

// Returns the decoded text and leaves the cursor behind the closing quote. The caller must have
// seen the opening quote through peek, because it is skipped unchecked.
std::string StrictJson::string_body() {
  // at the opening quote
  ++pos_;
  std::string out;
  for (;;) {
    if (pos_ >= text_.size()) fail_here("EOF while parsing a string");
    const auto c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '"') break;
    if (c < 0x20) fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (pos_ >= text_.size()) fail_here("EOF while parsing a string");
    const char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        // Reads exactly four hex digits. The length is tested first so that the loop can index
        // without further checks; on a short text the cursor goes to the end, where the error is
        // then placed.
        auto hex4 = [&]() -> long {
          if (pos_ + 4 > text_.size()) {
            pos_ = text_.size();
            fail_here("EOF while parsing a string");
          }
          long v = 0;
          for (int k = 0; k < 4; ++k) {
            const int d = hex_digit_value(text_[pos_]);
            ++pos_;
            if (d < 0) fail_here("invalid escape");
            v = v * 16 + d;
          }
          return v;
        };
        long cp = hex4();
        // A low surrogate is valid only as the second half of a pair, and that half is consumed
        // below, so meeting one here means it stands alone.
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail_here("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
            fail_here("unexpected end of hex escape");
          pos_ += 2;
          const long low = hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail_here("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else if (cp < 0x800) {
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (cp >> 18));
          out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        break;
      }
      default: fail_here("invalid escape");
    }
  }
  // Raw bytes were copied above without a look at their encoding, so the whole string is checked
  // once here. Every string returned, map and record keys included, is therefore valid UTF-8.
  if (!is_valid_utf8(out)) fail_here("invalid unicode code point");
  return out;
}

// Scans the JSON grammar by hand first, since from_chars is laxer and would take forms such as 01
// or "1." that JSON forbids. The caller must stand on a minus sign or a digit. The exact source
// text is kept in digits for error messages and for f32, which converts it again.
StrictJson::Number StrictJson::number() {
  const std::size_t start = pos_;
  auto digit = [&]() { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (!digit()) {
    if (pos_ >= text_.size()) fail_here("EOF while parsing a value");
    fail(("invalid number"), pos_ + 1);
  }
  if (text_[pos_] == '0') {
    ++pos_;
    // A leading zero must be the whole integer part: 0 and 0.5 pass, 01 is refused at the 1.
    if (digit()) fail("invalid number", pos_ + 1);
  } else {
    while (digit()) ++pos_;
  }
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (!digit()) {
      if (pos_ >= text_.size()) fail_here("EOF while parsing a value");
      fail("invalid number", pos_ + 1);
    }
    while (digit()) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digit()) {
      if (pos_ >= text_.size()) fail_here("EOF while parsing a value");
      fail("invalid number", pos_ + 1);
    }
    while (digit()) ++pos_;
  }
  Number n{};
  n.digits = text_.substr(start, pos_ - start);
  const char* first = n.digits.data();
  const char* last = first + n.digits.size();
  if (!is_float) {
    if (negative) {
      auto r = std::from_chars(first, last, n.i);
      if (r.ec == std::errc()) {
        // -0 counts as Unsigned, so unsigned_int does not refuse it as a negative number.
        n.kind = n.i == 0 ? Number::Unsigned : Number::Negative;
        return n;
      }
    } else {
      auto r = std::from_chars(first, last, n.u);
      if (r.ec == std::errc()) {
        n.kind = Number::Unsigned;
        return n;
      }
    }
  }
  // Integers beyond 64 bits read as floating point, like any other number that is no integer.
  auto r = std::from_chars(first, last, n.f);
  // Reached by fractions, exponents and integers too large for 64 bits: 18446744073709551616
  // becomes a Float, while 1e400 is refused here.
  if (r.ec != std::errc() || !std::isfinite(n.f)) fail_here("number out of range");
  n.kind = Number::Float;
  return n;
}

// Checks and discards one value of any type, to the same grammar as the values that are kept, so
// an unknown key cannot hide malformed JSON. Depth grows by one per enclosing array or object and
// bounds the recursion.
void StrictJson::skip_value(int depth) {
  if (depth > kMaxDepth) fail_here("recursion limit exceeded");
  const int c = peek();
  if (c < 0) fail_here("EOF while parsing a value");
  if (c == '"') {
    string_body();
  } else if (c == '-' || (c >= '0' && c <= '9')) {
    number();
  } else if (c == '[') {
    ++pos_;
    if (peek() == ']') {
      ++pos_;
      return;
    }
    for (;;) {
      skip_value(depth + 1);
      const int n = peek();
      if (n < 0) fail_here("EOF while parsing a list");
      ++pos_;
      if (n == ']') return;
      if (n != ',') fail_here("expected `,` or `]`");
      // Without this look ahead, "[1,]" would be reported by the next round as a missing value
      // instead of a trailing comma.
      if (peek() == ']') fail(("trailing comma"), pos_ + 1);
    }
  } else if (c == '{') {
    ++pos_;
    if (peek() == '}') {
      ++pos_;
      return;
    }
    for (;;) {
      const int q = peek();
      if (q < 0) fail_here("EOF while parsing an object");
      if (q != '"') fail("key must be a string", pos_ + 1);
      string_body();
      const int colon = peek();
      if (colon < 0) fail_here("EOF while parsing an object");
      if (colon != ':') fail("expected `:`", pos_ + 1);
      ++pos_;
      skip_value(depth + 1);
      const int n = peek();
      if (n < 0) fail_here("EOF while parsing an object");
      ++pos_;
      if (n == '}') return;
      if (n != ',') fail_here("expected `,` or `}`");
      if (peek() == '}') fail("trailing comma", pos_ + 1);
    }
  } else {
    for (std::string_view word : {"true", "false", "null"}) {
      if (static_cast<char>(c) != word[0]) continue;
      for (char w : word) {
        if (pos_ >= text_.size()) fail_here("EOF while parsing a value");
        if (text_[pos_] != w) fail("expected ident", pos_ + 1);
        ++pos_;
      }
      // Only the word itself is matched; in "truex" the x is left for whoever reads the following
      // separator to refuse.
      return;
    }
    fail("expected value", pos_ + 1);
  }
}

// Does not return: each branch ends in a throw, and callers rely on that by carrying on as if the
// type were right. The cursor must stand before the offending value, because scalars are read
// again to quote them in the message. A malformed scalar therefore reports its own syntax error
// rather than the type mismatch.
void StrictJson::invalid_type(std::string_view expected) {
  const int c = peek();
  std::string found;
  const std::size_t start = pos_;
  if (c == '"') {
    found = "string ";
    append_json_string(found, string_body());
  } else if (c == '-' || (c >= '0' && c <= '9')) {
    const Number n = number();
    if (n.kind == Number::Float) {
      found = "floating point `" + json_float_text(n.f) + "`";
    } else {
      found = "integer `" + std::string(n.digits) + "`";
    }
  } else if (c == '[') {
    found = "sequence";
    // Arrays and objects are not read through; the error is placed just behind the opening
    // bracket.
    pos_ = start + 1;
  } else if (c == '{') {
    found = "map";
    pos_ = start + 1;
  } else if (c == 't' || c == 'f' || c == 'n') {
    skip_value(0);
    found = c == 'n' ? "null" : c == 't' ? "boolean `true`" : "boolean `false`";
  } else {
    expect_value_start();
    fail("expected value", pos_ + 1);
  }
  fail_here(invalid_type_text(found, expected));
}

// Lets a caller treat null as an absent value. On false nothing but white space is consumed, so
// the value can still be read; a word such as "nul" throws instead of returning false.
bool StrictJson::null() {
  if (peek() != 'n') return false;
  skip_value(0);
  return true;
}

// Accepts an object, or an array holding the fields in the order of keys. Either way the callback
// gets the index into keys, so the order of keys is part of the format, and required holds indices
// into the same list. Unknown object keys are skipped, even when repeated; a repeated known key is
// an error.
void StrictJson::record(std::string_view struct_name, std::initializer_list<std::string_view> keys,
                        std::initializer_list<std::size_t> required,
                        const std::function<void(std::size_t)>& field) {
  const int c = peek();
  std::vector<bool> seen(keys.size(), false);
  if (c == '{') {
    ++pos_;
    bool first = true;
    for (;;) {
      int q = peek();
      if (q < 0) fail_here("EOF while parsing an object");
      if (q == '}') {
        if (!first) fail("trailing comma", pos_ + 1);
        ++pos_;
        break;
      }
      if (q != '"') fail("key must be a string", pos_ + 1);
      const std::string key = string_body();
      std::size_t index = 0;
      for (std::string_view k : keys) {
        if (k == key) break;
        ++index;
      }
      // Checked before the value is read, so the callback runs at most once per field and cannot
      // overwrite an earlier value.
      if (index < keys.size() && seen[index]) fail_here(duplicate_field_text(key));
      const int colon = peek();
      if (colon < 0) fail_here("EOF while parsing an object");
      if (colon != ':') fail("expected `:`", pos_ + 1);
      ++pos_;
      if (index < keys.size()) {
        expect_value_start();
        field(index);
        seen[index] = true;
      } else {
        skip_value(0);
      }
      const int n = peek();
      if (n < 0) fail_here("EOF while parsing an object");
      ++pos_;
      if (n == '}') break;
      if (n != ',') fail_here("expected `,` or `}`");
      first = false;
      if (peek() == '}') fail("trailing comma", pos_ + 1);
    }
    // Absence can be judged only after the closing brace, as keys may come in any order. The first
    // missing field in the order of keys is the one reported.
    std::size_t index = 0;
    for (std::string_view k : keys) {
      for (std::size_t r : required)
        if (r == index && !seen[index]) fail_here(missing_field_text(k));
      ++index;
    }
    return;
  }
  if (c == '[') {
    ++pos_;
    std::size_t count = 0;
    if (peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        // Keeps the index given to the callback, and the one used on seen, below keys.size().
        if (count == keys.size()) fail("trailing characters", pos_ + 1);
        expect_value_start();
        field(count);
        seen[count] = true;
        ++count;
        const int n = peek();
        if (n < 0) fail_here("EOF while parsing a list");
        ++pos_;
        if (n == ']') break;
        if (n != ',') fail_here("expected `,` or `]`");
        if (peek() == ']') fail("trailing comma", pos_ + 1);
      }
    }
    // Fields in an array are filled from the front, so a required index at or past count was not
    // given. Optional fields can be left out only from the end.
    for (std::size_t r : required)
      if (r >= count)
        fail_here(record_length_text(r, struct_name, keys.size()));
    return;
  }
  invalid_type(struct_name);
}

// The callback gets no index and must consume one whole element; if it reads nothing, the
// separator check below fails on the element itself.
void StrictJson::list(const std::function<void()>& element) {
  if (peek() != '[') invalid_type("a sequence");
  ++pos_;
  if (peek() == ']') {
    ++pos_;
    return;
  }
  for (;;) {
    expect_value_start();
    element();
    const int n = peek();
    if (n < 0) fail_here("EOF while parsing a list");
    ++pos_;
    if (n == ']') return;
    if (n != ',') fail_here("expected `,` or `]`");
    if (peek() == ']') fail("trailing comma", pos_ + 1);
  }
}

// Unlike record, repeated keys are not refused: entry is called for each occurrence, in text
// order, and decides which one counts.
void StrictJson::map(const std::function<void(std::string)>& entry) {
  if (peek() != '{') invalid_type("a map");
  ++pos_;
  if (peek() == '}') {
    ++pos_;
    return;
  }
  for (;;) {
    const int q = peek();
    if (q < 0) fail_here("EOF while parsing an object");
    if (q != '"') fail("key must be a string", pos_ + 1);
    std::string key = string_body();
    const int colon = peek();
    if (colon < 0) fail_here("EOF while parsing an object");
    if (colon != ':') fail("expected `:`", pos_ + 1);
    ++pos_;
    expect_value_start();
    entry(std::move(key));
    const int n = peek();
    if (n < 0) fail_here("EOF while parsing an object");
    ++pos_;
    if (n == '}') return;
    if (n != ',') fail_here("expected `,` or `}`");
    if (peek() == '}') fail("trailing comma", pos_ + 1);
  }
}

std::string StrictJson::text() {
  if (peek() != '"') invalid_type("a string");
  return string_body();
}

// Only numbers written as integers pass: 3.0 and 1e2 are type errors although their values are
// whole. An integer that is negative or above max is a value error instead, for instance 256 with
// a max of 255.
std::uint64_t StrictJson::unsigned_int(std::uint64_t max, std::string_view expected) {
  const int c = peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) invalid_type(expected);
  const std::size_t start = pos_;
  const Number n = number();
  if (n.kind == Number::Float) {
    // number has already consumed the text, and invalid_type needs to read it again to describe
    // it.
    pos_ = start;
    invalid_type(expected);
  }
  if (n.kind == Number::Negative || n.u > max)
    fail_here(invalid_value_text("integer `" + std::string(n.digits) + "`", expected));
  return n.u;
}

float StrictJson::f32() {
  const int c = peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) invalid_type("f32");
  const Number n = number();
  float f = 0;
  // Straight from the decimal text to the nearest float: no detour through double rounding.
  auto r = std::from_chars(n.digits.data(), n.digits.data() + n.digits.size(), f);
  if (r.ec != std::errc() || !std::isfinite(f)) {
    // Tells underflow from overflow, which from_chars reports with the same code. 1e-60 fits a
    // double but not a float and becomes a zero with its sign kept; 1e39 is at least 1 in size and
    // is refused.
    if (r.ec == std::errc::result_out_of_range && std::fabs(n.f) < 1 && n.kind == Number::Float)
      return n.f < 0 ? -0.0f : 0.0f;
    fail_here("number out of range");
  }
  return f;
}

double StrictJson::f64() {
  const int c = peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) invalid_type("f64");
  const Number n = number();
  // Integers were parsed into u or i and not into f, so each kind has to be converted from its own
  // member. Beyond 2^53 this can round: 9007199254740993 becomes 9007199254740992.
  if (n.kind == Number::Unsigned) return static_cast<double>(n.u);
  if (n.kind == Number::Negative) return static_cast<double>(n.i);
  return n.f;
}

std::vector<std::string> StrictJson::text_list() {
  std::vector<std::string> out;
  list([&] { out.push_back(text()); });
  return out;
}

// Reads exactly two elements and calls read_one with 0, then 1. [] and [7] are refused as invalid
// lengths, [1,2,3] as trailing characters.
template <class F>
void StrictJson::pair_of(F&& read_one) {
  if (peek() != '[') invalid_type("an array of length 2");
  ++pos_;
  for (int i = 0; i < 2; ++i) {
    if (peek() == ']')
      fail_here("invalid length " + std::to_string(i) + ", expected an array of length 2");
    if (i == 1) {
      // the comma was consumed after the first value
    }
    expect_value_start();
    read_one(i);
    const int n = peek();
    if (n < 0) fail_here("EOF while parsing a list");
    if (n == ']') {
      if (i == 0) fail_here("invalid length 1, expected an array of length 2");
      ++pos_;
      return;
    }
    ++pos_;
    if (n != ',') fail_here("expected `,` or `]`");
    if (i == 1) {
      if (peek() == ']') fail("trailing comma", pos_ + 1);
      fail("trailing characters", pos_ + 1);
    }
    if (peek() == ']') fail("trailing comma", pos_ + 1);
  }
}

std::pair<std::uint8_t, std::uint8_t> StrictJson::u8_pair() {
  std::uint8_t v[2]{};
  // The bound of 255 makes the narrowing cast lossless. The order of the two values is not
  // checked, so [9,3] is returned as it stands.
  pair_of([&](int i) { v[i] = static_cast<std::uint8_t>(unsigned_int(255, "u8")); });
  return {v[0], v[1]};
}

std::pair<std::uint64_t, std::uint64_t> StrictJson::u64_pair() {
  std::uint64_t v[2]{};
  pair_of([&](int i) { v[i] = unsigned_int(UINT64_MAX, "u64"); });
  return {v[0], v[1]};
}

// White space after the document is fine, since peek skips it; any other byte is an error.
void StrictJson::finish() {
  if (peek() >= 0) fail("trailing characters", pos_ + 1);
}

}  // namespace hm::sampled
