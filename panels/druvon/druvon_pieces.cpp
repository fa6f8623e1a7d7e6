/*
 * Holds the small drawing pieces and the number-to-text rules that the panel's sections share. The
 * functions keep no state: the drawing ones paint into the given rectangle, and the text ones
 * depend on their arguments alone. Most text rules test for a special word such as "off" first and
 * format the number afterwards, with thresholds chosen near the rounding of the printed digits.
 */
#include "panels/druvon/druvon_pieces.h"

#include <cmath>

#include "engine/dsp/druvon/rows.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/widgets/value_format.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {

// The 24 px at the top are kept for the caption even when it is empty, so content lines up between
// cards. A 200 x 100 card leaves 184 x 70 inside.
Rect panel_card(ImDrawList* dl, const Rect& r, std::string_view caption) {
  dl->AddRectFilled(r.min, r.max, im(druvon_color::card), 3.0f);
  dl->AddRect(r.min, r.max, im(druvon_color::outline), 3.0f, 0, 1.0f);
  if (!caption.empty())
    paint_text_aligned(dl, {r.min.x + 10.0f, r.min.y + 12.5f}, kLeftCentre, caption, druvon_color::grey);
  return {{r.min.x + 8.0f, r.min.y + 24.0f}, {r.max.x - 8.0f, r.max.y - 6.0f}};
}

// The id is hashed from the text's range, as a string_view need not end in a null, and on top of
// the current ImGui id stack. Two boxes under the same stack need different texts.
std::optional<std::size_t> choice_box(const Rect& r, std::string_view id_source,
                                      std::span<const std::string_view> options, std::size_t chosen) {
  // The kit's drop-down is this box: its fill, outline, text inset and chevron are the same.
  return dropdown(r, ImGui::GetID(id_source.data(), id_source.data() + id_source.size()), options, chosen);
}

std::vector<std::string> bank_labels(std::size_t first, std::size_t end) {
  std::vector<std::string> out;
  // Letters repeat after 26 banks: bank 25 is "Z", bank 26 is "A" again. An empty range gives no
  // labels.
  for (std::size_t k = first; k < end; ++k) out.emplace_back(1, static_cast<char>('A' + k % 26));
  return out;
}

std::string signed_db_text(double v) {
  // Catches values that one decimal would round to zero, so -0.04 does not read "-0.0 dB".
  if (std::fabs(v) < 0.05) return "0.0 dB";
  return (v > 0 ? "+" : "") + format_fixed(v, 1) + " dB";
}

std::string percent_or_off_text(double v) { return v < 0.005 ? "off" : format_fixed(100.0 * v, 0) + " %"; }
std::string percent_text(double v) { return format_fixed(100.0 * v, 0) + " %"; }
std::string seconds_text(double v) { return format_fixed(v, 2) + " s"; }
std::string loosen_text(double v) { return v < 0.05 ? "off" : format_fixed(v, 1) + " ms"; }
std::string vary_vel_text(double v) { return v < 0.005 ? "off" : "\xC2\xB1" + format_fixed(24.0 * v, 0); }
std::string xfade_text(double v) { return v < 0.5 ? "hard" : format_fixed(v, 0) + " vel"; }
std::string voices_text(double v) { return format_fixed(v, 0); }

namespace {

// An explicit sign on the number as written: "+0" for what rounds to zero from either side.
std::string signed_text(double v, int decimals) {
  std::string text = format_fixed(v, decimals);
  // Drops the minus when only zeros follow it: "-0.0" becomes "0.0" and then "+0.0", while "-0.3"
  // keeps its sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text.front() == '-' ? text : "+" + text;
}

}  // namespace

std::string pad_value_text(std::size_t row, double v) {
  const ParamSpec& spec = PadParamTable.at(row);
  const std::string_view unit = spec.unit;
  // Rows with a word of their own are settled first. A case that breaks has an ordinary value and
  // goes on to the unit rules below.
  switch (row) {
    case 1:
      if (std::fabs(v) < 0.005) return "C";
      return (v < 0.0 ? "L" : "R") + format_fixed(100.0 * std::fabs(v), 0);
    case 7:
      if (v >= 9999.5) return "full";
      break;
    case 10:
      if (v >= 19990.0) return "off";
      break;
    case 11:
      if (v <= 20.5) return "off";
      break;
    case kPadChokeRow: {
      const int n = round_to<int>(v);
      return n == -1 ? "kit" : n == 0 ? "none" : std::to_string(n);
    }
    default:
      break;
  }
  if (unit == "dB") return signed_db_text(v);
  if (unit == "st") {
    if (std::fabs(v) < 0.05) return "0 st";
    // Values within 0.01 of a whole semitone drop the decimal: 7.005 reads "+7 st", 7.4 reads
    // "+7.4 st".
    return signed_text(v, std::fabs(v - std::round(v)) <= 0.01 ? 0 : 1) + " st";
  }
  if (unit == "ct") return signed_text(v, 0) + " ct";
  if (unit == "Q") return "Q " + format_fixed(v, 1);
  if (unit == ":1") return v <= 1.001 ? "off" : format_fixed(v, 1) + ":1";
  if (unit == "enum") {
    static constexpr const char* kKinds[] = {"soft", "tape", "tube", "hard"};
    const int n = round_to<int>(v);
    // A number outside the four kinds gives an empty text instead of reading past the table.
    return n >= 0 && n <= 3 ? kKinds[n] : "";
  }
  if (unit == "ms") {
    if (v >= 1000.0) return format_fixed(v / 1000.0, 2) + " s";
    // Precision falls as the value grows: 12.34 reads "12.3 ms", 250 reads "250 ms" and 1500 reads
    // "1.50 s".
    return format_fixed(v, v >= 100.0 ? 0 : 1) + " ms";
  }
  if (unit == "Hz") return format_hz(v);
  // Units not named above are taken as a share of one: 0.5 reads "50 %".
  return format_fixed(100.0 * v, 0) + " %";
}

}  // namespace hm
