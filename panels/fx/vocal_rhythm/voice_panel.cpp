/*
 * Draws a pitch history card, a stylised voice envelope card, two large knobs and a control strip
 * for one voice device. voice_panel fills a scratch buffer from the taps, or with zeros when there
 * is no live signal, and collects the current readouts. follow_voice_view then turns those
 * histories into a smoothed note range kept in VoicePanelState, which the pitch card uses as its
 * axis, so it must run after the buffers are filled. Pitches travel as note numbers in semitones,
 * where 69 is 440 Hz and values near zero mean no pitch. The side and strip read and write
 * parameters through PanelCtx, while the text helpers work from a CommandContext alone.
 */
#include "panels/fx/vocal_rhythm/voice_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/kit/cards.h"
#include "panels/kit/pitch_history.h"
#include "panels/kit/spectrum_display.h"
#include "panels/theme/palette.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kSung = rgb(0x8A94A3);
constexpr Rgba kPurple = rgb(0x9A7BD8);
constexpr Rgba kCaption = rgb(0x6E757F);
constexpr Rgba kLight = rgb(0x9AA0A9);
// Indexed by semitones above C, for both the robot note and the key, so the order must not change.
constexpr std::string_view kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// The rounded "scale" parameter is an index into this list, so reordering or inserting names would
// label a stored value wrongly. The upper limit of 12 in draw_strip belongs to this length.
constexpr std::string_view kScaleNames[13] = {
    "major",      "minor",           "chromatic",        "dorian", "phrygian",       "lydian",        "mixolydian",
    "locrian",    "major_pentatonic", "minor_pentatonic", "blues", "harmonic_minor", "melodic_minor"};
constexpr float kMaxJump = 1.5f;  // semitones between two points of one line

// The tap read buffers, kept between frames so that a frame allocates none for them.
struct VoiceScratch {
  std::vector<float> sung, out;
};

struct Colors {
  Rgba amber, purple;
};

struct Readings {
  bool voiced = false;
  float sung = 0.0f;    // readout 0
  float output = 0.0f;  // readout 7
};

Rgba alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

// Reads straight from the command's parameter map, so the public text helpers can run without a
// PanelCtx; the fallback covers a name that is absent.
double value_or(const CommandContext& c, std::string_view name, double fallback) {
  const auto it = c.params.find(name);
  return it != c.params.end() ? it->second : fallback;
}

// Rounds first and clamps afterwards, so the result can index a table of hi + 1 entries: 11.6 with
// hi 11 rounds to 12 and comes back as 11.
int nearest_in(double v, int hi) { return static_cast<int>(clamp_to<long>(round_to<long>(v), 0, hi)); }

// Changes ASCII letters and leaves other bytes alone, so "harmonic_minor" becomes "HARMONIC_MINOR"
// with its underscore.
std::string upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

// A display card: the well, the clip inside it and the header line; `close_card` ends it.
void open_card(ImDrawList* dl, const Rect& c) {
  display_well_fill(dl, c);
  const Rect clip = c.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  // This clip stays active after the function returns, so each card must reach close_card or later
  // drawing would be cut to it.
  dl->PushClipRect(clip.min, clip.max, true);
  dl->AddLine({c.min.x, c.min.y + 20.5f}, {c.max.x, c.min.y + 20.5f}, im(palette::grid_strong), 1.0f);
}

void close_card(ImDrawList* dl, const Rect& c) {
  // The clip is inset by one pixel, so it has to go before the border is drawn along the card's
  // edge.
  dl->PopClipRect();
  display_well_border(dl, c);
}

void draw_pitch_card(ImDrawList* dl, const Rect& card, const VoiceScratch& s, const VoiceView& view,
                     const Readings& r, Rgba amber) {
  open_card(dl, card);
  const float x1 = card.max.x;
  // The plot leaves 32 pixels at the left for note names and 21 at the top for the header.
  const PitchAxis axis{{{card.min.x + 32.0f, card.min.y + 21.0f}, {x1, card.max.y}}, view.lo, view.hi};
  const float span = view.hi - view.lo;
  // Visits the whole semitones inside the view: a range of 50.3 to 64.3 gives 51 to 64.
  for (long m = static_cast<long>(std::ceil(view.lo)); m <= static_cast<long>(std::floor(view.hi)); ++m) {
    // The remainder in C++ is negative for negative notes; adding 12 and reducing again brings -1
    // to 11, keeping the pitch class in 0 to 11.
    const long pc = ((m % 12) + 12) % 12;
    const float y = std::round(axis.y_of(static_cast<float>(m))) + 0.5f;
    dl->AddLine({axis.plot.min.x, y}, {x1, y}, im(pc == 0 ? palette::grid_strong : palette::grid), 1.0f);
    // C is labelled at any zoom. D and E join when the view covers less than 20 semitones, where
    // there is room for the extra text.
    const bool labelled = pc == 0 || (span < 20.0f && (pc == 2 || pc == 4));
    if (labelled)
      family_text(dl, FontFamily::monospace, {card.min.x + 4.0f, y}, kLeftCentre, note_octave_label(m), 8.0f,
                  pc == 0 ? kLight : kCaption);
  }
  // The sung line goes first so that the thicker output line stays visible where both coincide.
  draw_pitch_history(dl, s.sung, axis, kMaxJump, kSung, 1.4f);
  draw_pitch_history(dl, s.out, axis, kMaxJump, amber, 2.2f);
  // While a voice is present, a bar near the right edge joins the current sung and output notes,
  // so its length shows the correction being applied.
  if (r.voiced) {
    const float x = x1 - 10.0f, ys = axis.y_of(r.sung), yo = axis.y_of(r.output);
    dl->AddLine({x, ys}, {x, yo}, im(alpha(amber, 178)), 2.0f);
    dl->AddCircleFilled({x, ys}, 3.5f, im(kSung));
    dl->AddCircleFilled({x, yo}, 4.5f, im(amber));
  }
  const Tag legend[] = {{"SUNG", kSung}, {"OUT", amber}};
  card_legend_header(dl, card, "PITCH \xC2\xB7 SUNG \xE2\x86\x92 OUT", "PITCH", legend);
  close_card(dl, card);
}

void draw_envelope_card(ImDrawList* dl, const Rect& card, const Readings& r, double pitch, double formant,
                        const Colors& c) {
  open_card(dl, card);
  const Rect g{{card.min.x + 6.0f, card.min.y + 25.0f}, {card.max.x - 6.0f, card.max.y - 12.0f}};
  const FreqAxis axis{g, 80.0, 8000.0};
  axis.draw_grid(dl);
  // Maps -24 dB to the bottom and +22 dB to the top, so -1 dB is halfway; values beyond that are
  // held at the edges.
  const auto y_of = [&g](float db) { return g.max.y - std::clamp((db + 24.0f) / 46.0f, 0.0f, 1.0f) * g.height(); };
  // Semitones become a frequency factor: a formant of 12 gives 2, and 0 gives 1, which leaves the
  // envelope unshifted.
  const double ratio = std::exp2(formant / 12.0);
  // Note 57 gives 220 Hz. With no voice, 165 Hz stands in so that the card still shows a row of
  // harmonics.
  const double f0 = r.voiced ? 440.0 * std::exp2((r.sung - 69.0) / 12.0) : 165.0;
  // With a voice the shift comes from the measured output note, which can include more than the
  // knob; otherwise the pitch knob supplies it.
  const double f0_out = r.voiced ? f0 * std::exp2((r.output - r.sung) / 12.0) : f0 * std::exp2(pitch / 12.0);
  // Stops at 8000 Hz or after 79 harmonics, whichever comes first. At 165 Hz the last line is the
  // 48th, at 7920 Hz.
  for (int k = 1; k < 80 && k * f0 < 8000.0; ++k) {
    const float x = axis.x_of(k * f0);
    dl->AddLine({x, g.max.y}, {x, y_of(voice_envelope_db(k * f0))}, im(Rgba{0x30, 0x34, 0x39, 0x59}), 1.0f);
  }
  for (int k = 1; k < 80 && k * f0_out < 8000.0; ++k) {
    const float x = axis.x_of(k * f0_out);
    // Position follows the output pitch, but height is read at the frequency divided by ratio.
    // This puts the tops on the shifted curve drawn below, showing that pitch and formant move
    // independently.
    dl->AddLine({x, g.max.y}, {x, y_of(voice_envelope_db(k * f0_out / ratio))}, im(alpha(c.amber, 140)), 1.5f);
  }
  std::vector<ImVec2> sung(121), shifted(121);
  for (std::size_t i = 0; i <= 120; ++i) {
    const float x = g.min.x + g.width() * static_cast<float>(i) / 120.0f;
    // Equal steps in x are equal frequency ratios from 80 to 8000 Hz, with 800 Hz at i = 60. The
    // range must match the one given to FreqAxis, or the curves would drift away from the harmonic
    // lines.
    const double f = 80.0 * std::pow(100.0, static_cast<double>(i) / 120.0);
    sung[i] = {x, y_of(voice_envelope_db(f))};
    // Looking up f / ratio moves the shape by ratio: with 2, the peak centred on 700 Hz appears at
    // 1400 Hz.
    shifted[i] = {x, y_of(voice_envelope_db(f / ratio))};
  }
  dl->AddPolyline(sung.data(), static_cast<int>(sung.size()), im(Rgba{0x6E, 0x76, 0x82, 0xCC}), 0, 1.2f);
  fill_under_curve(dl, shifted, g.max.y, alpha(c.purple, 45), alpha(c.purple, 5));
  dl->AddPolyline(shifted.data(), static_cast<int>(shifted.size()), im(c.purple), 0, 2.0f);
  const Tag legend[] = {{"SUNG", kSung}, {"SHIFTED", c.purple}, {"HARMONICS", c.amber}};
  card_legend_header(dl, card, "VOICE ENVELOPE \xC2\xB7 FORMANTS", "FORMANTS", legend);
  close_card(dl, card);
}

void draw_side(PanelCtx& ctx, ImDrawList* dl, const Rect& s, float hero, const CommandContext& command,
               const Colors& c) {
  const float half = s.height() * 0.5f;
  // Both knobs share one size, limited by half the column less 80 pixels for text. A height of 300
  // allows 70, and the size never drops below 34.
  const float d = std::max(std::min(hero, half - 80.0f), 34.0f);
  const float cx = (s.min.x + s.max.x) * 0.5f;
  const bool robot = ctx.param_value("robot") > 0.5;
  const int robot_note = voice_robot_note(command);
  const Rect top{s.min, {s.max.x, s.min.y + half}}, bottom{{s.min.x, s.min.y + half}, s.max};
  // In robot mode the pitch readout names the fixed note instead of an interval; both values are
  // captured once per draw.
  const float pitch_bottom = hero_knob(ctx, top, d, command, "pitch", "PITCH", c.amber, [robot, robot_note](double v) {
    return voice_pitch_text(v, robot, robot_note);
  });
  dl->AddLine({s.min.x + 10.0f, s.min.y + half}, {s.max.x - 10.0f, s.min.y + half}, im(palette::stroke), 1.0f);
  const float formant_bottom =
      hero_knob(ctx, bottom, d, command, "formant", "FORMANT", c.purple, [](double v) { return voice_formant_text(v); });
  const double pitch = ctx.param_value("pitch"), formant = ctx.param_value("formant");
  // The caption follows the knob's text but stops 9 pixels above the end of its half, so it stays
  // out of the other half in a short column. Within 0.05 semitones the pitch counts as unchanged.
  spaced_label(dl, {cx, std::min(pitch_bottom + 14.0f, top.max.y - 9.0f)}, kCentre,
               pitch > 0.05 ? "HIGHER" : (pitch < -0.05 ? "LOWER" : "AS SUNG"), kLight);
  spaced_label(dl, {cx, std::min(formant_bottom + 14.0f, bottom.max.y - 9.0f)}, kCentre,
               formant > 0.05 ? "SMALLER \xC2\xB7 BRIGHTER" : (formant < -0.05 ? "BIGGER \xC2\xB7 DARKER" : "NATURAL"),
               kLight);
}

void draw_strip(FxPanelEnv& env, ImDrawList* dl, const Rect& k, float size, bool wide, const CommandContext& command,
                Rgba amber) {
  PanelCtx& ctx = env.ctx;
  const float yc = k.min.y + 8.0f + size * 0.5f;
  const float w = wide ? 84.0f : 64.0f;
  const auto row = [yc](float x, float width) { return Rect{{x, yc - 10.0f}, {x + width, yc + 12.0f}}; };
  param_toggle(ctx, row(k.min.x + 10.0f, w), "quantize", "QUANTIZE", amber);
  param_toggle(ctx, row(k.min.x + 16.0f + w, w), "robot", "ROBOT", amber);
  // From here x is a running cursor: the optional control moves it on, and the mode picker starts
  // wherever it ends. Robot is tested before quantize, so with both on the note menu replaces the
  // key text.
  float x = k.min.x + 10.0f + 2.0f * (w + 6.0f);
  if (ctx.param_value("robot") > 0.5) {
    const Rect box = row(x, wide ? 64.0f : 52.0f);
    const auto note = static_cast<std::size_t>(voice_robot_note(command));
    // A parameter is written just on the frame in which a choice is made; the entry's index is the
    // stored note.
    if (auto picked = dropdown(box, ImGui::GetID("robot_note"), kNoteNames, note)) {
      const ParamPair pair{"robot_note", static_cast<double>(*picked)};
      ctx.set_param_values({&pair, 1});
    }
    x = box.max.x + 6.0f;
  } else if (ctx.param_value("quantize") > 0.5) {
    std::string text;
    // When following the project, the text shows the project's key and scale, and the device's own
    // two parameters are ignored.
    if (ctx.param_value("follow_project") > 0.5) {
      text = "KEY " + upper(env.project->key) + " " + upper(env.project->scale);
    } else {
      text = "KEY " + std::string(kNoteNames[nearest_in(ctx.param_value("key"), 11)]) + " " +
             upper(std::string(kScaleNames[nearest_in(ctx.param_value("scale"), 12)]));
    }
    x = spaced_label(dl, {x, yc + 1.0f}, kLeftCentre, text, kLight).max.x + 10.0f;
  }
  static constexpr std::string_view kModes[] = {"LIVE", "MIX"};
  const Rect modes = row(x, wide ? 110.0f : 86.0f);
  const auto selected = static_cast<std::size_t>(nearest_in(std::max(ctx.param_value("mode"), 0.0), 1));
  if (auto picked = segment_picker(modes, widget_id("seg", command.track, "mode"), kModes, selected, amber)) {
    const ParamPair pair{"mode", static_cast<double>(*picked)};
    ctx.set_param_values({&pair, 1});
  }
  // The knobs start after the mode picker, so they shift when the optional control appears. The
  // cap of 0.75 keeps at least a quarter of the strip for them. A picker ending at 292 in a 600
  // pixel strip gives 0.5 and a first knob centre at 350.
  const float q = std::min((modes.max.x + 8.0f - k.min.x) / k.width(), 0.75f);
  static constexpr std::pair<std::string_view, std::string_view> kKnobs[] = {
      {"drive_db", "DRIVE"}, {"mix", "MIX"}, {"output_db", "OUTPUT"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const float cx = k.min.x + q * k.width() + (static_cast<float>(i) + 0.5f) * (1.0f - q) * k.width() / 3.0f;
    param_knob(ctx, cx, yc + 2.0f, size, kKnobs[i].first, kKnobs[i].second, amber);
  }
  spaced_label(dl, {k.min.x + 10.0f, k.max.y - 10.0f}, kLeftCentre,
               voice_latency_text(command, env.project->sample_rate), kCaption);
}

}  // namespace

std::string voice_formant_text(double st) {
  if (std::fabs(st) < 0.005) return "0 st";
  // Negative numbers already carry their sign in the text, so a plus is added just when no minus
  // is found: 1.5 becomes "+1.5 st".
  const std::string text = format_fixed(st, 1);
  return (text.starts_with('-') ? text : "+" + text) + " st";
}

std::string voice_pitch_text(double st, bool robot, int robot_note) {
  if (robot) return "ROBOT " + std::string(kNoteNames[std::clamp(robot_note, 0, 11)]);
  return voice_formant_text(st);
}

// When the parameter is absent the note is 9, which is A in kNoteNames.
int voice_robot_note(const CommandContext& command) { return nearest_in(value_or(command, "robot_note", 9), 11); }

std::string voice_latency_text(const CommandContext& command, double rate) {
  // The negated comparisons also catch NaN, so an unusable mode or sample rate ends in "NO
  // LATENCY" and the division below has a positive rate.
  if (!(value_or(command, "mode", 0) > 0.5) || !(rate > 0.0)) return "NO LATENCY";
  static constexpr double kLookAheadMs[4] = {20, 16, 10, 20};
  // The "voice" choice selects the look-ahead time; an absent parameter means entry 1, which is 16
  // ms.
  const double t = kLookAheadMs[nearest_in(value_or(command, "voice", 1), 3)];
  // The delay is rounded to whole samples and converted back for display. At 44100 Hz, 16 ms is
  // 705.6 samples, becomes 706 and still reads 16 MS.
  const double look = std::round(rate * t * 0.001);
  if (!(look > 0.0)) return "NO LATENCY";
  return "LOOK-AHEAD " + format_fixed(look * 1000.0 / rate, 0) + " MS";
}

// A fixed, stylised curve, not a measurement: a slope of -6 dB per octave that crosses zero at 500
// Hz, plus three peaks. h must be above zero because of the logarithm in bump. The lower bound of
// 0.1 stops the slope from rising further below 50 Hz.
float voice_envelope_db(double h) {
  // A bell over octaves: 1 at the centre, and about 0.37 at a distance of one width.
  const auto bump = [h](double centre, double width) {
    const double o = std::log2(h / centre) / width;
    return std::exp(-o * o);
  };
  return static_cast<float>(-6.0 * std::log2(std::max(h / 500.0, 0.1)) + 14.0 * bump(700.0, 0.35) +
                            10.0 * bump(1200.0, 0.3) + 8.0 * bump(2700.0, 0.3));
}

VoiceView follow_voice_view(VoicePanelState& state, std::span<const float> sung, std::span<const float> out,
                            double pitch, float dt) {
  float lo_v = 0.0f, hi_v = 0.0f;
  bool any = false;
  // Both histories count, so the view holds the sung and the output line together. Samples of 1 or
  // less are taken as unvoiced; including them would drag the range down to zero.
  for (std::span<const float> history : {sung, out})
    for (float v : history)
      if (v > 1.0f) {
        lo_v = any ? std::min(lo_v, v) : v;
        hi_v = any ? std::max(hi_v, v) : v;
        any = true;
      }
  if (any) {
    // Adds 3 semitones of margin on each side and shows at least 14. Notes from 57 to 64 give
    // centre 60.5 and span 14, so the view is 53.5 to 67.5.
    const float centre = (lo_v + hi_v) * 0.5f, span = std::max(hi_v - lo_v + 6.0f, 14.0f);
    if (state.span <= 0.0f) {
      // A span of zero marks a state not yet set, so the first range is taken at once instead of
      // gliding in from nothing.
      state.centre = centre;
      state.span = span;
    } else {
      // Moves by a part of the remaining distance, about 4% per frame at 60 frames per second.
      // Capping dt at 0.1 limits a step after a stall to a quarter, so the view doesn't jump.
      const float k = std::min(std::min(dt, 0.1f) * 2.5f, 1.0f);
      state.centre += k * (centre - state.centre);
      state.span += k * (span - state.span);
    }
  } else if (state.span <= 0.0f) {
    // Starting view when no pitch has been seen: a pitch of 0 gives 50 to 64, and 12 gives 53 to
    // 73. It sets the span, so it runs once; afterwards silence leaves the view where it was, and
    // the first voice glides in from here.
    state.centre = static_cast<float>(0.5 * pitch + 57.0);
    state.span = static_cast<float>(std::max(std::fabs(pitch) + 8.0, 14.0));
  }
  return {state.centre - state.span * 0.5f, state.centre + state.span * 0.5f};
}

void voice_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const bool muted = muted_look(command);
  const Colors colors{muted ? kCaption : palette::amber, muted ? kCaption : kPurple};
  const DisplaySideLayout layout = display_side_layout(ui, rect, kVoiceSideWidth);
  const Rect& d = layout.display;

  const TapSet* meters = env.meters.get();
  const std::size_t n = layout.wide ? 600 : 360;
  // The id includes the track, so panels on different tracks keep separate buffers.
  const ImGuiID id = widget_id("voice_scr", command.track, "taps");
  VoiceScratch scratch = widget_memory_take<VoiceScratch>(id).value_or(VoiceScratch{});
  if (meters && env.live && meters->taps.size() >= 2) {
    meters->taps[0].latest_into(n, scratch.sung);
    meters->taps[1].latest_into(n, scratch.out);
  } else {
    // Zeros count as unvoiced, so old curves vanish when the device stops and follow_voice_view
    // keeps its current range.
    scratch.sung.assign(n, 0.0f);
    scratch.out.assign(n, 0.0f);
  }
  Readings r;
  if (meters) {
    r.sung = meters->value(0);
    r.output = meters->value(7);
    // Both cards use the sung and output notes just when voiced is set, so values left in the
    // meters of a stopped device are not drawn. The test for a positive note rejects a voiced flag
    // that comes without a pitch.
    r.voiced = env.live && meters->value(3) > 0.5f && r.sung > 0.0f;
  }

  const double pitch = ctx.param_value("pitch");
  const float dt = ImGui::GetIO().DeltaTime;
  const VoiceView view = follow_voice_view(env.state<VoicePanelState>(), scratch.sung, scratch.out, pitch, dt);
  // The pitch card gets 58% of the height, and the 4 pixels taken from each card leave a gap of 8.
  const float split = d.min.y + 0.58f * d.height();
  draw_pitch_card(ui, {d.min, {d.max.x, split - 4.0f}}, scratch, view, r, colors.amber);
  draw_envelope_card(ui, {{d.min.x, split + 4.0f}, d.max}, r, pitch, ctx.param_value("formant"), colors);
  // The buffers are handed back after the pitch card has read them, since the move leaves scratch
  // without dependable contents.
  widget_memory_put(id, std::move(scratch));

  draw_side(ctx, ui, layout.side, layout.knob_spacing, command, colors);
  draw_strip(env, ui, layout.strip, layout.strip_size, layout.wide, command, colors.amber);
}

HM_EFFECT_PANEL(voice_panel);

}  // namespace hm
