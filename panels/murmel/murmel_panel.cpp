/*
 * Runs the vocoder panel for one frame. vocoder_panel_frame finds or creates the persistent state
 * and passes it to vocoder_panel, which gathers parameters, meter values and layout into a Frame
 * and then calls the painters in turn. The painters take the shared modes and meter readings from
 * that Frame, while the parameter widgets work through the PanelCtx. Edits are written back
 * through the same context, either by those widgets or by set_pairs. Between frames the state
 * carries the smoothed band levels and the hold of the sung note.
 */
#include "panels/murmel/murmel_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/dsp/tap/tap.h"
#include "engine/dsp/tune/scales.h"
#include "engine/util/numerics.h"
#include "panels/fx/tune/tune_view.h"
#include "panels/murmel/murmel_text.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kBackground = rgb(0x070A12);
constexpr Rgba kOutline = rgb(0x1A2233);
constexpr Rgba kInKeyOutline = rgb(0x2A364D);
constexpr Rgba kCaption = rgb(0x566176);
constexpr Rgba kStatus = rgb(0x8C97AB);
constexpr Rgba kSung = rgb(0xB9C4D8);
constexpr Rgba kTitle = rgb(0xE6EAF2);
constexpr Rgba kAccent = rgb(0xEE8FC6);
constexpr Rgba kFormant = rgb(0xD96AD8);
constexpr Rgba kFreeze = rgb(0x6FE3CC);
constexpr Rgba kInKeyFill = rgb(0x121929);

constexpr std::string_view kCarrierLabels[] = {"Carrier: built-in synth", "Carrier: sidechain input"};
constexpr std::string_view kSourceLabels[] = {"Melody", "Hold chord", "MIDI", "Harmony"};
constexpr std::string_view kChordLabels[] = {"Unison", "Octave", "Fifth", "Triad", "Seventh", "Open"};
constexpr std::string_view kWaveLabels[] = {"Saw", "Square", "Pulse", "Super"};
constexpr std::string_view kOctaveLabels[] = {"-2", "-1", "0", "+1", "+2"};


// What one frame reads before it paints.
struct Frame {
  MurmelLayout l;
  MurmelModes modes;
  bool sidechain = false;
  // One bit per pitch class, bit 0 being the first entry of kPitchClassNames; mask below uses the
  // same numbering.
  std::uint16_t in_key = 0;
  std::size_t n = 8;
  // Note numbers; the painters treat values up to 1 as no note.
  float sung = 0, plays = 0;
  std::uint32_t mask = 0;
  bool gate_lit = false, consonant_lit = false;
};

// A name absent from the map reads as 0. Others are rounded and held to 0..hi, so the result can
// serve as an index into a table of hi + 1 entries.
int map_value(const ParamMap& m, std::string_view name, int hi) {
  const auto it = m.find(name);
  return it == m.end() ? 0 : clamp_to(round_to<int>(it->second), 0, hi);
}

// Hands over the whole list in one call, so linked values such as key and scale are submitted
// together. The span refers to the list's temporary array, which lives only until the calling
// expression ends.
void set_pairs(PanelCtx& ctx, std::initializer_list<ParamPair> pairs) {
  ctx.set_param_values(std::span<const ParamPair>(pairs.begin(), pairs.size()));
}

void header(ImDrawList* dl, const Frame& f) {
  const MurmelLayout& l = f.l;
  murmel_mark(dl, l.Li + 12.0f, l.y_mid, kAccent);
  const Rect title = murmel_caption(dl, l.Li + 30.0f, l.y_mid, kLeftCentre, "MURMEL", kTitle);
  family_text(dl, FontFamily::proportional, {title.max.x + 14.0f, l.y_mid}, kLeftCentre, murmel_status_text(f.modes),
              11.5f, kStatus);
  // x is the right edge of the next free slot. It moves left only if PLAYS is drawn; otherwise
  // SUNG takes the outermost place.
  float x = l.Ri;
  if (f.plays > 1.0f && !f.sidechain) {
    const Rect note = family_text(dl, FontFamily::monospace, {x, l.y_mid}, kRightCentre, note_text(f.plays), 12.0f, kAccent);
    const Rect caption = murmel_caption(dl, note.min.x - 6.0f, l.y_mid, kRightCentre, "PLAYS", kCaption);
    x = caption.min.x - 16.0f;
  }
  if (f.sung > 1.0f) {
    const Rect note = family_text(dl, FontFamily::monospace, {x, l.y_mid}, kRightCentre, note_text(f.sung), 12.0f, kSung);
    murmel_caption(dl, note.min.x - 6.0f, l.y_mid, kRightCentre, "SUNG", kCaption);
  }
}

void notes_grid(ImDrawList* dl, const Frame& f) {
  const MurmelLayout& l = f.l;
  // With MIDI as the source, or a sidechain carrier, the key does not restrict the notes, so no
  // cell is dimmed.
  const bool all = f.modes.notes_raw == 2 || f.sidechain;
  murmel_caption(dl, l.display.max.x + 14.0f, l.display.min.y + 6.0f, kLeftCentre, all ? "NOTES" : "NOTES IN KEY",
                 kCaption);
  for (int i = 0; i < 12; ++i) {
    const Rect r = l.notes_cell(i);
    // Cells start at the key rather than at a fixed pitch: with key 9, cell 0 is pitch class 9 and
    // cell 3 wraps round to 0.
    const int pc = (f.modes.key + i) % 12;
    const bool enabled = ((f.in_key >> pc) & 1u) || all;
    const bool lit = ((f.mask >> pc) & 1u) && !f.sidechain;
    // The colour follows the cell's place in the row, not its pitch class, so the key's own cell
    // has the first gradient colour.
    const Rgba colour = band_gradient(static_cast<float>(i) / 11.0f);
    dl->AddRectFilled(r.min, r.max, im(lit ? over_alpha(colour, 216) : enabled ? kInKeyFill : kBackground), 3.0f);
    dl->AddRect(r.min, r.max, im(lit ? colour : enabled ? kInKeyOutline : kOutline), 3.0f, 0, 1.0f);
    family_text(dl, FontFamily::proportional, r.centre(), kCentre, kPitchClassNames[static_cast<std::size_t>(pc)], 11.0f,
                lit ? kBackground : enabled ? kStatus : kCaption);
    // A sung value of 69.3 rounds to 69, and 69 % 12 = 9 puts the bar on the cell of pitch class
    // 9. This marker is independent of the fill, so a cell can be both lit and sung.
    if (f.sung > 1.0f && ((round_to<int>(f.sung) % 12) + 12) % 12 == pc)
      dl->AddRectFilled({r.min.x + 4.0f, r.min.y + 2.0f}, {r.max.x - 4.0f, r.min.y + 4.0f}, im(kSung), 1.0f);
  }
}

// Lays the controls from left to right, and the choices made so far decide what follows. A
// sidechain carrier ends the row with a routing hint, and the MIDI source ends it with a note and
// a link, so chord, key and scale appear only for the other sources.
void selector_row(PanelCtx& ctx, ImDrawList* dl, const Frame& f) {
  const MurmelLayout& l = f.l;
  const float top = l.selector.min.y, bottom = l.selector.max.y, mid = (top + bottom) * 0.5f, u = l.u;
  auto row_rect = [&](float x, float w) { return Rect{{x, top}, {x + w, bottom}}; };
  if (auto picked = dropdown(row_rect(l.Li, 24.0f * u), widget_id("murmel_carrier", kMurmelPanelKey, "carrier"),
                             kCarrierLabels, f.sidechain ? 1 : 0))
    set_pairs(ctx, {{"carrier", static_cast<double>(*picked)}});
  if (f.sidechain) {
    family_text(dl, FontFamily::proportional, {l.Li + 24.0f * u + 12.0f, mid}, kLeftCentre,
                "Route an instrument to Murmel's sidechain (Carrier) input; the voice goes in the main input.", 11.0f,
                kCaption);
    return;
  }
  const Rect source = row_rect(l.Li + 24.0f * u + 6.0f, 24.0f * u);
  param_segments(ctx, source, "notes", kSourceLabels, kAccent);
  float x = source.max.x + 6.0f;
  if (f.modes.notes_raw == 2) {
    const Rect a = family_text(dl, FontFamily::proportional, {source.max.x + 8.0f, mid}, kLeftCentre,
                               "Notes: from the host", 11.0f, kStatus);
    const Rect b = family_text(dl, FontFamily::proportional, {a.max.x + 14.0f, mid}, kLeftCentre,
                               "Chords read from the song:", 11.0f, kCaption);
    link_label({b.max.x + 5.0f, mid}, kLeftCentre, "Open in Quorvane", kMakerPageAddress, kStatus, kTitle, "chords");
    return;
  }
  // Capped at 5, the last of the six chord labels, so a larger stored value selects that one
  // instead of indexing past the list.
  const auto chord = static_cast<std::size_t>(std::min<std::uint64_t>(f.modes.chord_raw, 5));
  if (auto picked = dropdown(row_rect(x, 13.0f * u), widget_id("murmel_chord", kMurmelPanelKey, "chord"), kChordLabels,
                             chord))
    set_pairs(ctx, {{"chord", static_cast<double>(*picked)}});
  x += 13.0f * u + 6.0f;
  // The root field belongs to the held chord alone; when it is absent, the key and scale pickers
  // close up to the left.
  if (f.modes.notes_raw == 1) {
    ImVec2 cursor{x, top + 2.0f};
    param_field(ctx, cursor, "root", "", UnitKind::Note, 8.0f * u);
    x += 8.0f * u + 6.0f;
  }
  // Taken before either picker runs, so each pick writes back the other setting as it stood at the
  // start of the frame.
  const double key = f.modes.key, scale = f.modes.scale;
  if (auto picked = dropdown(row_rect(x, 7.0f * u), widget_id("murmel_key", kMurmelPanelKey, "key"), kPitchClassNames,
                             static_cast<std::size_t>(f.modes.key)))
    set_pairs(ctx, {{"follow_project", 0.0}, {"key", static_cast<double>(*picked)}, {"scale", scale}});
  x += 7.0f * u + 6.0f;
  // Built once, on the first call. The 13 entries match the 0..12 clamp on the scale mode, and the
  // views refer to the label text in tune::SCALES without owning it.
  static const auto scales = [] {
    std::array<std::string_view, 13> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = tune::SCALES[i].label;
    return out;
  }();
  if (auto picked = dropdown(row_rect(x, 15.0f * u), widget_id("murmel_scale", kMurmelPanelKey, "scale"), scales,
                             static_cast<std::size_t>(f.modes.scale)))
    set_pairs(ctx, {{"follow_project", 0.0}, {"key", key}, {"scale", static_cast<double>(*picked)}});
}

void knob_row(PanelCtx& ctx, ImDrawList* dl, const Frame& f) {
  const MurmelLayout& l = f.l;
  dl->AddLine({l.Li, l.separator_y}, {l.Ri, l.separator_y}, im(kOutline), 1.0f);
  const auto percent = [](double v) { return format_value(UnitKind::Percent, v); };
  struct Knob {
    std::string_view name, caption;
    float scale;
    Rgba colour;
    ValueFormatter text;
  };
  // Array order is screen order: entry i is drawn at knob_x[i]. The name selects the parameter and
  // the caption is just the text shown, so the two may differ, as with release_ms and RELEASE.
  const Knob knobs[] = {
      {"formant", "FORMANT", 1.12f, kFormant, [](double v) { return format_value(UnitKind::Semitones, v); }},
      {"bands", "BANDS", 1.0f, kAccent, [](double v) { return std::to_string(round_to<long long>(v)); }},
      {"clarity", "CLARITY", 1.0f, kAccent, percent},
      {"consonants", "CONSONANTS", 1.0f, kAccent, percent},
      {"release_ms", "RELEASE", 1.0f, kAccent, [](double v) { return format_value(UnitKind::Ms, v); }},
      {"mix", "MIX", 1.0f, kAccent, percent},
  };
  // The bound must equal the number of entries in knobs; a knob added there also needs a position
  // in the layout.
  for (std::size_t i = 0; i < 6; ++i)
    param_knob(ctx, l.knob_x[i], l.yc, knobs[i].scale * l.d, knobs[i].name, knobs[i].caption, knobs[i].colour,
               knobs[i].text);
  param_toggle(ctx, l.freeze, "freeze", l.wide ? "FREEZE VOWEL" : "FREEZE", kFreeze);
}

struct DetailField {
  std::string_view name, caption;
  UnitKind kind;
};
// Entry j fills detail_field(j), so reordering the table moves fields on screen. detail_row loops
// over exactly these eleven entries, and its bound has to change with the table.
constexpr DetailField kDetailFields[] = {
    {"detune", "DETUNE", UnitKind::Percent}, {"noise", "BREATH", UnitKind::Percent},
    {"snap", "SNAP", UnitKind::Percent},     {"glide_ms", "GLIDE", UnitKind::Ms},
    {"attack_ms", "ATTACK", UnitKind::Ms},   {"sharpness", "SHARP", UnitKind::Percent},
    {"low_hz", "LOW", UnitKind::Hz},         {"high_hz", "HIGH", UnitKind::Hz},
    {"gate_db", "GATE", UnitKind::Db},       {"width", "WIDTH", UnitKind::Percent},
    {"output_db", "OUTPUT", UnitKind::Db},
};

void detail_row(PanelCtx& ctx, ImDrawList* dl, const Frame& f) {
  const MurmelLayout& l = f.l;
  murmel_caption(dl, l.Li + 1.0f, l.yr + 5.0f, kLeftCentre, "SYNTH WAVE", kCaption);
  param_segments(ctx, {{l.Li, l.yr + 12.0f}, {l.Li + 200.0f, l.Bi}}, "wave", kWaveLabels, kAccent);
  murmel_caption(dl, l.Li + 213.0f, l.yr + 5.0f, kLeftCentre, "OCTAVE", kCaption);
  // The parameter runs from -2 to 2 and the picker from 0 to 4, hence the offset of 2. A stored -1
  // selects index 1, labelled "-1", and a pick of index 4 is written back as 2.
  const auto octave = static_cast<std::size_t>(clamp_to(round_to<int>(ctx.param_value("octave")), -2, 2) + 2);
  if (auto picked = segment_picker({{l.Li + 212.0f, l.yr + 12.0f}, {l.Li + 362.0f, l.Bi}},
                                   widget_id("murmel_oct", kMurmelPanelKey, "octave"), kOctaveLabels, octave, kAccent))
    set_pairs(ctx, {{"octave", static_cast<double>(*picked) - 2.0}});
  for (int j = 0; j < 11; ++j) {
    const Rect r = l.detail_field(j);
    // Each field gets a fresh cursor from its own cell, so nothing carries over from the field
    // before.
    ImVec2 cursor = r.min;
    const DetailField& field = kDetailFields[j];
    param_field(ctx, cursor, field.name, field.caption, field.kind, r.width());
  }
}

}  // namespace

// Names the device does not list are left out rather than stored as 0, so a caller can tell the
// two apart; map_value turns the gap into 0.
ParamMap catalog_param_values(const PanelCtx& ctx, std::initializer_list<std::string_view> names) {
  ParamMap out;
  for (std::string_view name : names)
    if (ctx.spec(name)) out.insert_or_assign(std::string(name), ctx.param_value(name));
  return out;
}

void vocoder_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, VocoderPanelState& state) {
  // A new state has an empty key, so this also runs on its first frame. Swapping with an empty
  // vector releases the scratch memory, which clear() need not do.
  if (state.key != kMurmelPanelKey) {
    state.key = std::string(kMurmelPanelKey);
    std::vector<float>().swap(state.scratch);
    state.voice_levels.fill(0.0f);
    state.shaped_levels.fill(0.0f);
    state.held_sung = 0.0f;
    state.hold_left = 0.0f;
  }
  // Capped at 0.1 s, so one stalled frame cannot use up the whole 0.5 s hold or make the levels
  // drop at once.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  const TapSet* taps = ctx.meters.get();
  Frame f;
  f.l = murmel_layout(rect);
  const ParamMap ks = catalog_param_values(ctx, {"key", "scale"});
  // Filled by position, so the order must follow the member order of MurmelModes. Key and scale go
  // through the catalog lookup and become 0 on a device that does not list them.
  f.modes = {mode_count(ctx.param_value("carrier")), mode_count(ctx.param_value("notes")),
             mode_count(ctx.param_value("chord")),   map_value(ks, "key", 11),
             map_value(ks, "scale", 12),             ctx.param_value("root")};
  f.sidechain = f.modes.carrier_raw != 0;
  f.in_key = tune::scale_mask(static_cast<std::size_t>(f.modes.scale), static_cast<unsigned>(f.modes.key));
  f.n = band_count(taps, ctx.param_value("bands"));
  // Without meters the Frame defaults stand: no note played, no cell lit and both lamps off.
  if (taps) {
    f.plays = taps->value(2);
    f.mask = saturating_cast<std::uint32_t>(taps->value(3));
    f.gate_lit = taps->value(7) > 0.5f;
    // The consonant lamp needs an open gate as well, so a leftover reading cannot light it while
    // the gate is closed.
    f.consonant_lit = f.gate_lit && taps->value(4) > 0.4f;
  }
  // A sung note above 1 restarts the hold; once it stops, the last note stays on display for half
  // a second, about 30 frames at 60 a second, so short gaps do not make it flicker.
  if (taps && taps->value(1) > 1.0f) {
    state.held_sung = taps->value(1);
    state.hold_left = 0.5f;
  } else {
    state.hold_left = std::max(state.hold_left - dt, 0.0f);
  }
  f.sung = state.hold_left > 0.0f ? state.held_sung : 0.0f;

  // The background goes first because later shapes paint over it, and the band levels are
  // refreshed before the display that reads them.
  ui->AddRectFilled(rect.min, rect.max, im(kBackground));
  EchoRows echoes{};
  update_band_levels(state, taps, f.n, dt, echoes);
  header(ui, f);
  draw_band_display(ui, f.l.display,
                    {f.n, ctx.param_value("low_hz"), ctx.param_value("high_hz"), ctx.param_value("formant"), f.sidechain,
                     f.gate_lit, f.consonant_lit},
                    state, echoes);
  if (f.l.wide) notes_grid(ui, f);
  selector_row(ctx, ui, f);
  knob_row(ctx, ui, f);
  // The detail row needs a layout that is both wide and tall, whereas the notes grid needs width
  // alone.
  if (f.l.wide && f.l.tall) detail_row(ctx, ui, f);
}

void vocoder_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect) {
  const ImGuiID id = widget_id("murmel_state", kMurmelPanelKey, "panel");
  std::shared_ptr<VocoderPanelState> state;
  // The shared pointer is copied out of widget memory, so this frame holds its own reference to
  // the state while the widgets run. A missing or empty entry leads to a new state, stored for
  // later frames.
  if (auto* held = widget_memory<std::shared_ptr<VocoderPanelState>>(id)) state = *held;
  if (!state) {
    state = std::make_shared<VocoderPanelState>();
    widget_memory_put(id, state);
  }
  vocoder_panel(ctx, ui, rect, *state);
}

}  // namespace hm
