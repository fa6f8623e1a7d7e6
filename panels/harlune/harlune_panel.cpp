#include "panels/harlune/harlune_panel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "engine/dsp/tap/tap.h"
#include "engine/harlune/key_map.h"
#include "engine/harlune/library.h"
#include "engine/util/numerics.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/harlune/next_chords.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// The scale picker's index goes straight into SCALES, and view.scale picks the title shown, so the
// order here must match that table.
constexpr std::array<std::string_view, 12> kScaleTitles = {
    "Major",      "Minor",      "Harmonic minor",   "Melodic minor",    "Dorian", "Phrygian",
    "Lydian",     "Mixolydian", "Major pentatonic", "Minor pentatonic", "Blues",  "Locrian"};
// Indexed by the view's tonic, and the chosen text itself is sent as the command's key, so these
// are not just labels.
constexpr std::array<std::string_view, 12> kKeyNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                        "F#", "G",  "Ab", "A",  "Bb", "B"};

ImGuiID harlune_id(std::string_view salt, std::string_view name = {}) { return widget_id(salt, kHarluneScope, name); }

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// hold.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The view knows its set only by slug, so the library's names are slugged and compared. No match
// gives none, which harlune_set_step answers with the first set.
std::optional<std::size_t> active_set_index(const KeyMapView& view) {
  const auto& sets = chord_sets();
  for (std::size_t i = 0; i < sets.size(); ++i)
    if (harlune_slug(sets[i].name) == view.set_slug) return i;
  return std::nullopt;
}

// The suggestions follow the last played slot; they are worked out again only when it or the
// key map's inputs change.
void refresh_hints(const CommandContext& context, HarlunePanelState& state) {
  const std::pair<std::uint64_t, std::optional<std::size_t>> key{state.view.change_key, state.last_slot};
  if (state.hint_key == key) return;
  // Stored before the early returns below, so an empty result is cached as well and not worked out
  // again on every frame.
  state.hint_key = key;
  state.hints.clear();
  if (!state.last_slot) return;
  // Stays at its defaults when the context has no state or the state does not parse; the key map
  // is then built from the parameters and those defaults.
  HarluneState parsed;
  if (context.state)
    if (auto p = HarluneState::from_json(*context.state); p.index() == 0) parsed = std::move(std::get<0>(p));
  const KeyMap map = build_key_map(context.params, parsed);
  // last_slot may come from a meter readout or an older key map, so it is checked against the
  // entries before it is used as an index.
  if (*state.last_slot >= map.entries.size() || !map.set) return;
  for (const ChordSuggestion& s : suggest_next_chords(*map.set, map.key, map.entries[*state.last_slot].chord, 3))
    state.hints.emplace_back(suggestion_slot(s.index), s.reason);
}

void header(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, HarlunePanelState& state) {
  const HarluneHeaderLayout L = harlune_header_layout(rect);
  const float x0 = rect.min.x, y0 = rect.min.y;
  const float mid_y = y0 + 23.0f;
  draw_harlune_mark(ui, {{x0 + 8.0f, y0 + 10.0f}, {x0 + 34.0f, y0 + 36.0f}});

  static constexpr std::array<std::string_view, 2> glyphs = {"\xE2\x80\xB9", "\xE2\x80\xBA"};
  static constexpr std::array<std::string_view, 2> hovers = {"Previous chord set", "Next chord set"};
  for (int i = 0; i < 2; ++i) {
    const float bx = x0 + 40.0f + 24.0f * static_cast<float>(i);
    const Rect b{{bx, y0 + 11.0f}, {bx + 22.0f, y0 + 35.0f}};
    const Response r = interact(b.min, b.max, harlune_id("hrl_step", i == 0 ? "0" : "1"));
    chip_button(b, r, glyphs[static_cast<std::size_t>(i)], false, harlune_color::amber);
    hover_text(r, hovers[static_cast<std::size_t>(i)]);
    // The command names the set by its library name, not its index. In an empty library
    // harlune_set_step returns none and the click does nothing.
    if (r.clicked)
      if (const auto to = harlune_set_step(active_set_index(state.view), chord_sets().size(), i == 0 ? -1 : 1))
        ctx.run_command_sync("harlune_set", Json{{"track", std::string(track)}, {"set", chord_sets()[*to].name}});
  }

  const Rect& box = L.name_box;
  const Response name = interact(box.min, box.max, harlune_id("hrl_setname"));
  const Rgba fill = state.browser_open ? harlune_color::chosen : name.hovered ? harlune_color::button_hover
                                                                               : harlune_color::button;
  ui->AddRectFilled(box.min, box.max, im(fill), 3.0f);
  ui->AddRect(box.min, box.max, im(harlune_color::outline), 3.0f, 0, 1.0f);
  elided_text(ui, {{box.min.x + 9.0f, box.min.y}, {std::max(box.min.x + 9.0f, box.max.x - 22.0f), box.max.y}},
              state.view.set_name, 12.5f, harlune_color::bright);
  const float bm = box.centre().y;
  ui->AddTriangleFilled({box.max.x - 14.5f, bm - 1.5f}, {box.max.x - 7.5f, bm - 1.5f}, {box.max.x - 11.0f, bm + 2.5f},
                        im(harlune_color::dim));
  hover_text(name, "Browse chord sets by genre and mood");
  // harlune_panel reads this flag after the header is drawn, so the browser opens or closes within
  // the same frame.
  if (name.clicked) state.browser_open = !state.browser_open;

  static constexpr std::array<std::string_view, 2> modes = {"Chords", "Scale lock"};
  const std::size_t mode = ctx.param_value("mode") > 0.5 ? 1 : 0;
  if (const auto picked = segment_picker(L.mode, harlune_id("hrl_mode"), modes, mode, harlune_color::teal))
    ctx.set_params_json(Json{{"mode", *picked}});
  // The picker hands back only a choice, so a Response is filled in by hand to give the whole
  // switch one hover text. The window check keeps it quiet while another window lies on top.
  Response tip;
  tip.hovered = ImGui::IsMouseHoveringRect(L.mode.min, L.mode.max) && ImGui::IsWindowHovered();
  hover_text(tip, "Chords: keys play chords. Scale lock: no chords; every note (a melody) snaps into the key.");

  if (const auto picked = dropdown(L.scale, harlune_id("hrl_scale"), kScaleTitles, state.view.scale))
    ctx.run_command_sync("harlune_set",
                         Json{{"track", std::string(track)}, {"scale", std::string(SCALES[*picked].name)}});
  if (const auto picked = dropdown(L.key, harlune_id("hrl_key"), kKeyNames, state.view.tonic))
    ctx.run_command_sync("harlune_set", Json{{"track", std::string(track)}, {"key", std::string(kKeyNames[*picked])}});
  if (L.key_label) spaced_label(ui, {L.key.min.x - 7.0f, mid_y}, kRightCentre, "KEY", harlune_color::label);

  // The span shrinks with the panel and can even be negative. The genre needs more than 60, and
  // the moods and description more than 300 as well as room after the genre.
  if (L.span_right - L.span_left > 60.0f) {
    const Rect genre = spaced_label(ui, {L.span_left, mid_y}, kLeftCentre, upper(state.view.genre), harlune_color::amber);
    if (L.span_right - L.span_left > 300.0f && genre.max.x + 10.0f < L.span_right) {
      std::string texts = state.view.moods;
      if (!state.view.about.empty()) texts += (texts.empty() ? "" : "  \xC2\xB7  ") + state.view.about;
      elided_text(ui, {{genre.max.x + 10.0f, y0 + 8.0f}, {L.span_right, y0 + 38.0f}}, texts, 11.0f, harlune_color::dim);
    }
  }
}

}  // namespace

// The max calls keep a panel smaller than its margins from giving an inverted rectangle; it gets a
// width or height of zero instead.
Rect harlune_content_rect(const Rect& panel) {
  return {{panel.min.x + 8.0f, panel.min.y + 44.0f},
          {std::max(panel.min.x + 8.0f, panel.max.x - 8.0f), std::max(panel.min.y + 44.0f, panel.max.y - 8.0f)}};
}

// Places the pickers leftwards from the right edge, mode, scale, then key, each from the one
// before, so moving one shifts those after it.
HarluneHeaderLayout harlune_header_layout(const Rect& panel) {
  HarluneHeaderLayout L;
  const float x0 = panel.min.x, y0 = panel.min.y, x1 = panel.max.x;
  L.W = (x1 - 8.0f) - (x0 + 8.0f);
  L.reserve = L.W >= 820.0f ? 496.0f : 348.0f;
  float w = std::min(std::max(0.17f * L.W, 140.0f), 220.0f);
  // The name box takes 17% of the inner width, held to 140..220, then gives way to the pickers but
  // not below 70. For a panel 560 wide at x = 0, 140 is cut to 552 - 348 - 88 - 10 = 106, so the
  // box ends at 196 and the key picker starts at 216.
  w = std::max(std::min(w, (x1 - 8.0f) - L.reserve - (x0 + 88.0f) - 10.0f), 70.0f);
  L.name_box = {{x0 + 90.0f, y0 + 11.0f}, {x0 + 90.0f + w, y0 + 35.0f}};
  L.mode = {{x1 - 158.0f, y0 + 12.0f}, {x1 - 8.0f, y0 + 34.0f}};
  const float m = L.mode.min.x;
  L.scale = {{m - 126.0f, y0 + 12.0f}, {m - 8.0f, y0 + 34.0f}};
  const float s = L.scale.min.x;
  L.key = {{s - 60.0f, y0 + 12.0f}, {s - 4.0f, y0 + 34.0f}};
  L.key_label = L.W >= 820.0f;
  L.span_left = L.name_box.max.x + 12.0f;
  L.span_right = (L.key_label ? L.key.min.x - 7.0f - spaced_label_width("KEY") : L.key.min.x) - 14.0f;
  return L;
}

HarluneBodyLayout harlune_body_layout(const Rect& panel) {
  HarluneBodyLayout B;
  const Rect C = harlune_content_rect(panel);
  const float W = C.width(), H = C.height();
  const float cx0 = C.min.x, cx1 = C.max.x;
  // A low panel keeps the pads and trigger keys and drops the sound cards and progressions.
  if (H < 380.0f) {
    B.compact = true;
    // Below a width of 900 chord_pad_rects stacks the pads in two rows, hence the taller limits. A
    // content height of 300 gives 96 when wide and 150 when narrow.
    const float lo = W >= 900.0f ? 56.0f : 96.0f, hi = W >= 900.0f ? 96.0f : 150.0f;
    const float ph = std::min(std::max(H / 2.0f, lo), hi);
    B.pads = {C.min, {cx1, C.min.y + ph}};
    const float top = B.pads.max.y + 6.0f, bottom = std::max(top, C.max.y);
    if (W > 900.0f) {
      const float s = cx1 - std::min(std::max(0.3f * W, 260.0f), 380.0f);
      B.trigger = {{cx0, top}, {s - 6.0f, bottom}};
      B.now_playing = Rect{{s, top}, {cx1, bottom}};
    } else {
      B.trigger = {{cx0, top}, {cx1, bottom}};
    }
    return B;
  }
  // For a content height of 600 the pads take 102 and the second row 150 (0.24 gives 144, raised
  // to the minimum). The cards then start at 268 and the progressions at 428, with 172 left for
  // them.
  const float ph = std::min(std::max(0.17f * H, 88.0f), 128.0f);
  B.pads = {C.min, {cx1, C.min.y + ph}};
  const float r2 = B.pads.max.y + 8.0f, r2h = std::min(std::max(0.24f * H, 150.0f), 210.0f);
  const float s = cx1 - std::min(std::max(0.32f * W, 300.0f), 470.0f);
  B.trigger = {{cx0, r2}, {s - 8.0f, r2 + r2h}};
  B.now_playing = Rect{{s, r2}, {cx1, r2 + r2h}};
  const float r3 = r2 + r2h + 8.0f;
  // Shares of the width left after two gaps of 8; the third card runs to the right edge and so
  // takes up the remaining 30%.
  const float wv = 0.36f * (W - 16.0f), wp = 0.34f * (W - 16.0f);
  B.sound_cards = std::array<Rect, 3>{Rect{{cx0, r3}, {cx0 + wv, r3 + 152.0f}},
                                      Rect{{cx0 + wv + 8.0f, r3}, {cx0 + wv + 8.0f + wp, r3 + 152.0f}},
                                      Rect{{cx0 + wv + wp + 16.0f, r3}, {cx1, r3 + 152.0f}}};
  const float r4 = r3 + 152.0f + 8.0f;
  if (C.max.y - r4 > 60.0f) B.progressions = Rect{{cx0, r4}, {cx1, C.max.y}};
  return B;
}

std::optional<std::size_t> harlune_set_step(std::optional<std::size_t> active, std::size_t count, int direction) {
  if (count == 0) return std::nullopt;
  if (!active || *active >= count) return 0;
  // The indices are unsigned, so stepping back adds count - 1 rather than subtracting 1. With five
  // sets, back from 0 gives 4 and forward from 4 gives 0.
  return direction < 0 ? (*active + count - 1) % count : (*active + 1) % count;
}

// The order matters: refresh_hints compares the view's change key and last_slot, so both must be
// up to date before it runs at the end.
HarluneFrameStart harlune_frame_prologue(PanelCtx& ctx, const CommandContext& context, HarlunePanelState& state) {
  refresh_key_map_view(state.view, context);
  HarluneFrameStart out;
  PlaySnapshot& snap = out.snapshot;
  if (ctx.meters) {
    std::array<float, 23> readouts{};
    for (std::size_t i = 0; i < readouts.size(); ++i) readouts[i] = ctx.meters->value(i);
    snap = read_play_snapshot(readouts);
    // This readout is the slot plus one, with 0 for none: 4 means slot 3. On 0 the earlier
    // last_slot stays, and so do its suggestions.
    const auto last = saturating_cast<std::uint32_t>(readouts[10]);
    if (last != 0) state.last_slot = last - 1;
  }
  // Lights the held slot even when no meters report it; the bound check guards the array index.
  if (state.audition.running && state.audition.slot < kHarluneSlots) snap.lit_slots[state.audition.slot] = true;
  bool fading = false;
  for (std::size_t i = 0; i < kHarluneSlots; ++i) {
    // A lit slot jumps to 1 and then loses 18% per frame, not per unit of time, so it drops under
    // 0.01 after 24 frames. The 0.99 limit keeps a steadily lit slot from counting as fading.
    state.glow[i] = snap.lit_slots[i] ? 1.0f : state.glow[i] * 0.82f;
    fading = fading || (state.glow[i] > 0.01f && state.glow[i] < 0.99f);
  }
  out.wants_frames = fading || std::any_of(snap.sounding.begin(), snap.sounding.end(), [](bool b) { return b; });
  refresh_hints(context, state);
  return out;
}

void harlune_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                   const CommandContext& context, HarlunePanelState& state) {
  // The editor's timer draws a frame every tick, so the prologue's wish for more frames needs
  // no request here.
  const PlaySnapshot snap = harlune_frame_prologue(ctx, context, state).snapshot;
  header(ctx, ui, rect, track, state);
  const Rect C = harlune_content_rect(rect);
  if (state.browser_open) {
    chord_set_browser(ctx, ui, C, track, state);
    return;
  }
  const HarluneBodyLayout B = harlune_body_layout(rect);
  chord_pads(ctx, ui, B.pads, track, state, B.compact);
  trigger_key_card(ctx, ui, B.trigger, track, state, snap.trigger_keys, B.compact);
  if (B.now_playing) now_playing_strip(ui, *B.now_playing, state, snap.sounding, B.compact);
  if (B.sound_cards) harlune_sound_cards(ctx, ui, *B.sound_cards);
  if (B.progressions) progressions_card(ctx, ui, *B.progressions, track, state);
}

void harlune_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect) {
  const ImGuiID id = widget_id("harlune_state", kHarluneScope, "panel");
  std::shared_ptr<HarlunePanelState> held;
  // The shared pointer is copied out, so this frame holds the state itself and does not depend on
  // the entry in widget memory staying put while the widgets draw.
  if (auto* kept = widget_memory<std::shared_ptr<HarlunePanelState>>(id)) held = *kept;
  if (!held) {
    held = std::make_shared<HarlunePanelState>();
    widget_memory_put(id, held);
  }
  const CommandContext context = ctx.command_context();
  harlune_panel(ctx, ui, rect, "plugin", context, *held);
}

}  // namespace hm
