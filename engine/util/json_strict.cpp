#include "engine/util/json_strict.h"

#include <iterator>
#include <set>
#include <vector>

#include "engine/util/number_text.h"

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

struct Frame {
  bool array = false;
  std::string key;
  std::size_t index = 0;
  std::set<std::string, std::less<>> keys;
};

}  // namespace

std::string JsonSourceMap::position(std::string_view pointer) const {
  std::size_t end = text.size();
  if (auto it = value_end.find(pointer); it != value_end.end()) end = it->second;
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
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
            fault = "duplicate key '" + k + "'";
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
    if (options.map_source) {
      CountingIterator first(text.data(), &reached), last(text.data() + text.size(), nullptr);
      out.value = Json::parse(first, last, cb, /*allow_exceptions=*/true);
    } else {
      out.value = Json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/true);
    }
  } catch (const Json::exception& e) {
    out.error = fault.empty() ? std::string(e.what()) : fault;
    return out;
  }
  if (!fault.empty()) {
    out.error = fault;
    out.value = Json();
    return out;
  }
  out.source = std::move(source);
  return out;
}

std::string json_number(double v) { return format_number(v); }

}  // namespace hm
