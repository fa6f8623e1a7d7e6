#include "engine/util/json_strict.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {

std::string pointer_token(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::size_t json_number_start(std::string_view text, std::size_t end) {
  end = std::min(end, text.size());
  while (end > 0 && in_number(text[end - 1])) --end;
  return end;
}

namespace {

// Hands the parser one byte at a time and notes how far it has read, for the source map.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  CountingIterator() = default;
  CountingIterator(const char* p, const char** reached) : p_(p), reached_(reached) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    if (reached_ && p_ > *reached_) *reached_ = p_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& o) const { return p_ == o.p_; }
  bool operator!=(const CountingIterator& o) const { return p_ != o.p_; }

 private:
  const char* p_ = nullptr;
  const char** reached_ = nullptr;
};

// The parser's failure in the system's own words.
std::string fault_of(const nlohmann::detail::exception& e) {
  if (e.id == 406) return "number out of range";
  const std::string_view m = e.what();
  const auto has = [&](std::string_view part) { return m.find(part) != std::string_view::npos; };
  if (has("unexpected end of input") || has("missing closing quote")) return "the text ends early";
  if (has("expected end of input")) return "more text after the value";
  if (has("invalid string")) return "bad string";
  if (has("invalid number")) return "bad number";
  if (has("invalid literal")) return "not a JSON value";
  return "unexpected character";
}

// The place of a number the parser refused: its first byte, counted from 1. The parser has read
// the byte after it to see the number end.
std::size_t number_start(std::string_view text, std::size_t read) {
  std::size_t i = std::min(read, text.size());
  if (i > 0 && !in_number(text[i - 1])) --i;
  return json_number_start(text, i) + 1;
}

// Builds the tree as the parser's own DOM reader does, checking depth and repeated keys on the
// way and noting where each value ended. Every step costs in proportion to what it reads: the
// parser's callback mode searches the whole parent for a dropped value at every object's end,
// which made a long array of objects read in quadratic time.
class StrictBuilder {
 public:
  StrictBuilder(const JsonReadOptions& options, std::string_view text, const char* const* reached, JsonSourceMap* source)
      : options_(options), text_(text), reached_(reached), source_(source) {}

  Json root;
  std::string fault;
  std::string parse_error_text;
  std::string parse_fault;  // the parser's failure in our words
  std::size_t fault_at = 0;  // bytes read up to the one at fault

  bool null() { return value(Json(nullptr)); }
  bool boolean(bool v) { return value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return value(Json(v)); }
  bool string(Json::string_t& v) { return value(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return value(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& k) {
    Frame& f = frames_.back();
    if (source_) f.member = source_->add_member(f.id, k);
    auto [slot, added] = f.node->get_ref<Json::object_t&>().try_emplace(std::move(k));
    if (!added) {
      if (!options_.later_key_wins) {
        fault = "duplicate key '" + echoed_text(slot->first) + "'";
        fault_at = read();
        return false;
      }
      source_->add_repeat(f.id, slot->first, read(), std::move(slot->second));
    }
    f.slot = &slot->second;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    parse_error_text = e.what();
    parse_fault = fault_of(e);
    // A refused number is reported after the parser read one byte past it.
    fault_at = e.id == 406 ? number_start(text_, position + 1) : position;
    return false;
  }

 private:
  struct Frame {
    Json* node = nullptr;
    std::uint32_t id = 0;  // the container's id in the source map
    Json* slot = nullptr;    // the current key's value
    std::uint32_t member = 0;  // and its id in the source map
  };

  // Places a value in its container and gives it its id in the source map.
  Json* place(Json&& v) {
    if (frames_.empty()) {
      root = std::move(v);
      last_id_ = 0;
      return &root;
    }
    Frame& f = frames_.back();
    const bool array = f.node->is_array();
    if (source_) last_id_ = array ? source_->add_element(f.id) : f.member;
    if (array) {
      f.node->push_back(std::move(v));
      return &f.node->back();
    }
    *f.slot = std::move(v);
    return f.slot;
  }

  std::size_t read() const { return static_cast<std::size_t>(*reached_ - text_.data()); }

  void note_end(std::uint32_t id) {
    if (options_.map_source) source_->set_end(id, static_cast<std::size_t>(*reached_ - text_.data()));
  }

  bool value(Json&& v) {
    place(std::move(v));
    note_end(last_id_);
    return true;
  }

  bool open(Json::value_t kind) {
    if (frames_.size() + 1 > options_.max_depth) {
      fault = "nesting deeper than " + std::to_string(options_.max_depth) + " levels";
      fault_at = read();
      return false;
    }
    Frame f;
    f.node = place(Json(kind));
    f.id = last_id_;
    if (source_) source_->set_open(f.id, read());
    frames_.push_back(std::move(f));
    return true;
  }

  bool close() {
    const std::uint32_t id = frames_.back().id;
    frames_.pop_back();
    note_end(id);
    return true;
  }

  const JsonReadOptions& options_;
  std::string_view text_;
  const char* const* reached_;
  JsonSourceMap* source_;
  std::vector<Frame> frames_;  // one per open object or array
  std::uint32_t last_id_ = 0;  // the source map's id of the value last placed
};

}  // namespace

std::string JsonSourceMap::place(std::uint32_t parent, std::string_view token) {
  std::string key(reinterpret_cast<const char*>(&parent), sizeof parent);
  key += token;
  return key;
}

std::uint32_t JsonSourceMap::add_member(std::uint32_t parent, std::string_view key) {
  const auto id = static_cast<std::uint32_t>(values_.size());
  values_.push_back({parent, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size()), 0});
  keys_ += key;
  return id;
}

std::uint32_t JsonSourceMap::add_element(std::uint32_t parent) {
  const auto id = static_cast<std::uint32_t>(values_.size());
  values_.push_back({parent, 0, kElement, 0});
  return id;
}

void JsonSourceMap::add_repeat(std::uint32_t object, std::string_view key, std::size_t at, Json replaced) {
  auto [it, added] = repeated_.try_emplace(place(object, pointer_token(key)));
  if (added) it->second.at = at;
  it->second.replaced.push_back(std::move(replaced));
}

std::optional<std::size_t> JsonSourceMap::repeat_at(std::uint32_t object, std::string_view key) const {
  if (repeated_.empty()) return std::nullopt;
  const auto it = repeated_.find(place(object, pointer_token(key)));
  if (it == repeated_.end()) return std::nullopt;
  return it->second.at;
}

const std::vector<Json>* JsonSourceMap::replaced(std::uint32_t object, std::string_view key) const {
  if (repeated_.empty()) return nullptr;
  const auto it = repeated_.find(place(object, pointer_token(key)));
  return it == repeated_.end() ? nullptr : &it->second.replaced;
}

std::span<const std::uint32_t> JsonSourceMap::children(std::uint32_t id) const {
  if (!listed_.load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> lock(listing_);
    if (!listed_.load(std::memory_order_relaxed)) {
      // Counting sort by parent keeps each parent's children in id order, which is text order.
      first_child_.assign(values_.size() + 1, 0);
      for (std::uint32_t i = 1; i < values_.size(); ++i) ++first_child_[values_[i].parent + 1];
      for (std::size_t i = 1; i < first_child_.size(); ++i) first_child_[i] += first_child_[i - 1];
      children_.resize(values_.size() - 1);
      std::vector<std::uint32_t> next(first_child_.begin(), first_child_.end() - 1);
      for (std::uint32_t i = 1; i < values_.size(); ++i) children_[next[values_[i].parent]++] = i;
      listed_.store(true, std::memory_order_release);
    }
  }
  return std::span<const std::uint32_t>(children_).subspan(first_child_[id], first_child_[id + 1] - first_child_[id]);
}

std::string_view JsonSourceMap::key(std::uint32_t id) const {
  const Value& v = values_[id];
  if (v.key_size == kElement) return {};
  return std::string_view(keys_).substr(v.key_at, v.key_size);
}

std::optional<std::uint32_t> JsonSourceMap::find(std::string_view pointer) const {
  std::call_once(indexed_, [this] {
    std::vector<std::uint32_t> elements(values_.size(), 0);  // by array: elements met so far
    for (std::uint32_t id = 1; id < values_.size(); ++id) {
      const Value& v = values_[id];
      const std::string token = v.key_size == kElement ? std::to_string(elements[v.parent]++)
                                                       : pointer_token(std::string_view(keys_).substr(v.key_at, v.key_size));
      ids_.insert_or_assign(place(v.parent, token), id);  // a repeated key's later value wins
    }
  });
  std::uint32_t id = 0;
  if (pointer.empty()) return id;
  if (pointer.front() != '/') return std::nullopt;
  pointer.remove_prefix(1);
  for (;;) {
    const std::size_t slash = pointer.find('/');
    const auto it = ids_.find(place(id, pointer.substr(0, slash)));
    if (it == ids_.end()) return std::nullopt;
    id = it->second;
    if (slash == std::string_view::npos) return id;
    pointer.remove_prefix(slash + 1);
  }
}

std::string text_position(std::string_view text, std::size_t end) {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  if (end > text.size()) ++column;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string JsonSourceMap::position(std::string_view pointer) const {
  std::size_t end = text.size();
  if (auto id = find(pointer)) end = values_[*id].end;
  return text_position(text, end);
}

bool JsonSourceMap::repeats(std::string_view object_pointer, std::string_view key) const {
  if (repeated_.empty()) return false;
  const auto id = find(object_pointer);
  return id && repeated_.count(place(*id, pointer_token(key))) != 0;
}

JsonReadResult read_json_strict(std::string_view text, std::size_t max_depth) {
  JsonReadOptions options;
  options.max_depth = max_depth;
  return read_json_strict(text, options);
}

JsonReadResult read_json_strict(std::string_view text, const JsonReadOptions& options) {
  JsonReadResult out;
  if (!options.skip_byte_order_mark && text.substr(0, 3) == "\xEF\xBB\xBF") {
    out.error = "syntax error: expected value, not a byte-order mark, at line 1, column 1";
    out.fault = "expected value";
    out.error_at = 1;
    out.refused_mark = true;
    return out;
  }
  auto source = options.map_source || options.later_key_wins ? std::make_shared<JsonSourceMap>()
                                                             : nullptr;
  if (source) source->text = text;
  const char* reached = text.data();
  StrictBuilder builder(options, text, &reached, source.get());
  // The count of bytes read places a fault even without a source map.
  CountingIterator first(text.data(), &reached), last(text.data() + text.size(), nullptr);
  Json::sax_parse(first, last, &builder);
  if (!builder.fault.empty() || !builder.parse_error_text.empty()) {
    out.error = builder.fault.empty() ? builder.parse_error_text : builder.fault;
    out.fault = builder.fault.empty() ? builder.parse_fault : builder.fault;
    out.error_at = builder.fault_at;
    if (options.keep_partial) {
      out.value = std::move(builder.root);
      out.source = std::move(source);
    }
    return out;
  }
  out.value = std::move(builder.root);
  out.source = std::move(source);
  return out;
}

std::string json_number(double v) { return format_number(v); }

}  // namespace hm
