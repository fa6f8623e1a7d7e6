#include "panels/druvon/druvon_pieces.h"

#include <cmath>

#include "engine/util/number_text.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {

Rect panel_card(ImDrawList* dl, const Rect& r, std::string_view caption) {
  dl->AddRectFilled(r.min, r.max, im(druvon_color::card), 3.0f);
  dl->AddRect(r.min, r.max, im(druvon_color::outline), 3.0f, 0, 1.0f);
  if (!caption.empty())
    paint_text_aligned(dl, {r.min.x + 10.0f, r.min.y + 12.5f}, kLeftCentre, caption, druvon_color::grey);
  return {{r.min.x + 8.0f, r.min.y + 24.0f}, {r.max.x - 8.0f, r.max.y - 6.0f}};
}

std::optional<std::size_t> choice_box(const Rect& r, std::string_view id_source,
                                      std::span<const std::string_view> options, std::size_t chosen) {
  // The kit's drop-down is this box: its fill, outline, text inset and chevron are the same.
  return dropdown(r, ImGui::GetID(id_source.data(), id_source.data() + id_source.size()), options, chosen);
}

std::vector<std::string> bank_labels(std::size_t first, std::size_t end) {
  std::vector<std::string> out;
  for (std::size_t k = first; k < end; ++k) out.emplace_back(1, static_cast<char>('A' + k % 26));
  return out;
}

std::string signed_db_text(double v) {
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

}  // namespace hm
