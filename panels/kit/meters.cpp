/*
 * Draws level and gain-reduction meters straight into a draw list, with no state kept between
 * frames. The geometry and the value texts come from pure functions, which the drawing functions
 * then paint in layers: background, fill, ticks, and the outline over them. The vertical meter
 * reuses the general level bar, while the horizontal strip lays out its own bar and hands back the
 * area left for the caller.
 */
#include "panels/kit/meters.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "panels/kit/cards.h"
#include "panels/kit/traces.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kCaption = dynamics_colors::caption;
constexpr Rgba kLight = dynamics_colors::light;
constexpr Rgba kReduction = dynamics_colors::reduction;
constexpr Rgba kWell = rgb(0x0D0E10);
constexpr Rgba kTrack = rgb(0x121315);
constexpr Rgba kOutline = rgb(0x0A0B0C);

}  // namespace

// The fill hangs from the top edge and grows downwards, as a reduction does. In a bar 102 px high,
// a value of 6 against a maximum of 24 gives 0.25 of 100 px, so 25 px.
std::optional<Rect> level_bar_fill(const Rect& bar, float value, float maximum) {
  const float share = std::clamp(value / maximum, 0.0f, 1.0f);
  const float h = share * (bar.height() - 2.0f);
  // Written as a negated test so that NaN also ends here, for instance from 0 / 0 when value and
  // maximum are both zero.
  if (!(h > 0.5f)) return std::nullopt;
  return Rect{{bar.min.x + 1.0f, bar.min.y + 1.0f}, {bar.max.x - 1.0f, bar.min.y + 1.0f + h}};
}

// A maximum of 24 gives ticks at 6, 12 and 18; the maximum itself gets none, as it would fall on
// the bar's end. A maximum that is zero, negative or NaN gives an empty list.
std::vector<float> level_bar_ticks(const Rect& bar, float maximum) {
  std::vector<float> out;
  if (!(maximum > 0.0f)) return out;
  const float step = maximum > 18.0f ? 6.0f : 3.0f;
  // On the fill's scale (inset 1 px), on the middle of a pixel row, so a 1 px tick stays sharp.
  for (float v = step; v < maximum; v += step)
    out.push_back(std::round(v / maximum * (bar.height() - 2.0f) + bar.min.y + 1.0f) + 0.5f);
  return out;
}

void draw_level_bar(ImDrawList* dl, const Rect& bar, float value, float maximum, Rgba color) {
  dl->AddRectFilled(bar.min, bar.max, im(kWell), 2.0f);
  if (auto fill = level_bar_fill(bar, value, maximum)) dl->AddRectFilled(fill->min, fill->max, im(color), 1.0f);
  // The toolkit puts a line on the pixel centres itself (it adds half a point).
  for (float y : level_bar_ticks(bar, maximum)) {
    dl->AddLine({bar.min.x, y - 0.5f}, {bar.min.x + 3.0f, y - 0.5f}, im(kCaption), 1.0f);
  }
  dl->AddRect(bar.min, bar.max, im(kOutline), 2.0f, 0, 1.0f);
}

// From 0.05 on, one decimal rounds to at least 0.1, so the text cannot read "-0.0". Negative input
// also reads "0.0".
std::string gain_reduction_text(float reduction_db) {
  if (reduction_db < 0.05f) return "0.0";
  return "-" + format_fixed(static_cast<double>(reduction_db), 1);
}

// The bar is 14 px wide around the centre of the rect and leaves 16 px above for the caption and
// 18 px below for the value.
void gain_reduction_meter(ImDrawList* dl, const Rect& r, float reduction_db, float range_db) {
  const float cx = r.centre().x;
  spaced_label(dl, {cx, r.min.y + 6.0f}, kCentre, "GR", kCaption);
  draw_level_bar(dl, {{cx - 7.0f, r.min.y + 16.0f}, {cx + 7.0f, r.max.y - 18.0f}}, reduction_db, range_db,
                 kReduction);
  family_text(dl, FontFamily::monospace, {cx, r.max.y - 7.0f}, kCentre, gain_reduction_text(reduction_db), 9.5f,
              reduction_db > 0.05f ? kReduction : kLight);
}

std::string gr_strip_text(float v) {
  if (v < 0.05f) return "0.0 dB";
  std::string text = format_fixed(v, 1);
  text.insert(text.begin(), '-');
  return text.append(" dB");
}

float gr_strip_tick_step(float full_scale) { return full_scale > 18.0f ? 6.0f : 3.0f; }

Rect gr_meter_strip(ImDrawList* dl, const Rect& c, std::string_view title, float reduction, float full_scale,
                    bool meters_on, std::optional<StripBadge> badge) {
  // Switched-off meters and negative reductions both count as 0, so text, colour and fill below
  // agree on one value.
  const float v = meters_on ? std::max(reduction, 0.0f) : 0.0f;
  const bool tall = c.height() > 200.0f;
  // A tall column gets 8 px more, which makes room for the tick numbers above the bar.
  const float b = c.min.y + (tall ? 54.0f : 46.0f);
  const Rect strip{c.min, {c.max.x, b}};
  dl->AddRectFilled(strip.min, strip.max, im(kWell), 4.0f);
  const Rect t = spaced_label(dl, {c.min.x + 8.0f, c.min.y + 11.0f}, kLeftCentre, title, kCaption);
  const std::string value = gr_strip_text(v);
  const float size = tall ? 17.0f : 15.0f;
  const Rect vt = family_text(dl, FontFamily::monospace, {c.max.x - 8.0f, c.min.y + 12.0f}, kRightCentre, value, size,
                              v > 0.05f ? kReduction : kLight);
  // The badge comes after the title and the value because it needs both of their measured rects.
  // It starts 16 px past the title and is left out whole if it would come within 12 px of the
  // value.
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
  // The small margin keeps rounding in the sum from putting a tick on the right end: a full scale
  // of 18 stops at 15.
  for (float tick = step; tick < full_scale - 0.01f; tick += step) {
    const float x = std::round(bar.min.x + bar.width() * tick / full_scale) + 0.5f;
    dl->AddLine({x, bar.max.y}, {x, bar.max.y + 3.0f}, im(kCaption), 1.0f);
    if (tall)
      family_text(dl, FontFamily::monospace, {x, b - 26.0f}, kCentre, format_fixed(tick, 0), 8.0f, kCaption);
  }
  dl->AddRect(bar.min, bar.max, im(kOutline), 2.0f, 0, 1.0f);
  display_well_border(dl, strip);
  // The remaining area starts 6 px below the strip and keeps the full width of the column.
  return {{c.min.x, b + 6.0f}, c.max};
}

// Amounts above 1 fill the whole track, and those of 0.01 or less leave it empty.
void readout_bar(ImDrawList* dl, const Rect& bar, float amount, Rgba fill) {
  dl->AddRectFilled(bar.min, bar.max, im(kTrack), 2.0f);
  if (amount > 0.01f)
    dl->AddRectFilled(bar.min, {bar.min.x + bar.width() * std::clamp(amount, 0.0f, 1.0f), bar.max.y}, im(fill), 2.0f);
  dl->AddRect(bar.min, bar.max, im(kOutline), 2.0f, 0, 1.0f);
}

}  // namespace hm
