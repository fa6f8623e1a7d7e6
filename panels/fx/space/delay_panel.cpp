// The delay's panel: its echoes on a bar-and-beat time line, the style row with the style's own
// extra control, the tempo-sync row with the three main knobs, and seven smaller knobs.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/fx/space/delay_picture.h"
#include "panels/fx/space/space_panels.h"
#include "panels/kit/cards.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/sync_picker.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kLabel = rgb(0x6E757F);
constexpr Rgba kNote = rgb(0x9AA0A9);
constexpr Rgba kDucking = rgb(0xE06A4A);

// One small knob: the parameter it edits, its caption, its travel curve and the function that
// prints its value.
struct Knob {
  std::string_view name, caption;
  KnobCurve curve;
  std::string (*format)(double);
};
// The slot layout at the end of delay_panel is written for seven entries, so changing the count
// means changing the 7 and 3.5 there too.
constexpr Knob kSmallKnobs[] = {
    {"low_cut", "LOW CUT", KnobCurve::Log, fmt_hz},     {"high_cut", "HIGH CUT", KnobCurve::Log, fmt_hz},
    {"feel", "FEEL", KnobCurve::Linear, fmt_feel},       {"saturation", "DRIVE", KnobCurve::Linear, fmt_percent},
    {"wobble", "WOBBLE", KnobCurve::Linear, fmt_percent}, {"duck", "DUCK", KnobCurve::Linear, fmt_percent},
    {"width", "WIDTH", KnobCurve::Linear, fmt_width_as_is},
};

// Styles and their extra control at the end of the style row.
float style_row(PanelCtx& ctx, const Rect& d, float top, unsigned style, bool ping_pong, Rgba c) {
  // Width reserved for the extra control, plus an 8 pixel gap when there is one. In a 600 pixel
  // display style 3 gets 584 * 0.34, about 199 pixels, and the style segments shrink to fit.
  const float e = style == 1 || style == 2 ? 84.0f : style == 3 ? std::min((d.width() - 16.0f) * 0.34f, 230.0f) : 0.0f;
  const Rect row{{d.min.x + 8.0f, top}, {d.max.x - 8.0f - e - (e > 0.0f ? 8.0f : 0.0f), top + 20.0f}};
  const std::string_view labels[] = {"Digital", "Tape", "Analog", row.width() < 380.0f ? "Space" : "Space echo",
                                     "Ping-pong"};
  // The fifth segment lights up for style 4 and also for style 0 with the ping-pong flag set, so
  // both settings look the same here.
  const std::size_t shown = style == 0 && ping_pong ? 4 : style;
  if (const auto pick = segment_picker(row, widget_id("echo_style", "plugin", "style"), labels, shown, c)) {
    // Picking a segment also clears the flag. Otherwise choosing Digital with the flag still set
    // would keep Ping-pong lit.
    const ParamPair pairs[] = {{"style", static_cast<double>(*pick)}, {"ping_pong", 0.0}};
    ctx.set_param_values(pairs);
  }
  if (style == 3) {
    static constexpr std::string_view kHeads[] = {"1", "2", "3", "1+2", "2+3", "1+3", "1+2+3"};
    // The value is an index into kHeads, not a number of heads: 3 selects "1+2". It is rounded and
    // clamped before the unsigned cast.
    const auto heads = static_cast<std::size_t>(std::clamp(round_half_away(ctx.param_value("heads")), 0.0, 6.0));
    const Rect r{{row.max.x + 8.0f, top}, {d.max.x - 8.0f, top + 20.0f}};
    if (const auto pick = segment_picker(r, widget_id("echo_heads", "plugin", "heads"), kHeads, heads, c))
      ctx.set_param_value("heads", static_cast<double>(*pick));
  } else if (style == 1 || style == 2) {
    param_toggle(ctx, {{row.max.x + 8.0f, top}, {d.max.x - 8.0f, top + 20.0f}}, "ping_pong", "Bounce L/R", c);
  }
  return row.max.y;
}

}  // namespace

// Collects everything the picture depends on into one DelayPictureInputs, draws the cached
// picture, lays the live parts over it, then draws the controls. The order matters: the style
// row's bottom sets the plot's top, and the duck shading reads marks the picture has stored.
void delay_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  DelayPictureInputs in;
  // Values follow the order of kDelayParams and are read by position from here on, also in the
  // picture code, so reordering that list breaks both.
  for (std::size_t i = 0; i < kDelayParams.size(); ++i) in.values[i] = ctx.param_value(kDelayParams[i]);
  const double sync = in.values[1], feedback = in.values[2], feel = in.values[8];
  const bool ping_pong = in.values[3] > 0.5;
  in.style = static_cast<unsigned>(std::clamp(round_half_away(in.values[7]), 0.0, 4.0));
  in.tempo = space_panel_bpm(env);
  in.beat = 60.0 / in.tempo;
  // A positive sync is a length in beats: 0.75 at 120 BPM is 60 * 0.75 / 120 = 0.375 s. Otherwise
  // the first value is taken as milliseconds.
  in.delay = sync > 0.0 ? 60.0 * sync / in.tempo : in.values[0] / 1000.0;
  const bool muted = muted_look(command);
  in.accent = muted ? kLabel : rgb(0x4FB3C8);
  const Rgba c = in.accent;
  const SpaceDisplay shown = open_space_display(ui, rect, env);
  const ModFxLayout& layout = shown.layout;
  const Rect& d = layout.display;
  const bool tall = shown.tall;
  const TapSet* taps = shown.taps;
  // Ducking counts only while live, and up to 0.2 dB is ignored so the note and shading don't
  // appear for trifles.
  const float duck_db = taps && env.live ? taps->value(1) : 0.0f;
  const bool ducking = duck_db > 0.2f;
  const float row_bottom = style_row(ctx, d, shown.row_top, in.style, ping_pong, c);

  const DelayTimeline timeline = delay_timeline(feedback, in.style, feel, in.delay, in.beat);
  in.bars = timeline.bars;
  // The visible time in seconds, at four beats to the bar: 2 bars at 120 BPM span 4 s.
  in.span = in.bars * 4.0 * in.beat;
  // The margins leave room for the L and R labels on the left, the two level meters on the right
  // and the bar numbers below.
  in.plot = {{d.min.x + 26.0f, row_bottom + (tall ? 8.0f : 5.0f)}, {d.max.x - 30.0f, d.max.y - 16.0f}};
  in.picture = d;
  in.centre = in.plot.centre().y;
  in.half = in.plot.height() * 0.5f;
  std::array<double, 15> key_values{};
  std::copy(in.values.begin(), in.values.end(), key_values.begin());
  // Tempo takes the last slot because it moves the echoes and grid without any parameter changing.
  // The parameters must therefore fit in the first fourteen.
  key_values[14] = in.tempo;
  // The mute state is in the key because the accent colour is baked into the cached picture.
  in.key = cache_key_params(key_values, d, muted ? 1 : 0);
  in.id = cache_key_id(command.track.empty() ? "plugin" : command.track, 0);
  ParamMap map;
  // The parameter map is built only when the picture must be redrawn. It is a local that in.params
  // points to, so it has to live until draw_delay_picture returns.
  if (space_cache_is_stale(in.id, in.key) != 0) {
    for (std::size_t i = 0; i < kDelayParams.size(); ++i) map.emplace(kDelayParams[i], in.values[i]);
    in.params = &map;
  }
  draw_delay_picture(ui, in);

  if (taps && env.live) {
    if (ducking) draw_duck_shading(ui, in.id, in.half, in.centre, duck_db);
    for (int i = 0; i < 2; ++i) {
      const float x0 = d.max.x - 24.0f + 9.0f * i, x1 = d.max.x - 18.0f + 9.0f * i;
      const Rect& q = in.plot;
      ui->AddRectFilled({x0, q.min.y}, {x1, q.max.y}, im(rgb(0x2A2E33)), 2.0f);
      // -60 dB is empty and 0 dB full, so -15 dB fills three quarters of the meter.
      const float level = std::clamp(newest_level_db(taps->taps[i]) / 60.0f + 1.0f, 0.0f, 1.0f);
      if (level > 0.0f)
        ui->AddRectFilled({x0, q.max.y - level * q.height()}, {x1, q.max.y}, im(i == 0 ? rgb(0x6F7886) : c), 2.0f);
    }
  }
  const int beats = in.bars * 4;
  // Up to 4 bars each beat gets a label, beyond that only the bar starts. Beat index 4 reads "bar
  // 2" and index 5 reads "2".
  for (int j = 0; j < beats; j += in.bars <= 4 ? 1 : 4) {
    const float x = in.plot.min.x + static_cast<float>(in.plot.width() * j * in.beat / in.span) + 3.0f;
    const std::string text = j % 4 == 0 ? "bar " + std::to_string(j / 4 + 1) : std::to_string(j % 4 + 1);
    family_text(ui, FontFamily::monospace, {x, d.max.y - 8.0f}, kLeftCentre, text, 8.5f, kLabel);
  }
  spaced_label(ui, {d.min.x + 8.0f, in.centre - in.half + 6.0f}, kLeftCentre, "L", kNote);
  spaced_label(ui, {d.min.x + 8.0f, in.centre + in.half - 6.0f}, kLeftCentre, "R", kNote);

  const std::string duck_note = "ducking -" + format_fixed(duck_db, 0) + " dB";
  if (tall) {
    const std::string time = delay_time_text(sync, in.delay, in.beat);
    const HeaderTag tags[] = {{time, c}};
    // The tall header has a single note slot, so active ducking replaces the tempo and decay note.
    // The low layout has no header and shows the ducking note inside the plot.
    const std::string note = ducking ? duck_note : delay_tempo_note(in.tempo, delay_t60(feedback, in.delay));
    mod_fx_header(ui, d, "REPEATS", tags, note, ducking ? kDucking : kNote);
  } else if (ducking) {
    family_text(ui, FontFamily::monospace, {in.plot.max.x - 4.0f, in.plot.min.y + 6.0f}, kRightCentre, duck_note, 9.0f,
                kDucking);
  }
  close_space_display(ui, shown);

  // Rate row: the sync picker, then TIME, FEEDBACK and MIX.
  const Rect& r = layout.rate_row;
  spaced_label(ui, {r.min.x + 11.0f, r.min.y + 7.0f}, kLeftCentre, "TEMPO SYNC", kLabel);
  const float x1 = r.min.x + 10.0f + std::min(r.width() * (layout.wide ? 0.36f : 0.44f), 330.0f);
  // The delay now in effect, limited to 1 to 2000 ms: four beats at 60 BPM last 4 s and are passed
  // as 2000.
  const SyncCompanion keep_time{"time_ms", std::clamp(in.delay * 1000.0, 1.0, 2000.0)};
  sync_picker(ctx, {{r.min.x + 10.0f, r.min.y + 16.0f}, {x1, r.max.y - 8.0f}}, "plugin", "sync", kDelaySyncRows, 4.0, c,
              keep_time);
  const float big = layout.rate_extra;
  const float a = r.max.x - (x1 + 10.0f);
  // Three equal slots, capped and centred in the space right of the picker. With 600 pixels left
  // and 60 pixel knobs, slots are 150 wide and the centres sit at 150, 300 and 450.
  const float s = std::min(a / 3.0f, 90.0f + big);
  const auto x_of = [&](int i) { return x1 + 10.0f + (a - 3.0f * s) * 0.5f + (static_cast<float>(i) + 0.5f) * s; };
  const float y = r.min.y + 6.0f + big * 0.5f;
  // The TIME knob edits whichever parameter sets the delay: note lengths when synced, milliseconds
  // when free.
  if (sync > 0.0) {
    const std::vector<double> marks = unique_sorted_marks(kDelaySyncRows, 4.0);
    note_value_knob(ctx, x_of(0), y, big, command, "sync", "TIME", c, marks);
  } else {
    fx_knob(ctx, x_of(0), y, big, command, "time_ms", "TIME", c, KnobCurve::Log, fmt_ms_auto, true);
  }
  fx_knob(ctx, x_of(1), y, big, command, "feedback", "FEEDBACK", c, KnobCurve::Linear, fmt_feedback_repeats, true);
  fx_knob(ctx, x_of(2), y, big, command, "mix", "MIX", c, KnobCurve::Linear, fmt_percent, true);

  const Rect& k = layout.knob_row;
  const float ks = layout.knob_size;
  const float slot = std::min(k.width() / 7.0f, 70.0f + ks);
  // The first centre is three slots left of the middle, so the fourth knob sits exactly on it.
  const float first = k.centre().x - 3.5f * slot + 0.5f * slot;
  for (std::size_t i = 0; i < std::size(kSmallKnobs); ++i) {
    const Knob& kn = kSmallKnobs[i];
    fx_knob(ctx, first + static_cast<float>(i) * slot, k.min.y + 6.0f + ks * 0.5f, ks, command, kn.name, kn.caption, c,
            kn.curve, kn.format, false);
  }
}

HM_EFFECT_PANEL(delay_panel);

}  // namespace hm
