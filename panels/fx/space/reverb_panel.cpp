// The reverb's panel: the tail's decay at low and high frequencies on a seconds axis, the
// algorithm row, the decay, pre-delay and mix knobs with the pre-delay sync row, and nine
// smaller knobs.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/fx/space/reverb_picture.h"
#include "panels/fx/space/space_cache.h"
#include "panels/fx/space/space_panels.h"
#include "panels/kit/cards.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/sync_picker.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Doubles as the accent of a muted panel and of the knobs that the classic algorithm ignores.
constexpr Rgba kLabel = rgb(0x6E757F);
constexpr Rgba kHighs = rgb(0x4FB3C8);

// The order matters: reverb_panel reads values[6] as algo, values[8] as predelay_sync and
// values[10] as mod_depth by position, so a name inserted before them would shift what those lines
// read.
constexpr std::array<std::string_view, 14> kReverbParams = {
    "size", "damping", "predelay_ms", "low_cut", "width", "mix", "algo",
    "decay_s", "predelay_sync", "high_cut", "mod_depth", "mod_rate", "early", "duck"};
// The algorithms in the order the row offers them.
constexpr std::array<int, 6> kAlgoOrder = {1, 2, 3, 4, 5, 0};

struct Knob {
  std::string_view name, caption, short_caption;
  KnobCurve curve;
  std::string (*format)(double);
  bool classic_too;  // does something in the classic algorithm
};
// Drawn left to right. The layout below divides by a literal 9 and starts 4.5 slots left of the
// centre, so adding or removing a row means changing those numbers too.
constexpr Knob kSmallKnobs[] = {
    {"size", "SIZE", "SIZE", KnobCurve::Linear, fmt_percent, true},
    {"damping", "DAMPING", "DAMP", KnobCurve::Linear, fmt_percent, true},
    {"low_cut", "LOW CUT", "LO CUT", KnobCurve::Log, fmt_hz, true},
    {"high_cut", "HIGH CUT", "HI CUT", KnobCurve::Log, fmt_hz, true},
    {"mod_depth", "MOVEMENT", "MOVE", KnobCurve::Linear, fmt_percent, false},
    {"mod_rate", "SPEED", "SPEED", KnobCurve::Log, fmt_hz_2, false},
    {"early", "EARLY", "EARLY", KnobCurve::Linear, fmt_early_tail, false},
    {"width", "WIDTH", "WIDTH", KnobCurve::Linear, fmt_mono_percent, true},
    {"duck", "DUCK", "DUCK", KnobCurve::Linear, fmt_percent, true},
};

}  // namespace

// Reads the parameters once, then draws the cached decay picture, the live overlays and the texts
// inside the clipped display, and last the two knob rows. An edit made by a picker or knob here
// reaches the picture on the next run, because `values` is already taken.
void reverb_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  std::array<double, 15> values{};
  for (std::size_t i = 0; i < kReverbParams.size(); ++i) values[i] = ctx.param_value(kReverbParams[i]);
  const int algo = static_cast<int>(std::clamp(round_half_away(values[6]), 0.0, 5.0));
  const double bpm = space_panel_bpm(env);
  // The tempo takes the extra slot so that it is part of the cache key: a synced pre-delay moves
  // with the tempo though no parameter changes.
  values[14] = bpm;
  const double rate = env.project ? env.project->sample_rate : 48000.0;
  const bool muted = muted_look(command);
  const Rgba c = muted ? kLabel : rgb(0x9A7BD8);
  const SpaceDisplay shown = open_space_display(ui, rect, env);
  const ModFxLayout& layout = shown.layout;
  const Rect& d = layout.display;
  const bool tall = shown.tall;
  const TapSet* taps = shown.taps;
  // `taps` can be null, so each meter read below depends on this flag.
  const bool metering = taps && env.live;
  const float duck_db = metering ? taps->value(0) : 0.0f;
  const bool ducking = duck_db > 0.3f;

  const float top = shown.row_top;
  const Rect algo_row{{d.min.x + 8.0f, top}, {d.max.x - 8.0f, top + 20.0f}};
  const std::vector<std::string_view> labels = reverb_algo_labels(kAlgoOrder);
  // Inverse of kAlgoOrder: algorithm 3 sits at position 2, and algorithm 0 comes last at position
  // 5.
  const std::size_t picked = algo == 0 ? 5 : static_cast<std::size_t>(algo - 1);
  if (const auto pick = segment_picker(algo_row, widget_id("verb_algo", "plugin", "algo"), labels, picked, c))
    ctx.set_param_value("algo", static_cast<double>(kAlgoOrder[*pick]));

  ReverbPictureInputs in;
  in.accent = c;
  in.id = cache_key_id(command.track.empty() ? "plugin" : command.track, 1);
  // Covers the values, the display rect and the muted look, since the stored mesh has positions
  // and colours baked in. A new input of the picture has to join the key, or the old mesh stays on
  // screen.
  in.key = cache_key_params(values, d, muted ? 1 : 0);
  ParamMap map;
  // Only a stale picture pays for the map and the decay calculation. `map` is declared outside the
  // branch because in.params points to it until draw_reverb_picture has returned.
  if (space_cache_is_stale(in.id, in.key) != 0) {
    for (std::size_t i = 0; i < kReverbParams.size(); ++i) map.emplace(kReverbParams[i], values[i]);
    in.params = &map;
    in.lo = reverb_decay_at(map, rate, 250.0);
    in.hi = reverb_decay_at(map, rate, 6000.0);
    in.predelay = reverb_predelay_seconds(map, bpm);
  } else {
    // Same key, so the numbers stored with the picture still hold: a and b are the low and high
    // decay, c is the pre-delay.
    const SpaceCacheValue cached = space_cache_value(in.id);
    in.lo = cached.a;
    in.hi = cached.b;
    in.predelay = cached.c;
  }
  // Leaves 15 % beyond the low decay: 1.8 s with 0.02 s of pre-delay asks for 2.09 s before the
  // rounding.
  const double span = nice_time_ceiling(static_cast<float>(in.lo * 1.15 + in.predelay));
  const Rect q{{d.min.x + 10.0f, algo_row.max.y + (tall ? 10.0f : 6.0f)}, {d.max.x - 34.0f, d.max.y - 16.0f}};
  in.geometry = {q, d, span};
  draw_reverb_picture(ui, in);

  if (metering) {
    const float x0 = d.max.x - 26.0f, x1 = d.max.x - 20.0f;
    ui->AddRectFilled({x0, q.min.y}, {x1, q.max.y}, im(rgb(0x2A2E33)), 2.0f);
    const float level = newest_level_db(taps->taps[1]);
    // Maps 0 dB to the top and -60 dB to the bottom, so -15 dB starts a quarter of the way down.
    // At -60 dB or less y equals the bottom and no bar is drawn.
    const float y = q.min.y + q.height() * (-std::clamp(level, -60.0f, 0.0f) / 60.0f);
    if (y < q.max.y) ui->AddRectFilled({x0, y}, {x1, q.max.y}, im(c), 2.0f);
    // Must follow draw_reverb_picture, which stores the curve that the overlay looks up by id.
    // Classic passes zero modulation, which leaves the dot but no shimmer.
    draw_decay_overlay(ui, in.id, algo == 0 ? 0.0f : static_cast<float>(values[10]), taps->value(1), level, q);
  }
  const double step = reverb_time_step(span);
  // Same steps as the picture's vertical grid, so each label stands beside its line. The 0.001
  // margin keeps accumulated rounding from adding a label at the axis end.
  for (double t = 0.0; t < span - 0.001; t += step) {
    const float x = q.min.x + q.width() * static_cast<float>(std::clamp(t / span, 0.0, 1.0)) + 3.0f;
    family_text(ui, FontFamily::monospace, {x, d.max.y - 8.0f}, kLeftCentre, reverb_time_text(t, step), 8.5f, kLabel);
  }
  if (tall) {
    for (const double v : {-20.0, -40.0})
      family_text(ui, FontFamily::monospace, {q.max.x - 2.0f, q.min.y + q.height() * static_cast<float>(v / -60.0) - 6.5f},
                  kRightCentre, format_fixed(v, 0), 8.5f, kLabel);
  }
  const std::string note = ducking ? "ducking -" + format_fixed(duck_db, 0) + " dB"
                                   : "pre-delay " + format_fixed(in.predelay * 1000.0, 0) + " ms";
  const std::string lows = format_seconds(in.lo), highs = format_seconds(in.hi);
  if (tall) {
    const std::string lo_tag = "LOWS " + lows, hi_tag = "HIGHS " + highs;
    const HeaderTag tags[] = {{lo_tag, c}, {hi_tag, kHighs}};
    mod_fx_header(ui, d, "DECAY", tags, note, ducking ? rgb(0xE06A4A) : rgb(0x9AA0A9));
  } else {
    // The highs go first because the lows are right-aligned 10 px left of the rect this call
    // returns.
    const Rect hi = family_text(ui, FontFamily::monospace, {q.max.x - 4.0f, q.min.y + 6.0f}, kRightCentre,
                                "highs " + highs, 9.0f, kHighs);
    family_text(ui, FontFamily::monospace, {hi.min.x - 10.0f, q.min.y + 6.0f}, kRightCentre, "lows " + lows, 9.0f, c);
  }
  // Ends the clip opened by open_space_display, so the rows below are drawn without it.
  close_space_display(ui, shown);

  const Rect& r = layout.rate_row;
  const float big = layout.rate_extra;
  const float x0 = r.min.x + 10.0f;
  // The sync picker first gets 34 % or 40 % of the row, at most 300 px, then three knobs share the
  // rest. A 400 px row that is not wide leaves (400 - 160 - 20) / 3 = 73.3 px per knob; wider rows
  // stop at 90 + big.
  const float s = std::min((r.width() - std::min((layout.wide ? 0.34f : 0.4f) * r.width(), 300.0f) - 20.0f) / 3.0f,
                           90.0f + big);
  const float y = r.min.y + 6.0f + big * 0.5f;
  // The classic decay follows from size and damping and ignores decay_s, so the main knob edits
  // size there.
  if (algo == 0) {
    fx_knob(ctx, x0 + 0.5f * s, y, big, command, "size", "DECAY (SIZE)", c, KnobCurve::Linear, fmt_percent, true);
  } else {
    fx_knob(ctx, x0 + 0.5f * s, y, big, command, "decay_s", "DECAY", c, KnobCurve::Log, format_seconds, true);
  }
  // A synced pre-delay turns in note values; a free one turns in milliseconds.
  if (values[8] > 0.0) {
    const std::vector<double> marks = unique_sorted_marks(kPredelaySyncRows, 1.0);
    note_value_knob(ctx, x0 + 1.5f * s, y, big, command, "predelay_sync", "PRE-DELAY", c, marks);
  } else {
    fx_knob(ctx, x0 + 1.5f * s, y, big, command, "predelay_ms", "PRE-DELAY", c, KnobCurve::Sqrt, fmt_ms_auto, true);
  }
  fx_knob(ctx, x0 + 2.5f * s, y, big, command, "mix", "MIX", c, KnobCurve::Linear, fmt_percent, true);
  spaced_label(ui, {x0 + 3.0f * s + 11.0f, r.min.y + 7.0f}, kLeftCentre, "PRE-DELAY SYNC", kLabel);
  // Gives the picker the pre-delay now in force as milliseconds within 0..500: 1/16 at 120 BPM is
  // 125 ms, while 1/8 at 20 BPM is 1500 ms and becomes 500.
  const SyncCompanion keep{"predelay_ms", std::clamp(in.predelay * 1000.0, 0.0, 500.0)};
  sync_picker(ctx, {{x0 + 3.0f * s + 10.0f, r.min.y + 16.0f}, {r.max.x - 10.0f, r.max.y - 8.0f}}, "plugin",
              "predelay_sync", kPredelaySyncRows, 1.0, c, keep);

  const Rect& k = layout.knob_row;
  const float ks = layout.knob_size;
  const float slot = std::min(k.width() / 9.0f, 70.0f + ks);
  const bool short_captions = k.width() / 9.0f < 78.0f;
  // Centre of the first slot, with the row centred: slots of 70 px around x = 400 start at 120,
  // and the fifth knob lands on 400.
  const float first = k.centre().x - 4.5f * slot + 0.5f * slot;
  for (std::size_t i = 0; i < std::size(kSmallKnobs); ++i) {
    const Knob& kn = kSmallKnobs[i];
    const Rgba colour = algo == 0 && !kn.classic_too ? kLabel : c;
    fx_knob(ctx, first + static_cast<float>(i) * slot, k.min.y + 6.0f + ks * 0.5f, ks, command, kn.name,
            short_captions ? kn.short_caption : kn.caption, colour, kn.curve, kn.format, false);
  }
}

HM_EFFECT_PANEL(reverb_panel);

}  // namespace hm
