#pragma once
// The saved state of a plug-in instance: one compact JSON document holding every parameter
// value by name and the device's state text, tagged with format, version and plug-in id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/device/params.h"

namespace hm {

inline constexpr std::string_view kStateFormat = "quorvane-plugin";
inline constexpr std::uint32_t kStateVersion = 1;
inline constexpr std::string_view kEngineVersion = "1.0.0";
inline constexpr std::size_t kStateMaxBytes = 268435456;  // 256 MiB
inline constexpr std::size_t kStateChunk = 16384;

struct Saved {
  std::string format;
  std::uint32_t version = 0;
  std::string plugin;
  std::string engine;
  ParamMap params;  // name -> value, ascending byte order
  std::optional<std::string> state;
};

// [main-thread]
Saved make_saved(std::string_view plugin_id, ParamMap params, std::optional<std::string> state);
// [main-thread] compact UTF-8 JSON, keys in the envelope's order, numbers that read back exactly.
std::string write_saved_json(const Saved& saved);
// [main-thread] the envelope, or the error text.
std::variant<Saved, std::string> parse_saved(std::string_view bytes);
// [main-thread] parse_saved, then the plug-in id check.
std::variant<Saved, std::string> parse_saved_for(std::string_view bytes, std::string_view plugin_id);

}  // namespace hm
