#pragma once
// Strict JSON reading for texts from outside (saved state, presets, command arguments):
// refuses a key given twice in one object and nesting deeper than a limit.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace hm {

using Json = nlohmann::json;
// Objects keep their keys in the order written; the system's documents list keys in a set order.
using OrderedJson = nlohmann::ordered_json;

// Where each value of a read text ended and which keys an object repeated; values are named by
// JSON pointers ("/pads/0/note", "" for the whole text). Reading notes each value's container and
// key in order; the lookup by pointer is built the first time a pointer is asked for, so a text
// read without a fault costs a few words per value.
class JsonSourceMap {
 public:
  std::string_view text;  // the text read; must outlive the map

  // " at line L column C" of the value at `pointer` (of the whole text when unknown)
  std::string position(std::string_view pointer) const;
  bool repeats(std::string_view object_pointer, std::string_view key) const;

  // By id, for readers that follow the text's order (ids count values in the order written, 0 is
  // the whole text): the id of the value at `pointer`, the ids of a container's members or
  // elements in text order, a member's key, where a value ended (0: not finished, the text
  // stopped inside it or before it), where a container opened (just past its bracket; 0 for
  // any other value) and where a key of `object` was first repeated (just past the key).
  std::optional<std::uint32_t> find(std::string_view pointer) const;
  std::size_t size() const { return values_.size(); }
  std::uint32_t parent(std::uint32_t id) const { return values_[id].parent; }
  std::span<const std::uint32_t> children(std::uint32_t id) const;
  std::string_view key(std::uint32_t id) const;
  std::size_t end(std::uint32_t id) const { return values_[id].end; }
  std::size_t open(std::uint32_t id) const { return values_[id].open; }
  std::optional<std::size_t> repeat_at(std::uint32_t object, std::string_view key) const;
  // The earlier values of a key of `object` given more than once, in text order (the tree holds
  // the last); none when the key was given once.
  const std::vector<Json>* replaced(std::uint32_t object, std::string_view key) const;

  // For the reader: the next value, a member `key` of object `parent` or the next element of
  // array `parent`, gets the next id; 0 is the whole text.
  std::uint32_t add_member(std::uint32_t parent, std::string_view key);
  std::uint32_t add_element(std::uint32_t parent);
  void set_end(std::uint32_t id, std::size_t end) { values_[id].end = end; }
  void set_open(std::uint32_t id, std::size_t at) { values_[id].open = static_cast<std::uint32_t>(at); }
  void add_repeat(std::uint32_t object, std::string_view key, std::size_t at = 0, Json replaced = {});

 private:
  static constexpr std::uint32_t kElement = UINT32_MAX;
  struct Value {
    std::uint32_t parent = 0;
    std::uint32_t key_at = 0;         // the key's place in keys_
    std::uint32_t key_size = kElement;  // kElement: an array element
    std::uint32_t open = 0;           // a container: byte offset just past its bracket
    std::size_t end = 0;              // byte offset where reading stopped
  };
  static std::string place(std::uint32_t parent, std::string_view token);

  std::vector<Value> values_ = {Value{}};
  std::string keys_;
  struct Repeat {
    std::size_t at = 0;          // where the key was first given again
    std::vector<Json> replaced;  // its earlier values
  };
  std::unordered_map<std::string, Repeat> repeated_;  // by place(object, key as a pointer token)
  mutable std::once_flag indexed_;
  mutable std::unordered_map<std::string, std::uint32_t> ids_;  // place(parent, token) -> id
  // Built on first use; a lock, not a once flag, whose slow path makes a system call every time.
  mutable std::atomic<bool> listed_{false};
  mutable std::mutex listing_;
  mutable std::vector<std::uint32_t> first_child_;  // by id: where its children start in children_
  mutable std::vector<std::uint32_t> children_;     // every id but 0, grouped by parent in text order
};

struct JsonReadResult {
  Json value;
  std::string error;  // empty on success
  // Only with JsonReadOptions::map_source.
  std::shared_ptr<const JsonSourceMap> source;
  // On failure: how many bytes were read up to and including the one at fault, and what is
  // wrong in the system's own short words ("number out of range", "bad string", ...).
  std::size_t error_at = 0;
  std::string fault = {};
  bool refused_mark = false;  // the text began with a byte-order mark the options refuse
  bool ok() const { return error.empty(); }
};

struct JsonReadOptions {
  std::size_t max_depth = 64;
  // A repeated key is no error: the later value wins and the key is noted in the source map, for
  // documents whose records refuse a field given twice while their maps keep the later entry.
  bool later_key_wins = false;
  // Notes where each value ended, so that a reader checking the document's shape can name the
  // line and column of a fault.
  bool map_source = false;
  // Formats that say "UTF-8 JSON text" refuse a leading byte-order mark instead of skipping it.
  bool skip_byte_order_mark = true;
  // On failure the result still holds the values read before the fault (and, with map_source,
  // their source map), for a reader that reports a fault of the document earlier in the text.
  bool keep_partial = false;
};

// [any-thread] " at line L column C" of the byte before `end` (the place after the text's end
// when `end` is past it)
std::string text_position(std::string_view text, std::size_t end);

// Parses text; fails with "duplicate key '<k>'", "nesting deeper than <n> levels" or the
// parser's message.
JsonReadResult read_json_strict(std::string_view text, std::size_t max_depth = 64);
JsonReadResult read_json_strict(std::string_view text, const JsonReadOptions& options);

// [any-thread] a key as a JSON pointer token: "~" as "~0", "/" as "~1"
std::string pointer_token(std::string_view key);

// [any-thread] whether a byte can be part of a JSON number's text
constexpr bool in_number(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}
// [any-thread] where the number text that ends at byte `end` begins
std::size_t json_number_start(std::string_view text, std::size_t end);

// Writes a JSON number through the shared number formatter.
std::string json_number(double v);

}  // namespace hm
