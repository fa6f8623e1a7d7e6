// The panel's view of the device: following the state text to its instrument, the load status,
// the view data made once per loaded instrument, the wordmark, the layout and the meters.
#include <algorithm>
#include <cmath>

#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/pellum_device.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/sfz/sfz_notes.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "panels/pellum/pellum_panel.h"
#include "panels/theme/fonts.h"

namespace hm {

namespace {
constexpr std::string_view kDot = "  \xC2\xB7  ";
}

// Clamps first, so a note of 130 is named like 127.
std::string pellum_note_name(int note) { return sfz::note_name(std::clamp(note, 0, 127)); }

// Progress is a fraction: 0.42 reads "Loading 42%". Ready gives an empty line. With no known job,
// the key decides between an instrument still awaited and none named at all (key 0).
std::string pellum_status_text(const sampled::InstrumentJobStatus& status, std::uint64_t key) {
  using State = sampled::InstrumentJobStatus::State;
  switch (status.state) {
    case State::Loading: return "Loading " + format_fixed(static_cast<double>(status.progress) * 100.0, 0) + "%";
    case State::Failed: return "Could not load: " + status.text;
    case State::Ready: return {};
    case State::Unknown: break;
  }
  return key != 0 ? "Waiting" : "No instrument";
}

// Widens the range to whole octaves and to at least an octave above the lowest key. A range of 40
// to 88 gives 36 to 95; a keyswitch at 24 moves the low end to 24.
std::pair<std::uint8_t, std::uint8_t> keyboard_span(std::uint8_t range_low, std::uint8_t range_high,
                                                    std::optional<std::uint8_t> lowest_keyswitch) {
  const int lo = lowest_keyswitch ? std::min<int>(range_low, *lowest_keyswitch) : range_low;
  const int hi = std::max(lo + 12, static_cast<int>(range_high));
  // Integer division rounds down to a C, and adding 11 reaches the B above. A range starting at
  // 120 would end at 143, hence the cap at 127, which also keeps the cast in range.
  return {static_cast<std::uint8_t>(lo / 12 * 12), static_cast<std::uint8_t>(std::min(hi / 12 * 12 + 11, 127))};
}

std::vector<std::string> string_lock_choices(const std::vector<std::string>& names) {
  std::vector<std::string> out{"Auto"};
  const std::size_t n = std::min<std::size_t>(names.size(), 8);
  // Names come lowest string first but strings are numbered from the highest, so the list is read
  // backwards: E2, A2, D3 give "1 D3", "2 A2", "3 E2".
  for (std::size_t i = 1; i <= n; ++i) out.push_back(std::to_string(i) + " " + names[n - i]);
  return out;
}

std::string pellum_subtitle(const sampled::LoadedInstrument& instrument) {
  const sampled::Manifest& m = instrument.manifest;
  std::string out;
  if (!m.family.empty()) out += to_upper_unicode(m.family) + std::string(kDot);
  out += to_upper_unicode(m.profile);
  // Instruments without strings skip both the string and the fret count.
  if (instrument.string_count > 0)
    out += std::string(kDot) + std::to_string(instrument.string_count) + " STRINGS" + std::string(kDot) +
           std::to_string(instrument.frets) + " FRETS";
  out += std::string(kDot) + pellum_note_name(m.range.first) + "\xE2\x80\x93" + pellum_note_name(m.range.second);
  return out;
}

// Meant to be called each frame and cheap once settled. A change of text or rate makes a new key
// and drops the old instrument; later calls poll the job until it is ready, build the view data
// once, and then return early.
void sync_instrument(PellumPanelState& state, const std::optional<std::string>& device_state, double sample_rate) {
  // The outer optional tells "never looked" from "looked and found no state", so the first call
  // gets in even when the device has no state text.
  if (!state.seen_state || *state.seen_state != device_state || std::fabs(sample_rate - state.seen_rate) > 0.5) {
    state.seen_state = device_state;
    state.seen_rate = sample_rate;
    const sampled::PellumState named = sampled::PellumState::read_or_empty(device_state);
    const auto folder = named.instrument || named.id ? sampled::resolve_instrument_dir(named) : std::nullopt;
    // The rate is part of the key, so the same folder at another rate is another load. Key 0
    // stands for no instrument and is never polled.
    state.load_key = folder ? sampled::instrument_load_key({*folder, sample_rate}) : 0;
    // Only the instrument and its picture are dropped here. Names, rows and keyswitches keep their
    // old values until the next one is ready, so `loaded` has to be checked before they are used.
    state.loaded.reset();
    state.header_art.reset();
  }
  if (state.loaded && state.loaded->key == state.load_key) return;
  const sampled::InstrumentJobStatus job =
      state.load_key != 0 ? sampled::instrument_job_status(state.load_key) : sampled::InstrumentJobStatus{};
  state.status = pellum_status_text(job, state.load_key);
  if (job.state == sampled::InstrumentJobStatus::State::Ready) state.loaded = job.instrument;
  if (!state.loaded) return;

  const sampled::LoadedInstrument& in = *state.loaded;
  state.articulation_rows.clear();
  for (std::size_t i : in.main_articulations) {
    // Skips an index past the articulations. Each row stores its real index, which can differ from
    // its place in the list.
    if (i >= in.articulations.size()) continue;
    const sampled::LoadedArticulation& a = in.articulations[i];
    std::string label = a.name;
    if (a.keyswitch) label += "  " + pellum_note_name(*a.keyswitch);
    state.articulation_rows.emplace_back(i, std::move(label));
  }
  state.header_art = header_art(in.folder, in.manifest, pellum::neck);
  state.string_names.clear();
  if (in.manifest.fretted)
    for (const sampled::StringDef& s : in.manifest.fretted->strings)
      if (state.string_names.size() < 8) state.string_names.push_back(s.name);
  std::vector<std::string> lock_names = state.string_names;
  // Matches the list to the string count, on a copy so that string_names keeps only real names.
  // With six strings and four names, the two highest strings show just their numbers.
  lock_names.resize(std::min<std::size_t>(in.string_count, 8));
  state.string_lock_choices = string_lock_choices(lock_names);
  state.keyswitches.clear();
  // Notes whose entry is no articulation index are not keyswitches. Walking upwards leaves the
  // list sorted, which the next step relies on when it takes the front as the lowest.
  for (int note = 0; note < 128; ++note) {
    const std::uint16_t a = in.keyswitch_map[static_cast<std::size_t>(note)];
    if (a < in.articulations.size()) state.keyswitches.emplace_back(static_cast<std::uint8_t>(note), a);
  }
  const auto lowest = state.keyswitches.empty() ? std::nullopt : std::optional(state.keyswitches.front().first);
  std::tie(state.keyboard_low, state.keyboard_high) = keyboard_span(in.manifest.range.first, in.manifest.range.second, lowest);
  state.fret_labels.clear();
  // Counts from 0, the open string, up to and including the last fret: 22 frets make 23 labels.
  for (int f = 0; f <= in.frets; ++f) state.fret_labels.push_back(std::to_string(f));
  state.subtitle = pellum_subtitle(in);
}

Rect draw_wordmark(ImDrawList* dl, float x, float y, float size, Rgba colour) {
  constexpr std::string_view word = "PELLUM";
  const ImFont* font = theme_font(FontFamily::proportional, size);
  const float spacing = 0.32f * size;
  const float w = spaced_width(font, size, word, spacing), h = size;
  add_spaced_text(dl, font, size, {x, y - h * 0.5f}, colour, word, spacing);
  return {{x, y - h * 0.5f}, {x + w, y + h * 0.5f}};
}

PellumHeaderLayout pellum_header_layout(const Rect& panel) {
  PellumHeaderLayout l;
  const float x0 = panel.min.x + 10.0f, x1 = panel.max.x - 10.0f, w = x1 - x0, h = panel.height();
  // Either a narrow or a low panel makes the header compact, but the picker's width below depends
  // on the width alone.
  l.compact = w < 760.0f || h < 470.0f;
  // A fifth of the height within limits: a panel 600 high gets 120, one of 500 gets 112.
  const float hh = l.compact ? 58.0f : std::clamp(0.2f * h, 112.0f, 150.0f);
  l.header = {panel.min, {panel.max.x, panel.min.y + hh}};
  l.mark_radius = l.compact ? 13.0f : 14.0f;
  l.mark_y = l.compact ? panel.min.y + hh * 0.5f : panel.min.y + 22.0f;
  const float pw = w < 760.0f ? 168.0f : 236.0f;
  l.picker = {{x1 - pw, l.mark_y - 13.0f}, {x1, l.mark_y + 13.0f}};
  l.divider_y = l.header.max.y + (l.compact ? 3.0f : 2.0f);
  return l;
}

// Puts the knobs under the main area when the panel is narrow or tall, and otherwise in a column
// at its right. A panel of 1000 by 400 is neither: knobs of 30, a column about 353 wide, and a gap
// of 12 beside it.
PellumBodyLayout pellum_body_layout(const Rect& panel, float body_top) {
  PellumBodyLayout l;
  const float x0 = panel.min.x + 10.0f, x1 = panel.max.x - 10.0f, w = x1 - x0, b = panel.max.y - 10.0f;
  l.narrow = w < 760.0f;
  l.tall = (panel.max.y - 10.0f) - (panel.min.y + 10.0f) >= 420.0f;
  l.knob = l.narrow ? 26.0f : l.tall ? 36.0f : 30.0f;
  l.stacked = l.narrow || l.tall;
  if (l.stacked) {
    l.controls = {{x0, b - (62.0f + l.knob)}, {x1, b}};
    l.main = {{x0, body_top}, {x1, b - (62.0f + l.knob) - 10.0f}};
  } else {
    const float kw = std::clamp(0.36f * w, 330.0f, 470.0f);
    l.controls = {{x1 - kw, body_top}, {x1, b}};
    l.main = {{x0, body_top}, {x1 - kw - 12.0f, b}};
  }
  return l;
}

std::pair<std::vector<ImVec2>, float> pellum_knob_centres(float l, float t, float cw, std::size_t n, float k) {
  std::vector<ImVec2> out;
  const bool one_row = cw >= 400.0f;
  // An odd count puts the extra knob in the upper row: seven split into four and three.
  const std::size_t first = one_row ? n : (n + 1) / 2;
  const auto row = [&](std::size_t from, std::size_t count, float y) {
    const float m = static_cast<float>(std::max<std::size_t>(count, 1));
    // Cells stop growing at 62 + k and the row is centred. With k = 30 in a width of 350, four
    // knobs take 87.5 each, while three take 92 and start 37 in from the left.
    const float cell = std::min(cw / m, 62.0f + k);
    const float left = l + cw * 0.5f - cell * m * 0.5f;
    for (std::size_t j = 0; j < count; ++j) out.push_back({left + (static_cast<float>(j) + 0.5f) * cell, y});
    (void)from;
  };
  row(0, first, t + 2.0f + k * 0.5f);
  if (!one_row) row(first, n - first, t + 38.0f + 1.5f * k);
  return {out, one_row ? t + 30.0f + k : t + 66.0f + 2.0f * k};
}

float fret_x(int k, float xn, float length, int frets) {
  if (k <= 0 || frets <= 0) return xn;
  // Frets narrow towards the body, but less than on a real neck because of the 0.55, so high frets
  // stay easier to hit. Dividing by the last fret's value puts that fret exactly at xn + length;
  // fret 12 of 24 lands at about 0.59 of the way.
  const double num = 1.0 - std::exp2(-0.55 * k / 12.0), den = 1.0 - std::exp2(-0.55 * frets / 12.0);
  return xn + length * static_cast<float>(num / den);
}

PellumMeters read_pellum_meters(const PanelCtx& ctx) {
  PellumMeters m;
  // The device's readouts need at least 24 values. Otherwise `present` stays false and the
  // articulation -1, so no articulation is taken as playing.
  if (!ctx.meters || ctx.meters->values.size() < 24) return m;
  m.present = true;
  m.load = ctx.meters->value(sampled::kReadLoad);
  m.articulation = saturating_cast<int>(ctx.meters->value(sampled::kReadArticulation));
  m.hand = ctx.meters->value(sampled::kReadFret);
  return m;
}

std::optional<FontFamily> serif_family(PellumPanelState& state) {
  // Raised on each call, even once the family exists. The caller must have another font ready for
  // the frames that get none.
  state.serif_requested = true;
  if (has_font_family(FontFamily::serif)) return FontFamily::serif;
  return std::nullopt;
}

}  // namespace hm
