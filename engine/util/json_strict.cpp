#include "engine/util/json_strict.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {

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

std::string pointer_token(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// The parser's failure in the system's own words.
std::string fault_of(const Json::exception& e) {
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
  const auto in_number = [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; };
  std::size_t i = std::min(read, text.size());
  if (i > 0 && !in_number(text[i - 1])) --i;
  while (i > 0 && in_number(text[i - 1])) --i;
  return i + 1;
}

struct Frame {
  bool array = false;
  std::string key;
  std::size_t index = 0;
  std::set<std::string, std::less<>> keys;
};

}  // namespace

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
  if (auto it = value_end.find(pointer); it != value_end.end()) end = it->second;
  return text_position(text, end);
}

bool JsonSourceMap::repeats(std::string_view object_pointer, std::string_view key) const {
  return repeated.count(std::pair<std::string, std::string>(object_pointer, key)) != 0;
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
    return out;
  }
  std::vector<Frame> frames;  // one per open object or array
  std::size_t depth = 0;
  std::string fault;
  std::size_t fault_at = 0;  // bytes read when the fault was seen; the parser reads on after it
  auto source = options.map_source || options.later_key_wins ? std::make_shared<JsonSourceMap>()
                                                             : nullptr;
  if (source) source->text = text;
  const char* reached = text.data();
  auto path = [&]() {
    std::string p;
    for (const Frame& f : frames) {
      p += '/';
      p += f.array ? std::to_string(f.index) : pointer_token(f.key);
    }
    return p;
  };
  auto value_done = [&]() {
    if (options.map_source)
      source->value_end[path()] = static_cast<std::size_t>(reached - text.data());
    if (!frames.empty() && frames.back().array) ++frames.back().index;
  };
  auto cb = [&](int /*depth*/, Json::parse_event_t ev, Json& parsed) -> bool {
    if (!fault.empty()) return false;
    switch (ev) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (++depth > options.max_depth) {
          fault = "nesting deeper than " + std::to_string(options.max_depth) + " levels";
          fault_at = static_cast<std::size_t>(reached - text.data());
          return false;
        }
        frames.emplace_back();
        frames.back().array = ev == Json::parse_event_t::array_start;
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames.pop_back();
        --depth;
        value_done();
        break;
      case Json::parse_event_t::key: {
        const auto& k = parsed.get_ref<const std::string&>();
        Frame& f = frames.back();
        if (!f.keys.insert(k).second) {
          if (!options.later_key_wins) {
            fault = "duplicate key '" + echoed_text(k) + "'";
            fault_at = static_cast<std::size_t>(reached - text.data());
            return false;
          }
          frames.back().key.clear();
          std::string object = path();
          object.resize(object.size() - 1);  // the path ends in the "/" of the empty key
          source->repeated.emplace(std::move(object), k);
        }
        f.key = k;
        break;
      }
      case Json::parse_event_t::value:
        value_done();
        break;
    }
    return true;
  };
  try {
    CountingIterator first(text.data(), &reached), last(text.data() + text.size(), nullptr);
    out.value = Json::parse(first, last, cb, /*allow_exceptions=*/true);
  } catch (const Json::exception& e) {
    const std::size_t read = static_cast<std::size_t>(reached - text.data());
    if (!fault.empty()) {
      out.error = out.fault = fault;
      out.error_at = fault_at;
    } else {
      out.error = e.what();
      out.fault = fault_of(e);
      if (const auto* parse = dynamic_cast<const Json::parse_error*>(&e)) out.error_at = parse->byte;
      else out.error_at = e.id == 406 ? number_start(text, read) : read;
    }
    return out;
  }
  if (!fault.empty()) {
    out.error = out.fault = fault;
    out.error_at = fault_at;
    out.value = Json();
    return out;
  }
  out.source = std::move(source);
  return out;
}

std::string json_number(double v) { return format_number(v); }

}  // namespace hm
