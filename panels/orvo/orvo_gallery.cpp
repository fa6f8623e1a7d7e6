/*
 * Paints the Orvo panel's widgets in their various looks on one page, using a made-up modulation
 * snapshot so that rings and live dots appear without a playing synthesizer. draw_orvo_gallery
 * stacks four cards from top to bottom and gives each content rectangle to one helper. The knobs,
 * small controls and oscillator picture go through the panel context to real parameter rows, while
 * the plain widgets get constant states.
 */
#include "panels/orvo/orvo_gallery.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "engine/util/base64.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/table_picture.h"

namespace hm {
namespace {

// An unknown name falls back to row 0 instead of failing, so a renamed parameter shows up as the
// wrong control.
std::size_t row(std::string_view name) { return orvo_param_index(name).value_or(0); }

// The first factory table with `frames` frames or more.
std::size_t table_with_frames(std::uint64_t frames) {
  for (std::size_t i = 0; i < kFactoryTableCount; ++i)
    if (WavetableBank::factory_frames(i) >= frames) return i;
  return 0;
}

// One frame of eight falling harmonics: a single-frame user table.
const TablePreview& single_frame_preview() {
  // Built once, on first use, and kept for the life of the program, so the returned reference
  // stays valid.
  static const std::shared_ptr<const TablePreview> preview = [] {
    std::vector<std::uint8_t> bytes;
    for (int h = 1; h <= 8; ++h) {
      // Harmonic h gets 65535 / h, written low byte first and followed by two zero bytes. The
      // second harmonic is 32767, stored as FF 7F 00 00; eight harmonics make 32 bytes.
      const auto amp = static_cast<std::uint16_t>(65535 / h);
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(amp), static_cast<std::uint8_t>(amp >> 8), 0, 0});
    }
    return build_user_preview(UserTable{"Falling", "", base64_encode(bytes), 1, 8});
  }();
  return *preview;
}

// x is a running centre position: six knobs 76 points apart leave it 456 points further right,
// where the extra faces begin.
void knobs(PanelCtx& ctx, OrvoPanelState& state, const ModSnapshot& snapshot, const CommandContext& cmd,
           const Rect& inner) {
  const float y = inner.min.y + 30;
  float x = inner.min.x + 34;
  const struct {
    std::string_view name, caption;
    float size;
    Rgba accent;
  } set[] = {{"filter1_cutoff", "CUTOFF", 48, orvo_colour::accent}, {"filter1_res", "RES", 44, orvo_colour::lfo},
             {"osc1_pan", "PAN", 44, orvo_colour::macro},           {"osc1_level", "LEVEL", 43.9f, orvo_colour::accent},
             {"glide_ms", "GLIDE", 36, orvo_colour::envelope},       {"osc1_fine", "FINE", 32, orvo_colour::lfo}};
  for (const auto& k : set) {
    orvo_knob(ctx, state, snapshot, x, y, k.size, "plugin", cmd, row(k.name), k.caption, k.accent);
    x += 76;
  }
  // The looks a pointer brings: hot dials, and the drop ring of a dragged LFO chip.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  orvo_knob_face(dl, x, y, 48, 0.7f, 0.0f, true, orvo_colour::accent);
  orvo_knob_face(dl, x + 66, y, 32, 0.3f, 0.5f, true, orvo_colour::macro);
  // A separate panel state, so the pretended drag reaches only this one knob and not the gallery's
  // real state. Source 6 is the one labelled LFO 2.
  OrvoPanelState dragging;
  dragging.source_drag = {true, 6, {x, y}};
  orvo_knob(ctx, dragging, snapshot, x + 140, y, 44, "plugin", cmd, row("filter2_cutoff"), "DROP", orvo_colour::lfo);
}

// Lays the controls out on one line with a running x, where each step is the control's width plus
// a gap: 50 for the 44 point number boxes, 58 for the 50 point percent box.
void small_controls(PanelCtx& ctx, const CommandContext& cmd, const Rect& inner) {
  const float y = inner.min.y + 4, h = 20;
  float x = inner.min.x;
  for (std::string_view name : {"osc1_semi", "osc2_semi", "osc1_octave", "osc3_semi", "voices"}) {
    orvo_number_box(ctx, {{x, y}, {x + 44, y + h}}, cmd, row(name));
    x += 50;
  }
  orvo_percent_box(ctx, {{x, y}, {x + 50, y + h}}, cmd, row("osc1_detune"));
  x += 58;
  orvo_enum_dropdown(ctx, {{x, y}, {x + 120, y + h}}, cmd, row("filter1_type"), orvo_colour::accent);
  x += 128;
  orvo_enum_dropdown(ctx, {{x, y}, {x + 90, y + h}}, cmd, row("fx_pump_rate"), orvo_colour::macro);
  x += 98;
  orvo_lamp(ctx, {{x, y}, {x + h, y + h}}, cmd, row("osc1_on"), orvo_colour::accent);
  orvo_lamp(ctx, {{x + 24, y}, {x + 24 + h, y + h}}, cmd, row("osc2_on"), orvo_colour::accent);
  x += 54;
  orvo_latch(ctx, {{x, y}, {x + 64, y + h}}, cmd, row("filter1_on"), "FILTER", orvo_colour::lfo);
  orvo_latch(ctx, {{x + 70, y}, {x + 134, y + h}}, cmd, row("glide_legato"), "LEGATO", orvo_colour::lfo);
}

// The selected entries and on states are constants and the widgets' answers are dropped, so
// clicking here changes nothing.
void widgets(const Rect& inner) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float y = inner.min.y + 2;
  float x = inner.min.x;
  orvo_chip({{x, y}, {x + 54, y + 22}}, ImGui::GetID("g_chip_on"), "LFO 1", true);
  orvo_chip({{x + 60, y}, {x + 114, y + 22}}, ImGui::GetID("g_chip_off"), "ENV 2", false);
  orvo_toggle_pill({{x + 120, y}, {x + 204, y + 22}}, ImGui::GetID("g_pill_on"), "AUDITION", true, orvo_colour::highlight);
  orvo_toggle_pill({{x + 210, y}, {x + 294, y + 22}}, ImGui::GetID("g_pill_off"), "AUDITION", false, orvo_colour::highlight);
  static constexpr std::string_view kModes[] = {"POLY", "MONO", "LEGATO"};
  orvo_segmented({{x + 300, y}, {x + 480, y + 22}}, ImGui::GetID("g_seg"), kModes, 1, orvo_colour::accent);
  orvo_segmented({{x + 486, y + 4}, {x + 606, y + 17}}, ImGui::GetID("g_seg_small"), kModes, 0, orvo_colour::lfo);
  static constexpr std::string_view kTabs[] = {"LFO 1", "LFO 2", "LFO 3", "LFO 4"};
  // One activity level per tab, in tab order: off, half, full and barely above zero.
  static constexpr float kActivity[] = {0.0f, 0.5f, 1.0f, 0.01f};
  orvo_tab_strip({{x + 612, y}, {x + 852, y + 22}}, ImGui::GetID("g_tabs"), kTabs, 0, kActivity);
  static constexpr std::string_view kOptions[] = {"Basic Shapes", "Saw Stack", "Vowels"};
  orvo_dropdown({{x + 858, y}, {inner.max.x, y + 22}}, ImGui::GetID("g_drop"), kOptions, 1, orvo_colour::bright);

  const float y2 = y + 30;
  paint_panel_gradient(dl, {{x, y2}, {x + 120, y2 + 64}});
  paint_star(dl, {x + 30, y2 + 32}, 12, true, orvo_colour::macro);
  paint_star(dl, {x + 80, y2 + 32}, 12, false, orvo_colour::text);
  orvo_section_card(dl, {{x + 130, y2}, {x + 400, y2 + 64}}, "OSC 1", "WAVETABLE", orvo_colour::accent);
  orvo_section_card(dl, {{x + 410, y2}, {x + 640, y2 + 64}}, "", "SUBTITLE ONLY", orvo_colour::lfo);
  spaced_text(dl, {x + 660, y2 + 32}, kLeftCentre, "SPACED TEXT", 11.0f, 3.2f, orvo_colour::bright);
}

void stacks(PanelCtx& ctx, OrvoPanelState& state, const ModSnapshot& snapshot, const Rect& inner) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Five pictures with four gaps of 10. An inner width of 540 gives 100 each: four stacks start at
  // 0, 110, 220 and 330, and the oscillator picture fills 440 to 540.
  const float w = (inner.width() - 40) / 5, h = inner.height();
  // These two locals keep the previews alive while the Stack entries below hold bare pointers to
  // them. Frames 2, 12 and 30 rely on factory tables of at least 4 and 48 frames.
  const auto four = WavetableBank::preview(table_with_frames(4));
  const auto many = WavetableBank::preview(table_with_frames(48));
  struct Stack {
    const TablePreview* preview;
    std::size_t frame;
    bool on;
  };
  const Stack set[] = {{&single_frame_preview(), 0, true}, {four.get(), 2, true}, {many.get(), 30, true},
                       {many.get(), 12, false}};
  float x = inner.min.x;
  std::uint64_t id = 0;
  for (const Stack& s : set) {
    const Rect r{{x, inner.min.y}, {x + w, inner.min.y + h}};
    dl->AddRectFilled(r.min, r.max, im(orvo_colour::track), 4.0f);
    // The counter names the cache entry, and this key describes its content. The frame and the on
    // state are part of it because the last two stacks share one table and differ only in those.
    const std::uint64_t key = PictureKey("gallery").add(s.preview->frames).add(static_cast<std::uint64_t>(s.frame)).add(static_cast<std::uint64_t>(s.on)).value();
    state.picture_cache.paint(*dl, PictureKey("gallery_stack").add(id++).value(), key, [&](ImDrawList& shapes) {
      paint_table_stack(shapes, r.expand(-1), *s.preview, s.frame, orvo_colour::accent, s.on);
    });
    dl->AddRect(r.min, r.max, im(orvo_colour::outline), 4.0f, 0, 1.0f);
    x += w + 10;
  }
  orvo_osc_picture(ctx, state, snapshot, {{x, inner.min.y}, {inner.max.x, inner.min.y + h}}, 0, orvo_colour::lfo, true);
}

}  // namespace

ModSnapshot orvo_gallery_snapshot() {
  ModSnapshot s;
  s.rows = {ModRow{0, 5, row("filter1_cutoff"), 0.3, 0}, ModRow{1, 2, row("filter1_cutoff"), -0.2, 0},
            ModRow{2, 15, row("filter1_res"), 0.4, 0}, ModRow{3, 5, row("osc1_pos"), 0.4, 0}};
  s.values[2] = 0.8f;
  s.values[5] = 0.6f;
  s.values[15] = 0.5f;
  s.valid = true;
  return s;
}

// Each card starts 8 points below the previous one, and the last takes what is left. In an area
// 600 tall they span 8 to 150, 158 to 218, 226 to 356 and 364 to 592, so the area must be taller
// than 372 for the wavetables to have any room.
void draw_orvo_gallery(PanelCtx& ctx, OrvoPanelState& state, const Rect& area) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  paint_panel_gradient(dl, area);
  const ModSnapshot snapshot = orvo_gallery_snapshot();
  const CommandContext cmd = ctx.command_context();
  const float left = area.min.x + 8, right = area.max.x - 8;
  const Rect knob_card{{left, area.min.y + 8}, {right, area.min.y + 150}};
  knobs(ctx, state, snapshot, cmd, orvo_section_card(dl, knob_card, "KNOBS", "RINGS, LIVE DOTS, HOT, DROP", orvo_colour::accent));
  const Rect control_card{{left, knob_card.max.y + 8}, {right, knob_card.max.y + 68}};
  small_controls(ctx, cmd, orvo_section_card(dl, control_card, "SMALL CONTROLS", "", orvo_colour::lfo));
  const Rect widget_card{{left, control_card.max.y + 8}, {right, control_card.max.y + 138}};
  widgets(orvo_section_card(dl, widget_card, "WIDGETS", "", orvo_colour::macro));
  const Rect stack_card{{left, widget_card.max.y + 8}, {right, area.max.y - 8}};
  stacks(ctx, state, snapshot, orvo_section_card(dl, stack_card, "WAVETABLES", "1, 4 AND 48 FRAMES", orvo_colour::envelope));
}

}  // namespace hm
