#include "engine/util/json_strict.h"

#include <set>
#include <vector>

#include "engine/util/number_text.h"

namespace hm {

JsonReadResult read_json_strict(std::string_view text, std::size_t max_depth) {
  JsonReadResult out;
  std::vector<std::set<std::string, std::less<>>> keys;  // one set per open object
  std::size_t depth = 0;
  std::string fault;
  auto cb = [&](int /*depth*/, Json::parse_event_t ev, Json& parsed) -> bool {
    if (!fault.empty()) return false;
    switch (ev) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (++depth > max_depth) {
          fault = "nesting deeper than " + std::to_string(max_depth) + " levels";
          return false;
        }
        if (ev == Json::parse_event_t::object_start) keys.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        keys.pop_back();
        --depth;
        break;
      case Json::parse_event_t::array_end:
        --depth;
        break;
      case Json::parse_event_t::key: {
        const auto& k = parsed.get_ref<const std::string&>();
        if (!keys.back().insert(k).second) {
          fault = "duplicate key '" + k + "'";
          return false;
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    out.value = Json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/true);
  } catch (const Json::exception& e) {
    out.error = fault.empty() ? std::string(e.what()) : fault;
    return out;
  }
  if (!fault.empty()) {
    out.error = fault;
    out.value = Json();
  }
  return out;
}

std::string json_number(double v) { return format_number(v); }

}  // namespace hm
