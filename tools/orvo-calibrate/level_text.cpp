#include "tools/orvo-calibrate/level_text.h"

#include <cmath>

#include "engine/util/number_text.h"

namespace hm {

std::optional<std::string> with_level_fields(std::string_view text, std::span<const double> levels, std::string& out) {
  out.clear();
  out.reserve(text.size() + levels.size() * 8);
  std::size_t header = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, end - start);
    start = end;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] != '=') {
      out.append(line);
      continue;
    }
    if (header >= levels.size()) return "the text has more presets than levels";
    if (std::isnan(levels[header])) {
      ++header;
      out.append(line);
      continue;
    }
    // The line body without its end, so the CR LF (or LF) goes back exactly as it was.
    std::size_t body_end = line.size();
    while (body_end > 0 && (line[body_end - 1] == '\n' || line[body_end - 1] == '\r')) --body_end;
    const std::string_view body = line.substr(0, body_end), ending = line.substr(body_end);
    std::size_t bars[5], count = 0;
    for (std::size_t i = 0; i < body.size() && count < 5; ++i)
      if (body[i] == '|') bars[count++] = i;
    if (count < 3) return "a header without its description and tags: " + std::string(body);
    // Tenths of a dB are finer than anyone hears; + 0.0 keeps a level that rounds to zero from printing as "-0".
    const std::string level = format_number(std::round(levels[header++] * 10.0) / 10.0 + 0.0);
    if (count == 3) {
      out.append(body).append(" | ").append(level);
    } else {
      out.append(body.substr(0, bars[3] + 1)).append(" ").append(level);
      if (count == 5) out.append(" ").append(body.substr(bars[4]));
    }
    out.append(ending);
  }
  if (header != levels.size()) return "the text has fewer presets than levels";
  return std::nullopt;
}

}  // namespace hm
