#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/util/number_text.h"
#include "panels/fx/classic/classic_panels.h"
#include "panels/fx/dynamics/dynamics_panels.h"
#include "panels/fx/dynamics/traces.h"
#include "panels/fx/fx_draw.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kCaption = dynamics_colors::caption;
constexpr Rgba kLight = dynamics_colors::light;
constexpr Rgba kReduction = dynamics_colors::reduction;
constexpr Rgba kWell = rgb(0x0D0E10);
constexpr Rgba kColumn = rgb(0x202327);
constexpr Rgba kTrack = rgb(0x121315);
constexpr Rgba kOutline = rgb(0x0A0B0C);
constexpr Rgba kHalo = rgb(0x26292E);
constexpr Rgba kSeparator = rgb(0x25282D);

void outline_with_halo(ImDrawList* dl, const Rect& r) {
  dl->AddRect(r.min, r.max, im(kOutline), 4.0f, 0, 1.0f);
  dl->AddRect({r.min.x - 1.0f, r.min.y - 1.0f}, {r.max.x + 1.0f, r.max.y + 1.0f}, im(kHalo), 5.0f, 0, 1.0f);
}

}  // namespace

std::string gr_strip_text(float v) {
  if (v < 0.05f) return "0.0 dB";
  std::string text = format_fixed(v, 1);
  text.insert(text.begin(), '-');
  return text.append(" dB");
}

float gr_strip_tick_step(float full_scale) { return full_scale > 18.0f ? 6.0f : 3.0f; }

ColumnLayout classic_meter_columns(ImDrawList* dl, const KnobCardLayout& layout) {
  const Rect& d = layout.display;
  const float h = d.height();
  const float k = layout.wide ? std::clamp(0.3f * h, 64.0f, 96.0f) : std::clamp(h - 46.0f, 34.0f, 50.0f);
  const float w = layout.wide ? std::max(60.0f + k, 130.0f) : std::max(26.0f + k, 98.0f);
  ColumnLayout out{{d.min, {d.min.x + w, d.max.y}}, {{d.min.x + w + 8.0f, d.min.y}, {d.max.x - w - 8.0f, d.max.y}},
                   {{d.max.x - w, d.min.y}, d.max}, k};
  for (const Rect& c : {out.left, out.right}) {
    dl->AddRectFilled(c.min, c.max, im(kColumn), 4.0f);
    dl->AddRect(c.min, c.max, im(kOutline), 4.0f, 0, 1.0f);
  }
  return out;
}

Rect gr_meter_strip(ImDrawList* dl, const Rect& c, std::string_view title, float reduction, float full_scale,
                    bool meters_on, std::optional<StripBadge> badge) {
  const float v = meters_on ? std::max(reduction, 0.0f) : 0.0f;
  const bool tall = c.height() > 200.0f;
  const float b = c.min.y + (tall ? 54.0f : 46.0f);
  const Rect strip{c.min, {c.max.x, b}};
  dl->AddRectFilled(strip.min, strip.max, im(kWell), 4.0f);
  const Rect t = spaced_label(dl, {c.min.x + 8.0f, c.min.y + 11.0f}, kLeftCentre, title, kCaption);
  const std::string value = gr_strip_text(v);
  const float size = tall ? 17.0f : 15.0f;
  const Rect vt = family_text(dl, FontFamily::monospace, {c.max.x - 8.0f, c.min.y + 12.0f}, kRightCentre, value, size,
                              v > 0.05f ? kReduction : kLight);
  if (badge) {
    const float x = t.max.x + 16.0f;
    if (x + spaced_text_width(badge->text, FontFamily::proportional, 9.5f, 0.9f) < vt.min.x - 12.0f)
      spaced_label(dl, {x, c.min.y + 11.0f}, kLeftCentre, badge->text, badge->color);
  }
  const Rect bar{{c.min.x + 8.0f, b - 19.0f}, {c.max.x - 8.0f, b - 9.0f}};
  dl->AddRectFilled(bar.min, bar.max, im(kTrack), 2.0f);
  if (v > 0.02f)
    dl->AddRectFilled(bar.min, {bar.min.x + bar.width() * std::clamp(v / full_scale, 0.0f, 1.0f), bar.max.y},
                      im(kReduction), 2.0f);
  const float step = gr_strip_tick_step(full_scale);
  for (float tick = step; tick < full_scale - 0.01f; tick += step) {
    const float x = std::round(bar.min.x + bar.width() * tick / full_scale) + 0.5f;
    dl->AddLine({x, bar.max.y}, {x, bar.max.y + 3.0f}, im(kCaption), 1.0f);
    if (tall)
      family_text(dl, FontFamily::monospace, {x, b - 26.0f}, kCentre, format_fixed(tick, 0), 8.0f, kCaption);
  }
  dl->AddRect(bar.min, bar.max, im(kOutline), 2.0f, 0, 1.0f);
  outline_with_halo(dl, strip);
  return {{c.min.x, b + 6.0f}, c.max};
}

void level_history_card(ImDrawList* dl, const Rect& r, const std::shared_ptr<TapSet>& meters, float floor_db,
                        bool keyed) {
  dl->AddRectFilled(r.min, r.max, im(kWell), 4.0f);
  const Rect clip = r.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  dl->AddLine({r.min.x, r.min.y + 20.5f}, {r.max.x, r.min.y + 20.5f}, im(kSeparator), 1.0f);
  if (meters) {
    const Rect g{{r.min.x, r.min.y + 21.0f}, r.max};
    const TraceView view{meters, g, 240, floor_db, 6.0f};
    db_grid(dl, g, floor_db, 6.0, 12.0);
    draw_level_trace(view, dl, 0, dynamics_colors::input, 0.3f, 0.7f);
    draw_level_trace(view, dl, 1, dynamics_colors::output, 0.0f, 0.95f);
    draw_reduction_trace(view, dl, 2, kReduction);
    if (keyed && meters->taps.size() > 3) draw_level_trace(view, dl, 3, dynamics_colors::key, 0.0f, 0.95f);
  }
  std::vector<LegendEntry> legend{{"IN", dynamics_colors::input}, {"OUT", dynamics_colors::output}};
  if (keyed) legend.push_back({"KEY", dynamics_colors::key});
  legend.push_back({"GR", kReduction});
  card_legend_header_fit(dl, r, "LEVEL \xC2\xB7 GAIN REDUCTION", "LEVEL", legend);
  dl->PopClipRect();
  outline_with_halo(dl, r);
}

}  // namespace hm
