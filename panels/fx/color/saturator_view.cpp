/*
 * Turns the saturator's parameters into what its panel draws. saturator_look resolves the raw
 * values once into gains. The transfer, sine and harmonics functions then feed samples through
 * those gains, each with the same wet and dry formula, so the pictures agree with one another. The
 * meter step is the one function here that changes state, and that state belongs to the caller.
 * The rest compute their result from their arguments and the zone table alone.
 */
#include "panels/fx/color/saturator_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/color/saturation_curves.h"
#include "engine/util/numerics.h"
#include "panels/widgets/drag_state.h"

namespace hm {

// The zones touch and rise: active_drive_zone takes low_db as inside and high_db as outside, so a
// gap between two rows would leave levels without a zone. drive_fraction has the outer ends -24
// and +24 written into it, so a change of range has to be made in both places.
const std::array<DriveZone, 4> kDriveZones = {{
    {"CLEAN", -24.0f, -12.0f, rgb(0x57B894)},
    {"WARM", -12.0f, 0.0f, rgb(0xE3A545)},
    {"DRIVEN", 0.0f, 12.0f, rgb(0xD46A6A)},
    {"CRUSHED", 12.0f, 24.0f, rgb(0xE04540)},
}};

SaturatorLook saturator_look(double drive_db, double mode, double mix, double output_db, double punish,
                             double auto_gain) {
  SaturatorLook l;
  // Rounding comes before the limit, so 3.6 selects mode 4 and 9.2 ends at 8.
  l.mode = static_cast<std::uint8_t>(std::clamp(round_to<int>(mode), 0, 8));
  l.drive_db = static_cast<float>(drive_db);
  l.punish = punish > 0.5;
  l.auto_gain = auto_gain > 0.5;
  l.mix = static_cast<float>(mix);
  l.output_db = static_cast<float>(output_db);
  // Punish adds 18 dB to the drive before the conversion: 6 dB of drive becomes 24 dB, a gain of
  // about 15.85. drive_db itself keeps the plain 6.
  l.drive_gain = db_to_gain(l.drive_db + (l.punish ? 18.0f : 0.0f));
  // Reads mode, drive_gain and auto_gain from l, so those three have to be set before this line.
  l.compensation = auto_gain_compensation(l.mode, l.drive_gain, l.auto_gain);
  l.output_gain = db_to_gain(l.output_db);
  return l;
}

float saturator_transfer(const SaturatorLook& l, float x) {
  // Compensation scales the wet part only, while the output gain scales the sum. With mix at 0 the
  // curve drops out and x is just multiplied by output_gain.
  return (saturation_curve(l.mode, l.drive_gain * x) * l.compensation * l.mix + (1.0f - l.mix) * x) * l.output_gain;
}

TransferGraph transfer_graph(const Rect& card) {
  const ImVec2 c = card.centre();
  // A card of 200 x 160 px gives half_w 88 and half_h 66. With the centre 6 px low, that leaves 20
  // px above the graph and 8 px below it.
  return {{c.x, c.y + 6.0f}, card.width() / 2.0f - 12.0f, card.height() / 2.0f - 14.0f};
}

namespace {

// Samples n + 1 evenly spaced x, both ends included. A null look gives the straight line y = x, so
// n has to be above 0 but look may be missing.
std::vector<ImVec2> transfer_points(const TransferGraph& g, int n, float from, float to,
                                    const SaturatorLook* look) {
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float x = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
    const float y = look ? saturator_transfer(*look, x) : x;
    out.push_back(g.at(x, std::clamp(y, -1.25f, 1.25f)));
  }
  return out;
}

// N segments of two sine periods across the card, a value v at centre - v / 1.6 of the half height.
std::vector<ImVec2> sine_points(const Rect& card, FunctionRef<float(float)> shape) {
  // One segment for every 2 px, so a 400 px card gets 200. The minimum of 8 keeps n from reaching
  // 0, by which t is divided.
  const int n = std::max(floor_to<int>(card.width() / 2.0f), 8);
  const float centre = card.centre().y + 8.0f;
  // On a card 100 px high the centre lies at 58 and half is 34, so the wave stays between 24 and
  // 92 px from the top.
  const float half = card.height() / 2.0f - 16.0f;
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float s = std::sin(2.0f * 2.0f * std::numbers::pi_v<float> * t);
    out.push_back({card.min.x + card.width() * t, centre - std::clamp(shape(s), -1.6f, 1.6f) / 1.6f * half});
  }
  return out;
}

}  // namespace

std::vector<ImVec2> saturator_identity_picture(const TransferGraph& g) {
  return transfer_points(g, 100, -1.0f, 1.0f, nullptr);
}

std::vector<ImVec2> saturator_transfer_picture(const SaturatorLook& look, const TransferGraph& g) {
  return transfer_points(g, 200, -1.0f, 1.0f, &look);
}

std::vector<ImVec2> saturator_used_stretch(const SaturatorLook& look, const TransferGraph& g, float peak) {
  return transfer_points(g, 40, -peak, peak, &look);
}

// Without a usable signal the pictures are probed at 0.5. The result is never 0, which matters
// because saturator_sine_out_picture divides by the amplitude.
float saturator_probe_amplitude(float displayed_peak) { return displayed_peak > 0.003f ? displayed_peak : 0.5f; }

float saturator_level_key(float amplitude) {
  // Rounds twice the dB value and halves it: 0.5 is -6.02 dB, which becomes -12 and then -6.0.
  // Small changes of the live peak thus give the same key. The lower limit keeps log10 away from
  // 0.
  return std::round(40.0f * std::log10(std::max(amplitude, 1e-7f))) / 2.0f;
}

std::vector<ImVec2> saturator_sine_in_picture(const Rect& card) {
  return sine_points(card, [](float s) { return s; });
}

std::vector<ImVec2> saturator_sine_out_picture(const SaturatorLook& look, float a, const Rect& card) {
  return sine_points(card, [&](float s) {
    const float x = a * s;
    // Dividing by a brings the output back to the scale of the input picture, so a quiet probe
    // fills the same height as a loud one and only the change of shape and gain shows. The
    // amplitude must not be 0.
    return ((1.0f - look.mix) * x + saturation_curve(look.mode, look.drive_gain * x) * look.compensation * look.mix) *
           look.output_gain / a;
  });
}

std::array<float, 11> saturator_harmonics(const SaturatorLook& look, float a) {
  constexpr int kPoints = 512;
  std::array<float, kPoints> y{};
  for (int n = 0; n < kPoints; ++n) {
    const float x = a * std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(n) / kPoints);
    y[static_cast<std::size_t>(n)] =
        ((1.0f - look.mix) * x + saturation_curve(look.mode, look.drive_gain * x) * look.compensation * look.mix) *
        look.output_gain;
  }
  std::array<float, 11> m{};
  for (int k = 1; k <= 10; ++k) {
    // Correlates the period with a sine and a cosine of k cycles. The root of the squared sums
    // gives the magnitude whatever the phase, and 2 / kPoints scales it so that a pure sine of
    // amplitude 1 yields 1. The sums are doubles to limit rounding error over 512 terms.
    double s = 0.0, c = 0.0;
    for (int n = 0; n < kPoints; ++n) {
      const double phase = k * 2.0 * std::numbers::pi * n / kPoints;
      s += y[static_cast<std::size_t>(n)] * std::sin(phase);
      c += y[static_cast<std::size_t>(n)] * std::cos(phase);
    }
    m[static_cast<std::size_t>(k)] = static_cast<float>(2.0 / kPoints * std::sqrt(s * s + c * c));
  }
  return m;
}

float saturator_thd(const std::array<float, 11>& m) {
  // The lower limit keeps a silent output from dividing by 0. With m_1 = 0.5 and m_3 = 0.05 as the
  // only harmonic the result is 10 %.
  const float fundamental = std::max(m[1], 1e-9f);
  float sum = 0.0f;
  for (std::size_t k = 2; k <= 10; ++k) sum += (m[k] / fundamental) * (m[k] / fundamental);
  return 100.0f * std::sqrt(sum);
}

float harmonic_db(const std::array<float, 11>& m, int k) {
  return 20.0f * std::log10(std::max(m[static_cast<std::size_t>(k)] / std::max(m[1], 1e-9f), 1e-6f));
}

std::optional<std::size_t> active_drive_zone(float level_db) {
  // A level on a shared border belongs to the upper zone: 0 dB is in DRIVEN, not WARM.
  for (std::size_t z = 0; z < kDriveZones.size(); ++z)
    if (level_db >= kDriveZones[z].low_db && level_db < kDriveZones[z].high_db) return z;
  if (level_db == kDriveZones.back().high_db) return kDriveZones.size() - 1;
  return std::nullopt;
}

float drive_fraction(float level_db) { return std::clamp((level_db + 24.0f) / 48.0f, 0.0f, 1.0f); }

void step_saturator_meters(SaturatorPanelState& s, bool running, float input_peak, float curve_peak) {
  float level_target = 20.0f * std::log10(std::max(curve_peak, 1e-7f));
  if (running) {
    const float target = std::clamp(input_peak, 0.0f, 1.0f);
    // With a displayed peak of 1 and a silent input, the next frame shows 0.92 and the one after
    // it 0.846.
    s.peak = target > s.peak ? target : s.peak + (target - s.peak) * 0.08f;
  } else {
    s.peak += (0.0f - s.peak) * 0.08f;
    level_target = -60.0f;
  }
  s.level_db = level_target > s.level_db ? level_target : s.level_db + (level_target - s.level_db) * 0.06f;
}

SaturatorLayout saturator_layout(const Rect& d) {
  SaturatorLayout l;
  const float top = d.min.y, row = top + 26.0f;
  // The three buttons to the right of the mode row take 82 + 86 + 62 = 230 px, gaps included. On a
  // 600 px display the modes end at 370 and the oversample button ends exactly at the right edge.
  // From 790 px on, the mode row stays 560 px wide.
  float x = std::min(d.max.x - 230.0f, d.min.x + 560.0f);
  l.modes = {{d.min.x, top}, {x, row}};
  l.classic = {{x + 6.0f, top}, {x + 82.0f, row}};
  x += 82.0f;
  l.auto_gain = {{x + 6.0f, top}, {x + 86.0f, row}};
  x += 86.0f;
  l.oversample = {{x + 6.0f, top}, {x + 62.0f, row}};
  const float cards = row + 8.0f, height = d.max.y - cards;
  // The transfer card takes 42 % of the width but never more than its height, so it is at most
  // square.
  const float tw = std::min(0.42f * d.width(), height);
  l.transfer = {{d.min.x, cards}, {d.min.x + tw, d.max.y}};
  l.drive = {{l.transfer.max.x + 8.0f, cards}, {l.transfer.max.x + 66.0f, d.max.y}};
  // The sine and harmonics cards share the remaining width, and each stops 4 px short of this line
  // to leave an 8 px gap.
  const float middle = cards + height / 2.0f;
  l.sine = {{l.drive.max.x + 8.0f, cards}, {d.max.x, middle - 4.0f}};
  l.harmonics = {{l.drive.max.x + 8.0f, middle + 4.0f}, d.max};
  return l;
}

}  // namespace hm
