/*
 * Draws the pitch card and the NOTE card from a tap set, which may be null. Each frame the pitch
 * card copies three histories into the view state, moves its visible note range and then paints
 * rows, time grid, curves and header in that order. The NOTE card passes four single readouts
 * through a small hold-and-ease step before showing them. Both cards share one TuneViewState but
 * use different fields of it. The range, step and readout calculations draw nothing, so they work
 * without a draw list.
 */
#include "panels/fx/tune/pitch_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/util/numerics.h"
#include "panels/fx/tune/tune_view.h"
#include "panels/theme/style.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kCardFill = rgb(0x0D0E10);
constexpr Rgba kOnRow = rgb(0x16181C);
constexpr Rgba kBypassRow = rgb(0x121316);
constexpr Rgba kHatch = rgb(0x25282D);
constexpr Rgba kGridLine = rgb(0x1A1C20);
constexpr Rgba kWhiteCell = rgb(0x2A2D32);
constexpr Rgba kBlackCell = rgb(0x151619);
constexpr Rgba kOutline = rgb(0x0A0B0C);
constexpr Rgba kRing = rgb(0x26292E);
constexpr Rgba kCaption = rgb(0x6E757F);
constexpr Rgba kLight = rgb(0x9AA0A9);
constexpr Rgba kSung = rgb(0x8A94A3);
constexpr Rgba kBand = rgb(0xE06A4A);
constexpr Rgba kLive = rgb(0x58B98A);



// The ring lies one pixel outside the card, so this must run after the card's own clip rectangle
// is popped, or the ring would be cut away.
void card_frame(ImDrawList* dl, const Rect& r) {
  dl->AddRect(r.min, r.max, im(kOutline), 4.0f, 0, 1.0f);
  const Rect ring = r.expand(1.0f);
  dl->AddRect(ring.min, ring.max, im(kRing), 5.0f, 0, 1.0f);
}

// Each run of present points as (first, one past last).
template <class F>
void for_each_run(std::size_t n, F present, auto body) {
  for (std::size_t i = 0; i < n;) {
    if (!present(i)) {
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < n && present(e)) ++e;
    // Here e is one past the run, so the body's ranges are half-open and the scan goes on at the
    // first absent point.
    body(i, e);
    i = e;
  }
}

// Leaves n points in the buffer even without taps, because the drawing code indexes up to n - 1.
// Zeros count as absent, so the card then shows its grid and no curves.
void read_tap(const TapSet* taps, std::size_t i, std::size_t n, std::vector<float>& out) {
  if (taps && taps->taps.size() >= 3) {
    taps->taps[i].latest_into(n, out);
  } else {
    out.assign(n, 0.0f);
  }
}

}  // namespace

std::pair<float, float> update_pitch_view(TuneViewState& s, std::span<const float> sung, std::span<const float> tuned,
                                          bool wide, int key, float dt) {
  // The bounds start inverted, so hi_v >= lo_v later holds only if at least one present point was
  // found.
  float hi_v = -INFINITY, lo_v = INFINITY;
  for (auto series : {sung, tuned})
    for (float v : series)
      if (pitch_present(v)) {
        hi_v = std::max(hi_v, v);
        lo_v = std::min(lo_v, v);
      }
  const float least = wide ? 14.0f : 11.0f;
  if (hi_v >= lo_v) {
    const float c = (hi_v + lo_v) * 0.5f;
    // Five semitones of margin are shared by top and bottom. Points from 55 to 67 give centre 61
    // and span 17, a range of 52.5 to 69.5; a single held note falls back to the least span.
    const float span = std::max(hi_v - lo_v + 5.0f, least);
    if (s.view_span > 0.0f) {
      // The step is capped at 1 so that a long frame lands on the goal instead of overshooting it.
      // At dt 0.02 the view covers 5% of the remaining way.
      const float k = std::min(2.5f * dt, 1.0f);
      s.view_center += (c - s.view_center) * k;
      s.view_span += (span - s.view_span) * k;
    } else {
      s.view_center = c;
      s.view_span = span;
    }
  } else if (!(s.view_span > 0.0f)) {
    // With no pitch seen yet the view rests around the key: key 0 in the narrow card shows 54.5 to
    // 65.5. This also makes the span positive, so the first pitch to arrive is eased to, not
    // jumped to. Once a view exists, silence leaves it where it is.
    s.view_center = static_cast<float>(key) + 60.0f;
    s.view_span = least;
  }
  return {s.view_center - s.view_span * 0.5f, s.view_center + s.view_span * 0.5f};
}

std::vector<std::pair<std::size_t, std::size_t>> target_steps(std::span<const float> target) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for_each_run(
      target.size(), [&](std::size_t i) { return pitch_present(target[i]); },
      [&](std::size_t first, std::size_t end) {
        // Each point is compared with the first of its step, not with its neighbour, so a slow
        // glide is still split: 60.000, 60.006, 60.012 gives (0, 1) and (2, 2). The last index is
        // inclusive here, unlike the end that for_each_run passes.
        for (std::size_t j = first; j < end;) {
          std::size_t e = j;
          while (e + 1 < end && std::fabs(target[e + 1] - target[j]) <= 0.01f) ++e;
          out.emplace_back(j, e);
          j = e + 1;
        }
      });
  return out;
}

bool update_note_readout(TuneViewState& s, float sung, float target, float active, float moved, float dt) {
  if (active > 0.5f && sung > 0.0f) {
    // Without a usable target the nearest semitone stands in. A sung 60.12 against note 60 reads
    // as 12 cents sharp.
    s.shown_note = target > 1.0f ? target : std::round(sung);
    const float d = (sung - s.shown_note) * 100.0f;
    // A positive hold means the previous figure is still on screen, so the new one eases in from
    // it. After the hold has run out the old figure is stale and is replaced at once. The test
    // must come before hold is renewed below.
    if (s.hold > 0.0f) {
      s.shown_deviation += (d - s.shown_deviation) * std::min(14.0f * dt, 1.0f);
    } else {
      s.shown_deviation = d;
    }
    s.shown_moved = moved;
    s.hold = 0.45f;
    return s.shown_note > 1.0f;
  }
  // While the voice is silent only the timer moves; note, deviation and correction stay frozen
  // until it reaches 0.
  s.hold = std::max(s.hold - dt, 0.0f);
  return s.hold > 0.0f && s.shown_note > 1.0f;
}

void draw_pitch_card(ImDrawList* dl, const Rect& card, const PitchCardInput& in, TuneViewState& s) {
  const float cl = card.min.x, ct = card.min.y, cr = card.max.x, cb = card.max.y;
  const std::size_t n = in.wide ? 900 : 480;
  const float g = in.wide ? 38.0f : 30.0f;
  read_tap(in.taps, 0, n, s.sung);
  read_tap(in.taps, 1, n, s.tuned);
  read_tap(in.taps, 2, n, s.target);
  // Converts point counts to seconds on the time grid. A rate of 1 or less falls back to 120,
  // which also keeps the later division away from zero: 480 points then span 4 seconds, 900 span
  // 7.5.
  const float pps = in.taps && in.taps->points_per_second.load() > 1.0f ? in.taps->points_per_second.load() : 120.0f;

  dl->AddRectFilled(card.min, card.max, im(kCardFill), 4.0f);
  const Rect inner = card.shrink(1, 1, 1, 1);
  dl->PushClipRect(inner.min, inner.max, true);

  // Must run before the scale below is worked out, since it guarantees a positive view_span to
  // divide by.
  const std::pair<float, float> view = update_pitch_view(s, s.sung, s.tuned, in.wide, in.key, in.dt);
  const float lo = view.first, hi = view.second;
  const float pl = cl + g, pt = ct + 21.0f, pr = cr - 1.0f, pb = cb - 1.0f;
  const float pxs = (pb - pt) / s.view_span;
  // Screen y grows downwards, so higher notes are subtracted from the bottom edge.
  auto y_of = [&](float v) { return pb - (v - lo) * pxs; };
  // Dividing by n - 1 puts the newest point exactly on the right edge.
  auto x_of = [&](std::size_t i) { return pl + (pr - pl) * static_cast<float>(i) / static_cast<float>(n - 1); };

  // Note rows.
  const Rgba key_row = mix_toward(kCardFill, in.accent, 0.1f);
  // The device writes note numbers of a voice; the cap only keeps a wild value from costing a
  // frame thousands of rows.
  const std::int64_t first_row = floor_to<std::int32_t>(lo);
  // Rows are counted in 64 bits, so adding 256 cannot overflow even from the largest 32-bit note
  // number.
  const std::int64_t last_row = std::min<std::int64_t>(saturating_cast<std::int32_t>(std::ceil(hi)), first_row + 256);
  for (std::int64_t m = first_row; m <= last_row; ++m) {
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again: row -1 becomes 11, a valid index into the states.
    const int p = static_cast<int>(((m % 12) + 12) % 12);
    const std::uint8_t state = in.states[static_cast<std::size_t>(p)];
    // A row is centred on its note and reaches half a semitone either way, so a pitch that is
    // exactly in tune runs through the middle.
    const float top = y_of(static_cast<float>(m) + 0.5f), bottom = y_of(static_cast<float>(m) - 0.5f);
    const Rgba fill = state == 2 ? kBypassRow : state == 1 ? (p == in.key ? key_row : kOnRow) : kCardFill;
    dl->AddRectFilled({cl + 1.0f, top}, {cr - 1.0f, bottom}, im(fill));
    // State 2 is a bypassed note, marked by 45-degree hatching. Lines near the right edge run past
    // the card and are cut by the clip rectangle.
    if (state == 2) {
      const float rh = bottom - top;
      for (float x = cl + 1.0f + g; x < cr - 1.0f; x += 9.0f) dl->AddLine({x, bottom}, {x + rh, top}, im(kHatch), 1.0f);
    }
    const float ly = std::round(bottom) + 0.5f;
    dl->AddLine({pl, ly}, {pr, ly}, im(kGridLine), 1.0f);
    dl->AddRectFilled({cl + 1.0f, top + 0.5f}, {pl - 2.0f, bottom - 0.5f}, im(black_key(p) ? kBlackCell : kWhiteCell));
    const float yc = y_of(static_cast<float>(m));
    // Names are left out for notes that are off, for rows under 9 pixels high and close to the
    // header, which is painted over the rows later.
    if (state != 0 && pxs >= 9.0f && yc > ct + 26.0f) {
      const Rgba colour = p == in.key ? in.accent : black_key(p) ? kLight : rgb(0x9AA0A8);
      family_text(dl, FontFamily::monospace, {pl - 5.0f, yc}, kRightCentre, note_text(m),
                  std::clamp(0.72f * pxs, 7.5f, 9.5f), colour);
    }
  }

  // Time grid: the right edge is now.
  const float secs = static_cast<float>(n) / pps;
  // Whole seconds strictly inside the window get a mark: a 4-second window has 1 to 3, a
  // 7.5-second window 1 to 7.
  for (int l = 1; static_cast<float>(l) < std::ceil(secs); ++l) {
    const float x = std::round(pr - static_cast<float>(l) / secs * (pr - pl)) + 0.5f;
    dl->AddLine({x, pt}, {x, pb}, im(kGridLine), 1.0f);
    family_text(dl, FontFamily::monospace, {x + 3.0f, pb - 6.0f}, kLeftCentre, "-" + std::to_string(l) + "s", 8.0f,
                kCaption);
  }

  // A tighter clip keeps steps and curves out of the key column and the header.
  dl->PushClipRect({pl, pt}, {pr, pb}, true);
  for (const auto& [j, e] : target_steps(s.target)) {
    // A step of one point has no width of its own, so it is given at least one pixel.
    const float x0 = x_of(j), x1 = std::max(x_of(j) + 1.0f, x_of(e));
    const float t = s.target[j];
    const float y0 = y_of(t + 0.5f) + 1.0f, y1 = y_of(t - 0.5f) - 1.0f;
    dl->AddRectFilled({x0, y0}, {x1, y1}, im(over_alpha(in.accent, 33)), 2.0f);
    const float ym = (y0 + y1) * 0.5f;
    dl->AddLine({x0, ym}, {x1, ym}, im(over_alpha(in.accent, 89)), 1.0f);
  }

  // Both drawing passes below reuse these buffers, clearing them for each run.
  std::vector<ImVec2> upper, lower;
  for_each_run(
      n, [&](std::size_t i) { return pitch_present(s.sung[i]) && pitch_present(s.tuned[i]); },
      [&](std::size_t a, std::size_t b) {
        // The band exists only where sung and tuned are both present, and one point encloses no
        // area.
        if (b - a < 2) return;
        upper.clear();
        lower.clear();
        for (std::size_t i = a; i < b; ++i) {
          upper.push_back({x_of(i), y_of(s.sung[i])});
          lower.push_back({x_of(i), y_of(s.tuned[i])});
        }
        fill_between_curves(dl, upper, lower, over_alpha(kBand, 56));
      });
  auto polyline_runs = [&](const std::vector<float>& v, Rgba colour, float width) {
    for_each_run(
        n, [&](std::size_t i) { return pitch_present(v[i]); },
        [&](std::size_t a, std::size_t b) {
          upper.clear();
          for (std::size_t i = a; i < b; ++i) upper.push_back({x_of(i), y_of(v[i])});
          dl->AddPolyline(upper.data(), static_cast<int>(upper.size()), im(colour), 0, width);
        });
  };
  polyline_runs(s.sung, kSung, 1.2f);
  polyline_runs(s.tuned, in.accent, in.wide ? 2.2f : 1.8f);
  // The marker shows the newest tuned point and vanishes as soon as that point is absent, even if
  // older parts of the curve are still visible.
  if (pitch_present(s.tuned[n - 1])) {
    const ImVec2 c{cr - 4.0f, y_of(s.tuned[n - 1])};
    dl->AddCircleFilled(c, 4.0f, im(rgb(0xFFFFFF)));
    dl->AddCircle(c, 6.5f, im(over_alpha(in.accent, 178)), 0, 1.0f);
  }
  dl->PopClipRect();

  // Header and legend, read left to right SUNG, TUNED, TARGET.
  dl->AddRectFilled({cl, ct}, {cr, ct + 20.0f}, im(kCardFill));
  dl->AddLine({cl, ct + 20.5f}, {cr, ct + 20.5f}, im(kHatch), 1.0f);
  spaced_label(dl, {cl + 8.0f, ct + 10.0f}, kLeftCentre, "PITCH", kCaption);
  // Listed in reverse because the loop places each label to the left of the one before it.
  const std::pair<const char*, Rgba> legend[] = {
      {"TARGET", over_alpha(in.accent, 114)}, {"TUNED", in.accent}, {"SUNG", kSung}};
  float x = cr - 8.0f;
  for (const auto& [label, colour] : legend) {
    const Rect r = spaced_label(dl, {x, ct + 10.0f}, kRightCentre, label, kLight);
    dl->AddRectFilled({r.min.x - 11.0f, ct + 8.0f}, {r.min.x - 4.0f, ct + 12.0f}, im(colour), 1.0f);
    // Steps past the colour swatch, which starts 11 pixels left of the text, and leaves 9 pixels
    // before the next label.
    x = r.min.x - 20.0f;
  }
  dl->PopClipRect();
  card_frame(dl, card);
}

void draw_note_card(ImDrawList* dl, const Rect& card, const NoteCardInput& in, TuneViewState& s) {
  const float sl = card.min.x, ct = card.min.y, sr = card.max.x, cb = card.max.y;
  dl->AddRectFilled(card.min, card.max, im(kCardFill), 4.0f);
  const TapSet* t = in.taps;
  // Null taps read as zeros; active is then 0, so the readout runs out its hold and disappears.
  const float r0 = t ? t->value(0) : 0.0f, r1 = t ? t->value(1) : 0.0f, r3 = t ? t->value(3) : 0.0f,
              r6 = t ? t->value(6) : 0.0f;
  // Needed on every frame, shown or not, because the hold timer counts down inside it.
  const bool shown = update_note_readout(s, r0, r1, r3, r6, in.dt);

  spaced_label(dl, {sl + 8.0f, ct + 10.0f}, kLeftCentre, "NOTE", kCaption);
  family_text(dl, FontFamily::monospace, {sr - 8.0f, ct + 10.0f}, kRightCentre,
              mode_text(in.mode, in.latency_samples, in.sample_rate), 9.0f, in.mode > 0.5 ? kLight : kLive);

  // The note's size follows the shorter side of the card: 160 by 200 gives 64, and the cents text
  // below it about 23.
  const float G = std::clamp(0.4f * std::min(cb - ct, sr - sl), 34.0f, 120.0f);
  const float cx = (sl + sr) * 0.5f, yn = ct + 20.0f + (cb - ct - 20.0f) * 0.36f;
  if (shown) {
    const Rgba colour = deviation_colour(s.shown_deviation);
    family_text(dl, FontFamily::proportional, {cx, yn}, kCentre, note_text(s.shown_note), G, rgb(0xFFFFFF));
    const float C = std::clamp(0.36f * G, 15.0f, 40.0f);
    family_text(dl, FontFamily::monospace, {cx, yn + 0.62f * G + 0.4f * C}, kCentre,
                deviation_text(s.shown_deviation), C, colour);
    // The bar is full at 50 cents either way, matching the labels under it; 25 cents sharp fills
    // half of the right side.
    bipolar_bar(dl, {{sl + 10.0f, cb - 26.0f}, {sr - 10.0f, cb - 18.0f}}, s.shown_deviation / 50.0f, colour, colour);
    family_text(dl, FontFamily::monospace, {sl + 10.0f, cb - 10.0f}, kLeftCentre, "-50", 8.0f, kCaption);
    family_text(dl, FontFamily::monospace, {sr - 10.0f, cb - 10.0f}, kRightCentre, "+50", 8.0f, kCaption);
    family_text(dl, FontFamily::monospace, {cx, cb - 10.0f}, kCentre, moved_text(s.shown_moved), 8.5f, kLight);
  } else {
    family_text(dl, FontFamily::proportional, {cx, yn}, kCentre, "\xE2\x80\x93", G, kCaption);
    family_text(dl, FontFamily::proportional, {cx, cb - 18.0f}, kCentre, in.live ? "no pitch" : "waiting for a voice",
                10.0f, kCaption);
  }
  card_frame(dl, card);
}

}  // namespace hm
