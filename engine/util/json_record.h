#pragma once
// Reading records out of a JSON document the way the system's document formats describe them:
// a record is an object of named fields or an array of the field values in declaration order;
// an unknown key is skipped; a field given twice, a missing required field and a value of the
// wrong kind reject the whole document. Faults are thrown as RecordError and worded like
// "missing field `note`", "duplicate field `name`", "invalid length 0, expected struct PadDef
// with 6 elements", "invalid type: floating point `36.0`, expected u8".
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/util/json_strict.h"

namespace hm {

// A failed record read: the message is what the user sees; the value at fault is known by its
// JSON pointer, by its node in the document, or both.
struct RecordError : std::runtime_error {
  RecordError(const std::string& message, std::string pointer, const Json* at = nullptr)
      : std::runtime_error(message), pointer(std::move(pointer)), at(at) {}
  explicit RecordError(const std::string& message, const Json* at = nullptr)
      : std::runtime_error(message), at(at) {}
  std::string pointer;
  const Json* at;
};
using JsonShapeError = RecordError;

// How a fault names a floating point value: kit, Druvon and Snib keep the point ("`36.0`"),
// Voltarn's records write the shortest text ("`36`").
enum class FloatWords { keep_point, shortest };

// [any-thread] the texts of a record's faults, one place for every reader of records:
// "missing field `k`", "duplicate field `k`", "invalid length {n}, expected {name} with {fields}
// elements", "invalid type: {found}, expected {expected}", "invalid value: {found}, expected {expected}"
std::string missing_field_text(std::string_view field);
std::string duplicate_field_text(std::string_view field);
std::string record_length_text(std::size_t length, std::string_view name, std::size_t fields);
std::string invalid_type_text(std::string_view found, std::string_view expected);
std::string invalid_value_text(std::string_view found, std::string_view expected);

// [any-thread] serde's words for what a value turned out to be ("integer `3`", "map", ...)
std::string json_value_words(const Json& v, FloatWords words);
// [any-thread] throws "invalid type: {found}, expected {expected}" at `pointer` / `v`
[[noreturn]] void record_invalid_type(const Json& v, std::string_view expected, FloatWords words,
                                      std::string_view pointer = {});
// [any-thread] an integer up to `max`: a negative one or one above fails "invalid value", any
// other value "invalid type"
std::uint64_t record_unsigned(const Json& v, std::uint64_t max, std::string_view expected,
                              FloatWords words, std::string_view pointer = {});
// [any-thread] a string, a boolean, any number; any other value fails "invalid type"
std::string record_text(const Json& v, FloatWords words, std::string_view pointer = {});
bool record_bool(const Json& v, FloatWords words, std::string_view pointer = {});
double record_number(const Json& v, FloatWords words, std::string_view pointer = {});

// Where a record sits in a parsed document, so that its reader can refuse a field the text gave
// twice. Without a source map (a document built in memory) nothing repeats.
struct RecordAt {
  const JsonSourceMap* source = nullptr;
  std::string pointer;  // JSON pointer of the record's value
};

// The fields of one record, found by name in an object or by position in an array.
class RecordFields {
 public:
  // [any-thread] throws when the value is neither an object nor an array (expected `name`, such
  // as "struct PadDef"), or when `source` shows one of `names` given twice in the object at
  // `pointer`. The pointer's text must outlive the fields.
  RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
               const JsonSourceMap* source, std::string_view pointer, FloatWords words);
  RecordFields(const Json& value, std::string_view name, std::span<const std::string_view> names,
               const RecordAt& at, FloatWords words)
      : RecordFields(value, name, names, at.source, at.pointer, words) {}

  // [any-thread] field i, or null when absent.
  const Json* find(std::size_t i) const { return found_[i]; }
  RecordFields(const RecordFields&) = delete;
  RecordFields& operator=(const RecordFields&) = delete;
  // [any-thread] field i; absent fails with "missing field `k`" (or the array's length error).
  const Json& need(std::size_t i) const;
  // [any-thread] names the first required field missing, in field order; a reader calls it once
  // every present field is read, so a type error found while reading comes first.
  void check_required(std::span<const std::size_t> required) const;
  // [any-thread] where field i sits, for the reader of a record nested there.
  RecordAt at(std::size_t i) const;
  std::string pointer(std::size_t i) const;

 private:
  [[noreturn]] void fail(const std::string& message) const;
  const Json* value_;
  const JsonSourceMap* source_;
  std::string_view pointer_;
  std::string_view name_;
  std::span<const std::string_view> names_;
  // Most records have few fields: their slots sit inline, so reading one allocates nothing.
  static constexpr std::size_t kInline = 16;
  const Json* inline_[kInline] = {};
  std::vector<const Json*> more_;
  const Json** found_;
  bool array_ = false;
};

// One value of the document and its JSON pointer.
struct JsonAt {
  const Json* value;
  std::string pointer;
  JsonAt child(std::string_view key) const;
  JsonAt element(std::size_t index) const;
};

// The fields of one record: `name` as serde would spell it ("struct PadDef"), the field names in
// declaration order, and which of them are required.
struct RecordShape {
  std::string_view name;
  std::initializer_list<std::string_view> fields;
  std::initializer_list<std::string_view> required;
};

// [any-thread] the given fields of a record, one slot per field of `shape` (none when missing);
// a missing required field fails at once
std::vector<std::optional<JsonAt>> read_record(const JsonAt& at, const RecordShape& shape,
                                               const JsonSourceMap& source);

// [any-thread] one value of the given kind; throws RecordError otherwise
std::string json_text(const JsonAt& at);
bool json_bool(const JsonAt& at);
double json_f64(const JsonAt& at);  // any number
std::uint64_t json_unsigned(const JsonAt& at, std::uint64_t max, std::string_view expected);
std::int64_t json_i64(const JsonAt& at);
// an object's entries in key order (a repeated key has already kept its later value)
std::vector<std::pair<std::string, JsonAt>> json_entries(const JsonAt& at,
                                                         std::string_view expected);
std::vector<JsonAt> json_elements(const JsonAt& at, std::string_view expected);

// [any-thread] the text of a fault: its message with the line and column of its pointer
std::string shape_error_text(const RecordError& e, const JsonSourceMap& source);
// [any-thread] the text of a fault: its message with the line and column of its node in
// `document`, the bare message when the node is unknown
std::string record_error_text(const RecordError& e, const Json& document, const JsonSourceMap& source);

// ---- Records read in the order of the text ----
// The instrument manifest and Pellum's state are read the way a reader going once through the
// text reads them: the first fault in the text ends the reading, worded and placed as such a
// reader words it ("EOF while parsing a list at line 3 column 2", "invalid type: sequence,
// expected a string at line 1 column 10"), records also given as arrays of their field values,
// more values than fields "trailing characters", no byte-order mark.

// A fault met while reading: its words, the byte offset where reading stopped, and its rank, the
// order in which a reader going once through the text meets faults (the lower comes first).
struct TextFault {
  std::string words;
  std::size_t at = 0;
  std::size_t rank = 0;
};

// [any-thread] the first fault of a text's JSON itself, in the words and at the place of a reader
// going once through it ("EOF while parsing an object", "trailing comma", "expected `,` or `]`",
// "key must be a string", "invalid number", "trailing characters", ...); none when well-formed
// (`from`: where the JSON starts, past a byte-order mark its reader skipped)
std::optional<TextFault> json_syntax_fault(std::string_view text, std::size_t from = 0);

// [any-thread] a failed read_json_strict of `text` in those words: "recursion limit exceeded"
// and "number out of range" as they are, any other fault with " at line L column C"
std::string json_fault_text(std::string_view text, const JsonReadResult& failed);

// One value of a read text and its id in the text's source map.
struct JsonNode {
  const Json* value = nullptr;
  std::uint32_t id = 0;
};

// Reads one text as records, field by field in the order written. The readers below throw the
// fault they meet; `read` turns the first fault of the text, of its records or of its JSON, into
// the error text.
class RecordReader {
 public:
  // [any-thread] `text` must outlive the reader
  explicit RecordReader(std::string_view text);

  // [any-thread] runs `root` on the text's root value: the error text (ending " at line L column
  // C") of the first fault in the text, or none
  std::optional<std::string> read(const std::function<void(const JsonNode&)>& root);

  // An object of the given keys, or an array of the field values in declaration order; `field`
  // reads field i. `required` lists the required fields' places.
  void record(const JsonNode& n, std::string_view name, std::initializer_list<std::string_view> keys,
              std::initializer_list<std::size_t> required,
              const std::function<void(std::size_t, const JsonNode&)>& field);
  void list(const JsonNode& n, const std::function<void(const JsonNode&)>& element);
  // an object's entries in text order; a repeated key is read at its later value
  void map(const JsonNode& n, const std::function<void(std::string_view, const JsonNode&)>& entry);
  std::string text(const JsonNode& n);
  std::uint64_t unsigned_int(const JsonNode& n, std::uint64_t max, std::string_view expected);
  float f32(const JsonNode& n);  // the nearest float to the number as written
  double f64(const JsonNode& n);
  bool null(const JsonNode& n) const { return n.value->is_null(); }
  std::vector<std::string> text_list(const JsonNode& n);
  // an array of exactly two unsigned values up to `max`
  std::pair<std::uint64_t, std::uint64_t> pair(const JsonNode& n, std::uint64_t max, std::string_view expected);

 private:
  [[noreturn]] void fail(std::string words, std::size_t at, std::size_t rank) const;
  [[noreturn]] void invalid_type(const JsonNode& n, std::string_view expected);
  bool unread(std::uint32_t id) const;
  bool unfinished(std::uint32_t id) const;
  std::size_t stop(const JsonNode& n) const;
  std::string_view number_text(const JsonNode& n) const;
  void check_number(const JsonNode& n) const;
  JsonNode element(const JsonNode& array, std::size_t index) const;
  // the first byte of the value after the one that stopped at `from`, past one comma
  std::size_t next_value(std::size_t from) const;
  // "trailing characters" where an unfinished array with all its places taken goes on
  void refuse_more(const JsonNode& array, std::span<const std::uint32_t> kids, std::size_t places) const;
  void check_skipped(const JsonNode& n) const;
  // The value of one member of an object as the text gave it: a key given more than once has
  // its earlier values kept apart from the tree. `seen` counts each such key's members so far.
  JsonNode member_value(const JsonNode& object, std::uint32_t member,
                        std::unordered_map<std::string_view, std::size_t>& seen) const;

  std::string_view text_;
  JsonReadResult read_;
};

}  // namespace hm
