/*
 * Supplies the source names and the chip grid that the strip draws with; the functions are pure
 * and keep no state.
 */
#include "panels/orvo/modview/source_texts.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/util/numerics.h"

namespace hm {

// Works on bytes and changes only a to z, so multi-byte UTF-8 characters pass through intact and
// the locale has no influence.
std::string orvo_upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Index 0 also reaches the fallback after the switch, and the min there keeps the lookup inside
// the name table.
std::string orvo_source_label(std::size_t source) {
  switch (source) {
    case 1: return "AMP ENV";
    case 2:
    case 3:
    case 4: return "ENV " + std::to_string(source);
    case 5:
    case 6:
    case 7:
    case 8: return "LFO " + std::to_string(source - 4);
    case 9: return "VELOCITY";
    case 10: return "KEY";
    case 11: return "TOUCH";
    case 12: return "WHEEL";
    case 13: return "BEND";
    case 14: return "RANDOM";
    case 15:
    case 16:
    case 17:
    case 18: return "MACRO " + std::to_string(source - 14);
    case 19: return "CHAOS";
    case 20: return "FOLLOW";
    case 21: return "PRESSURE";
    case 22: return "SLIDE";
    default: break;
  }
  return std::string(kOrvoModSources[std::min<std::size_t>(source, kOrvoSourceCount - 1)]);
}

// The columns are computed twice: first how many fit, then how few are enough for that number of
// rows, so the last row is not left nearly empty. At width 1000 with 22 chips, 13 fit, which needs
// 2 rows, so 11 columns of about 86 points are used. No chips still gives a 1 by 1 grid.
ChipGrid orvo_chip_grid(float width, std::size_t n) {
  ChipGrid g;
  g.columns = std::max<std::size_t>(saturating_cast<std::size_t>(std::floor((width + kChipGap) / 75.0f)), 1);
  g.rows = std::max<std::size_t>((n + g.columns - 1) / g.columns, 1);
  g.columns = std::max<std::size_t>((n + g.rows - 1) / g.rows, 1);
  g.chip_width = (width - static_cast<float>(g.columns - 1) * kChipGap) / static_cast<float>(g.columns);
  return g;
}

}  // namespace hm
