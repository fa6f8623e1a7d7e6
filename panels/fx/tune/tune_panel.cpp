/*
 * Lays out and runs the whole Vocal Tune panel for one frame. The entry function gathers the
 * layout, the effective key and scale, the twelve note states and the taps into one Frame, draws
 * the two display cards from it and then runs the note, selector and knob rows. Those rows read
 * that snapshot and write changes back through the PanelCtx, so a click does not alter the Frame
 * being drawn. Edits to key, scale or notes also turn off project following and are sent as one
 * JSON object.
 */
#include "panels/fx/tune/tune_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dsp/tune/scales.h"
#include "engine/util/json_strict.h"
#include "engine/util/numerics.h"
#include "panels/fx/tune/pitch_display.h"
#include "panels/fx/tune/tune_view.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kOffFill = rgb(0x0D0E10);
constexpr Rgba kWhiteBase = rgb(0x2A2E33);
constexpr Rgba kBlackBase = rgb(0x1A1C20);
constexpr Rgba kOutline = rgb(0x0A0B0C);
constexpr Rgba kKnobCard = rgb(0x202327);
constexpr Rgba kGrey = rgb(0x6E757F);
constexpr Rgba kBypassText = rgb(0x9AA0A9);
constexpr Rgba kSungMark = rgb(0x8A94A3);
constexpr Rgba kMidi = rgb(0x4FB3C8);
constexpr Rgba kHard = rgb(0xE06A4A);
constexpr Rgba kModeOn = rgb(0x58B98A);

constexpr std::string_view kModeLabels[] = {"Live", "Mix"};
constexpr std::string_view kVoiceLabels[] = {"Bass / Baritone", "Alto / Tenor", "Soprano", "Instrument"};
constexpr std::string_view kStateWords[] = {"off", "on", "bypass"};



// An entry's position is the number stored in the scale parameter, so the order must stay that of
// tune::SCALES.
std::array<std::string_view, 14> scale_labels() {
  std::array<std::string_view, 14> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = tune::SCALES[i].label;
  return out;
}

// Borrows the layout, strings and taps without owning them, so it must not outlive the tune_panel
// call that builds it. That call fills it by position, so reordering fields means reordering the
// initialiser.
struct Frame {
  const TuneLayout& l;
  std::string_view track;
  Rgba accent;
  KeyScale ks;
  std::array<std::uint8_t, 12> states;
  const TapSet* taps;
  // True only when taps is set, so code that has tested it may read taps directly.
  bool active;
  std::string_view project_key, project_scale;
};

// Writes all twelve switches, not only a changed one, so the stored set equals the one passed in.
void put_notes(Json& edit, const std::array<std::uint8_t, 12>& states) {
  for (std::size_t p = 0; p < 12; ++p) edit[std::string(kNoteSwitchNames[p])] = states[p];
}

void note_switch(PanelCtx& ctx, ImDrawList* dl, const Frame& f, int p) {
  const TuneLayout& l = f.l;
  const Rect r = l.note_switch(p);
  const Response resp = interact(r.min, r.max, widget_id("tune_note", f.track, kPitchClassNames[static_cast<std::size_t>(p)]));
  const std::uint8_t state = f.states[static_cast<std::size_t>(p)];
  const Rgba base = black_key(p) ? kBlackBase : kWhiteBase;
  // Only notes that are on take the accent, the root more strongly (0.42 against 0.26). A bypassed
  // note keeps its plain key colour and is told apart by hatching.
  Rgba fill = state == 1 ? mix_toward(base, f.accent, p == f.ks.key ? 0.42f : 0.26f) : state == 2 ? base : kOffFill;
  if (resp.hovered) fill = lighten(fill, 0.07f);
  dl->AddRectFilled(r.min, r.max, im(fill), 3.0f);
  const float h = r.height();
  if (state == 2) {
    const Rect clip = r.shrink(1, 1, 1, 1);
    dl->PushClipRect(clip.min, clip.max, true);
    // Starts one key height left of the key so that the slanted lines also cover its upper left
    // corner; the clip trims what sticks out.
    for (float x = r.min.x - h; x < r.max.x; x += 7.0f)
      dl->AddLine({x, r.max.y}, {x + h, r.min.y}, im(over_alpha(kGrey, 127)), 1.0f);
    dl->PopClipRect();
  }
  // A target readout of 1 or less means there is none. Otherwise it is rounded and reduced to a
  // pitch class: 61.8 becomes 62, which marks switch 2. The second remainder keeps negative notes
  // within 0 to 11.
  const bool target_here =
      f.active && f.taps && f.taps->value(1) > 1.0f && ((round_to<int>(f.taps->value(1)) % 12) + 12) % 12 == p;
  if (target_here) {
    dl->AddRect(r.min, r.max, im(rgb(0xFFFFFF)), 3.0f, 0, 2.0f);
  } else {
    dl->AddRect(r.min, r.max, im(state == 1 ? mix_toward(kOutline, f.accent, 0.6f) : kOutline), 3.0f, 0, 1.0f);
  }

  const Rgba text = state == 2 ? kBypassText : state == 1 ? lighten(f.accent, 0.45f) : kGrey;
  const float cx = r.centre().x;
  family_text(dl, FontFamily::proportional, {cx, r.centre().y - (l.wide ? 5.0f : 0.0f)}, kCentre,
              kPitchClassNames[static_cast<std::size_t>(p)], l.wide ? 12.5f : 10.5f, text);
  // A narrow key has no room for a state word, so there only the root is marked, by a dot.
  if (l.wide) {
    const char* word = state == 2 ? "BYPASS" : state == 1 ? (p == f.ks.key ? "ROOT" : "ON") : "OFF";
    spaced_label(dl, {cx, r.max.y - 9.0f}, kCentre, word, over_alpha(text, 191));
  } else if (state == 1 && p == f.ks.key) {
    dl->AddCircleFilled({cx, r.max.y - 4.5f}, 1.5f, im(text));
  }
  // Taps needs no null check here because active already implies it. The bar marks the sung pitch
  // class, which may differ from the outlined target.
  if (f.active && ((round_to<int>(f.taps->value(0)) % 12) + 12) % 12 == p)
    dl->AddRectFilled({r.min.x + 3.0f, r.min.y + 2.0f}, {r.max.x - 3.0f, r.min.y + 4.5f}, im(kSungMark), 1.0f);
  // Readout 8 is a bit mask with one bit per pitch class: 145 is 128 + 16 + 1, so switches 0, 4
  // and 7 light up. Twelve bits fit exactly in a float.
  const auto held = f.taps ? saturating_cast<std::uint32_t>(f.taps->value(8)) : 0u;
  if ((held >> p) & 1u)
    dl->AddRectFilled({r.min.x + 3.0f, r.max.y - 4.5f}, {r.max.x - 3.0f, r.max.y - 2.0f}, im(kMidi), 1.0f);

  hover_text(resp, std::string(kPitchClassNames[static_cast<std::size_t>(p)]) + ": " +
                       std::string(kStateWords[state]) +
                       ". Click to switch between on (a target), off, and bypass (left as sung).");
  if (resp.clicked) {
    std::array<std::uint8_t, 12> next = f.states;
    // A click cycles on (1) to off (0) to bypass (2) and back to on.
    next[static_cast<std::size_t>(p)] = state == 1 ? 0 : state == 0 ? 2 : 1;
    // The shown key and all twelve shown states are written along with the change. They may have
    // come from the project or a preset scale, so storing only the clicked switch could let the
    // other notes change.
    Json edit = Json::object({{"follow_project", 0}, {"key", f.ks.key}, {"scale", 13}});
    put_notes(edit, next);
    ctx.set_params_json(edit);
  }
}

void note_row(PanelCtx& ctx, ImDrawList* dl, const Frame& f) {
  for (int p = 0; p < 12; ++p) note_switch(ctx, dl, f, p);
  const bool wide = f.l.wide;
  param_toggle(ctx, f.l.hard_tune, "hard_tune", wide ? "HARD TUNE" : "HARD", kHard);
  param_toggle(ctx, f.l.midi_target, "midi_target", wide ? "MIDI TARGET" : "MIDI", kMidi);
}

void selector_row(PanelCtx& ctx, const Frame& f) {
  const TuneLayout& l = f.l;
  param_segments(ctx, l.mode, "mode", kModeLabels, kModeOn);
  // Writes the scale on display together with the new key, since that scale may be the project's
  // and following ends here.
  if (auto picked = dropdown(l.key, widget_id("tune_key", f.track, "key"), kPitchClassNames,
                             static_cast<std::size_t>(f.ks.key)))
    ctx.set_params_json(Json::object({{"follow_project", 0}, {"key", *picked}, {"scale", f.ks.scale}}));
  // Built once on first use and kept for later frames.
  static const std::array<std::string_view, 14> scales = scale_labels();
  if (auto picked = dropdown(l.scale, widget_id("tune_scale", f.track, "scale"), scales,
                             static_cast<std::size_t>(f.ks.scale))) {
    Json edit = Json::object({{"follow_project", 0}, {"key", f.ks.key}, {"scale", *picked}});
    // Choosing the custom scale starts it from the notes now on display, so the switches do not
    // jump to an older stored set. Other scales write no switches.
    if (*picked == tune::kCustomScale) put_notes(edit, f.states);
    ctx.set_params_json(edit);
  }
  const bool following = ctx.param_value("follow_project") > 0.5;
  const Response follow = toggle_button(l.follow, widget_id("tune_follow", f.track, "follow"),
                                        l.wide ? "Follow project" : "Project key", following, f.accent);
  // Only a key the host named is worth naming: without one the device keeps its own.
  hover_text(follow, f.project_key.empty()
                         ? "Use the project's key and scale (the host names none, so the key and scale set here stay)"
                         : "Use the project's key and scale (" + std::string(f.project_key) + " " +
                               std::string(f.project_scale) + ")");
  // Only the flag changes; the panel's own key and scale parameters are left as they were.
  if (follow.clicked) ctx.set_params_json(Json::object({{"follow_project", following ? 0 : 1}}));
  // Rounded and limited to 0 to 3 because the result indexes the four voice labels.
  const auto voice = static_cast<std::size_t>(clamp_to(round_to<int>(ctx.param_value("voice")), 0, 3));
  if (auto picked = dropdown(l.voice, widget_id("tune_voice", f.track, "voice"), kVoiceLabels, voice))
    ctx.set_params_json(Json::object({{"voice", *picked}}));
}

struct FieldRow {
  std::string_view name, caption;
  UnitKind kind;
};
// Row i goes into layout field i, so the order here is the order on screen. The loop in knob_card
// counts to 11 and must change along with the number of rows.
constexpr FieldRow kFields[] = {
    {"tolerance", "TOLERANCE", UnitKind::Cents},    {"transpose", "TRANSPOSE", UnitKind::Semitones},
    {"fine", "FINE", UnitKind::Cents},              {"reference_hz", "REFERENCE", UnitKind::Hz},
    {"vib_depth", "ADD VIBRATO", UnitKind::Cents},  {"vib_rate_hz", "VIB RATE", UnitKind::Hz},
    {"vib_delay_ms", "VIB ONSET", UnitKind::Ms},    {"range_low", "LOWEST", UnitKind::Note},
    {"range_high", "HIGHEST", UnitKind::Note},      {"mix", "MIX", UnitKind::Percent},
    {"output_db", "OUTPUT", UnitKind::Db},
};

void knob_card(PanelCtx& ctx, ImDrawList* dl, const Frame& f) {
  const TuneLayout& l = f.l;
  dl->AddRectFilled(l.knob_card.min, l.knob_card.max, im(kKnobCard), 4.0f);
  dl->AddRect(l.knob_card.min, l.knob_card.max, im(kOutline), 4.0f, 0, 1.0f);
  // While hard tune is on, four of the knobs turn grey and show fixed texts in place of their own
  // values. Their parameters are not written here, so the stored settings remain for when it is
  // switched off. Formant keeps its colour and its real value.
  const bool hard = ctx.param_value("hard_tune") > 0.5;
  const Rgba held = hard ? kGrey : f.accent;
  const auto percent = [](double v) { return format_value(UnitKind::Percent, v); };
  const auto semitones = [](double v) { return format_value(UnitKind::Semitones, v); };
  struct Knob {
    std::string_view name, caption;
    Rgba colour;
    ValueFormatter text;
  };
  // The explicit ValueFormatter gives both arms of each choice the same type, which the
  // conditional operator needs when one arm is a lambda and the other a function.
  const Knob knobs[] = {
      {"speed_ms", "RETUNE SPEED", held, hard ? ValueFormatter(text_zero_ms) : ValueFormatter(speed_text)},
      {"humanize", "HUMANIZE", held, hard ? ValueFormatter(text_zero_percent) : ValueFormatter(percent)},
      {"vibrato", "VIBRATO", held, hard ? ValueFormatter(text_zero_percent) : ValueFormatter(vibrato_text)},
      {"formant", "FORMANT", f.accent, semitones},
      {"amount", "AMOUNT", held, hard ? ValueFormatter(text_full_percent) : ValueFormatter(percent)},
  };
  for (std::size_t i = 0; i < 5; ++i)
    param_knob(ctx, l.knob_x[i], l.knob_y, l.k, knobs[i].name, knobs[i].caption, knobs[i].colour, knobs[i].text);
  // The numeric fields and the formant-follow toggle appear only in the wide layout.
  if (!l.wide) return;
  for (int i = 0; i < 11; ++i) {
    const Rect r = l.field(i);
    // A fresh cursor per field lets the layout decide its place, whatever param_field does to the
    // one it is handed.
    ImVec2 cursor = r.min;
    const FieldRow& row = kFields[i];
    param_field(ctx, cursor, row.name, row.caption, row.kind, r.width());
  }
  param_toggle(ctx, l.formant_follow, "formant_follow", "Formant follows pitch", f.accent);
}

}  // namespace

void tune_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const TuneLayout l = tune_layout(rect);
  const ProjectContext* project = env.project.get();
  // A key that did not come from the host is passed on as empty text, the same as having no
  // project.
  const bool host_key = project && project->key_from_host;
  const std::string_view pkey = host_key ? std::string_view(project->key) : std::string_view();
  const std::string_view pscale = host_key ? std::string_view(project->scale) : std::string_view();
  const TapSet* taps = env.meters.get();
  // A set with fewer than three taps is treated as none, so cards and switches agree on whether
  // there is data.
  const TapSet* readouts = taps && taps->taps.size() >= 3 ? taps : nullptr;
  const Frame f{l,
                command.track,
                muted_look(command) ? kGrey : rgb(0xE3A545),
                effective_key_scale(command.params, pkey, pscale),
                tune_note_states(command.params, pkey, pscale),
                readouts,
                readouts && readouts->value(3) > 0.5f && readouts->value(0) > 0.0f,
                pkey,
                pscale};
  // Caps the step after a stall: at 0.1 seconds the pitch view moves at most a quarter of the way
  // and the 0.45-second note hold survives.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  // Both cards need the same object on every frame, as the easing and the note hold continue from
  // the values left in it.
  TuneViewState& view = env.state<TuneViewState>();

  const double rate = project ? project->sample_rate : 48000.0;
  // Both card inputs are filled by position, so their order must match the struct declarations.
  draw_pitch_card(ui, l.pitch, {l.wide, f.accent, f.ks.key, f.states, readouts, dt}, view);
  draw_note_card(ui, l.note_card,
                 {f.accent, ctx.param_value("mode"), mix_latency_samples(command.params, static_cast<float>(rate)),
                  rate, env.live, readouts, dt},
                 view);
  note_row(ctx, ui, f);
  selector_row(ctx, f);
  knob_card(ctx, ui, f);
}

HM_EFFECT_PANEL(tune_panel);

}  // namespace hm
