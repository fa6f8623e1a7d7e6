/*
 * Draws the editor for one pad and turns clicks on it into commands. A call looks the pad up by
 * note, reads its values once, then works downwards: header buttons and texts, waveform view, map
 * of layers and hits, and three rows of knobs. Vertical positions build on the view's bottom edge
 * and the row height, so a changed height moves what lies below it. Controls send a command or
 * note a request in the panel state and leave the values read at the start as they are. The small
 * functions before the drawing code settle which choke group, selector option and hit are shown.
 */
#include "panels/druvon/pad_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/druvon/rows.h"
#include "engine/util/numerics.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/hit_map.h"
#include "panels/druvon/pad_controls.h"
#include "panels/druvon/pad_eq_graph.h"
#include "panels/druvon/pad_grid.h"
#include "panels/druvon/pad_sample_view.h"
#include "panels/kit/meters.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Indexes into the pad's values, in the same numbering as the first member of the knob items
// further down (30 is THRESH, 31 RATIO). A changed row order has to be carried into both.
constexpr std::size_t kGatedRow = 9, kReverseRow = 15, kMuteRow = 17, kSoloRow = 18, kRatioRow = 31, kSatRow = 37;
constexpr float kHeaderNameRoom = 120.0f;
// Serves twice in row 3: the EQ graph gives up width to keep the dynamics' columns this wide, and
// columns that still end up narrower show their texts while hot instead of always.
constexpr float kMinDynamicsColumn = 44.0f;
// The least height of a knob row. At 78 px the knobs come out 26 px across with 3.2 px of extra
// space above them.
constexpr float kMinKnobRow = 78.0f;
constexpr float kMinChokeBox = 96.0f;  // "Kit (none)" and "Group 8" whole
constexpr std::array<std::string_view, 7> kAudioTypes = {"wav", "aif", "aiff", "flac", "mp3", "ogg", "m4a"};

// A titled run of knobs. The number of knobs also sets the group's width, as the rows give one
// column to a knob.
struct KnobGroup {
  std::string_view title;
  std::vector<PadKnobItem> knobs;
};

void separator(ImDrawList* dl, ImVec2 a, ImVec2 b) { dl->AddLine(a, b, im(druvon_color::outline), 1.0f); }

// Returns the painted area, which row 3 needs to see whether a caption would run into the title.
Rect section_title(ImDrawList* dl, ImVec2 at, std::string_view title) {
  return paint_text_aligned(dl, at, kLeftCentre, title, druvon_color::grey);
}

// The comparisons are strict, so rectangles that just share an edge don't count as overlapping.
bool overlap(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The name, note and group of the pad, cut to end before `limit`.
void draw_header_text(ImDrawList* dl, const PadDef& pad, int choke, float x0, float mid, float limit) {
  // Held at zero for when the buttons reach as far left as the text starts; a negative room would
  // turn the name's rectangle inside out.
  const float room = std::max(limit - x0 - 2.0f, 0.0f);
  const float name_w = std::min(text_width(FontFamily::proportional, 14.0f, pad.name), room);
  elided_text(dl, {{x0 + 2.0f, mid - 10.0f}, {x0 + 2.0f + room, mid + 10.0f}}, pad.name, 14.0f, druvon_color::text);
  const std::string note_text = note_name(pad.note) + " \xC2\xB7 " + std::to_string(pad.note);
  const float note_x = x0 + 2.0f + name_w + 10.0f;
  // Unlike the name, the note is dropped whole when it doesn't fit, and the group goes with it
  // because its place is measured from the note's right edge.
  if (note_x + text_width(FontFamily::monospace, 10.0f, note_text) > limit) return;
  const Rect note = family_text(dl, FontFamily::monospace, {note_x, mid + 1.0f}, kLeftCentre, note_text, 10.0f,
                                druvon_color::grey);
  std::string group = pad.group;
  // A choke of 0 or below adds nothing. A pad in group "HATS" with choke 1 reads "HATS · CHOKE 1",
  // one without a group just "CHOKE 1".
  if (choke >= 1) group += (group.empty() ? "CHOKE " : "  \xC2\xB7  CHOKE ") + std::to_string(choke);
  if (group.empty() || note.max.x + 12.0f + spaced_label_width(group) > limit) return;
  spaced_label(dl, {note.max.x + 12.0f, mid}, kLeftCentre, group, druvon_color::accent);
}

}  // namespace

// Keeps "no group given" apart from a stored 0: the selector's first option reads "Kit (none)" for
// the one and "Kit (100)" for the other.
std::optional<std::int64_t> kit_choke_group(const PadDef& pad) {
  if (!pad.choke) return std::nullopt;
  return *pad.choke == 0 ? 100 : *pad.choke;
}

// Just -1 defers to the kit; other values come back rounded. With -1, a kit choke of 3 gives 3, a
// stored 0 gives 100 and a missing one 0. The clamp runs on the 64-bit value, before the cast to
// int could cut it.
int shown_choke_group(double choke_value, const PadDef& pad) {
  const int n = round_to<int>(choke_value);
  if (n != -1) return n;
  return static_cast<int>(std::clamp<std::int64_t>(kit_choke_group(pad).value_or(0), -1, 1000));
}

// Shifts the value by one, since -1 has to become option 0: 0 gives 1, 3 gives 4, and 12 is held
// at 9, the last of the ten options. The dropdown in the editor takes the 1 off again before
// sending, so both sides must change together.
std::size_t choke_option(double choke_value) {
  return static_cast<std::size_t>(std::clamp(round_to<int>(choke_value) + 1, 0, 9));
}

// The selection may be left over from other layers, so both indexes are checked, the layer first
// because it is used to reach the hits. A pad with three layers falls back to {2, 0}. Without
// layers the result is {0, 0}, which names no existing hit, so a caller can't index with it
// unchecked.
std::pair<std::size_t, std::size_t> shown_pad_hit(const std::optional<std::pair<std::size_t, std::size_t>>& selection,
                                                  const PadDef& pad) {
  if (selection && selection->first < pad.layers.size() && selection->second < pad.layers[selection->first].rr.size())
    return *selection;
  return {pad.layers.empty() ? 0 : pad.layers.size() - 1, 0};
}

void draw_pad_editor(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& rect, std::string_view track,
                     std::span<const PadDef> pads, std::uint8_t note, const PlayableKit* kit, bool kit_loading) {
  // The first pad with the note wins if several share it. The return for a missing pad comes
  // before the clip rectangles are pushed, so pushes and pops stay paired.
  const auto found = std::find_if(pads.begin(), pads.end(), [&](const PadDef& p) { return p.note == note; });
  if (found == pads.end()) return;
  const PadDef& pad = *found;
  const PadValues values = shown_pad_values(st, note);
  const int choke = shown_choke_group(values[kPadChokeRow], pad);
  const float x0 = rect.min.x, x1 = rect.max.x, y0 = rect.min.y, y1 = rect.max.y;
  const std::string track_text(track);
  // Nothing of the editor reaches past its area, whatever size it is given.
  const bool own_list = dl != ImGui::GetWindowDrawList();
  // ImGui's own clip also limits mouse hovering, which a clip on a draw list alone doesn't do. It
  // acts on the window's list, so a different `dl` needs a second push, undone under the same
  // condition at the end.
  ImGui::PushClipRect(rect.min, rect.max, true);
  if (own_list) dl->PushClipRect(rect.min, rect.max, true);

  // Header: the buttons from the right ("Play" rightmost), the pad's texts in what is left.
  // A narrow editor keeps room for the pad's name and leaves out the last buttons.
  HeaderRow buttons{y0, x1, x0 + kHeaderNameRoom};
  if (header_button(buttons, "Play", "play")) {
    // The note indexes a vector whose size isn't given here, so a vector too short for it is left
    // alone.
    if (st.clicked_at.size() > note) st.clicked_at[note] = ctx.now;
    ctx.run_command_sync("druvon_audition", Json{{"track", track_text}, {"pad", note}, {"velocity", 110}});
  }
  if (header_button(buttons, "Replace sample\xE2\x80\xA6", "replace")) {
    // The pick request carries a tag, a title and the file types but no note, so the pad it is
    // meant for is remembered here.
    st.pick_note = note;
    ctx.request_file_pick("dru_pick_replace", "A sample for " + pad.name, "Audio", kAudioTypes);
  }
  if (header_button(buttons, "Add round robin\xE2\x80\xA6", "addrr")) {
    st.pick_note = note;
    ctx.request_file_pick("dru_pick_rr", "Another hit for " + pad.name, "Audio", kAudioTypes);
  }
  const bool user_sample = std::any_of(st.view_state.samples.begin(), st.view_state.samples.end(),
                                       [&](const Assign& a) { return a.note == note; });
  // With no sample assigned to the pad the button isn't called at all, and so takes no room in the
  // row.
  if (user_sample && header_button(buttons, "Kit sample", "revert")) {
    // The selected hit is dropped because it was picked among the pad's layers as they were before
    // the sample's removal.
    st.selected_hit.reset();
    ctx.run_command_sync("druvon_sample_assign", Json{{"track", track_text}, {"pad", note}, {"remove", true}});
  }
  if (header_button(buttons, "Reset pad", "reset"))
    ctx.run_command_sync("druvon_pad_set", Json{{"track", track_text}, {"pad", note}, {"reset", true}});
  draw_header_text(dl, pad, choke, x0, y0 + 13.0f, buttons.right);

  // The shown hit's waveform, then the map of layers and hits under it.
  const auto [layer, hit] = shown_pad_hit(st.selected_hit, pad);
  // A short editor takes the view down to 100 px before its knob rows get less than they need.
  const float view_h = std::min(clamp_to(0.26f * (y1 - y0), 140.0f, 240.0f),
                                std::max(y1 - y0 - 32.0f - 96.0f - 6.0f - (3.0f * kMinKnobRow + 16.0f), 100.0f));
  const Rect view{{x0, y0 + 32.0f}, {x1, y0 + 32.0f + view_h}};
  draw_pad_sample_view(ctx, dl, view, track, pad, values, kit, layer, hit, kit_loading);
  const float B = view.max.y;
  draw_layer_hit_map(ctx, dl, st, x0, x1, B + 8.0f, track, pad, values, hit);

  // The knob area: three rows of sections.
  const Rect area{{x0, B + 88.0f}, {x1, std::max(y1, B + 88.0f)}};
  dl->AddRectFilled(area.min, area.max, im(druvon_color::card), 3.0f);
  dl->AddRect(area.min, area.max, im(druvon_color::outline), 3.0f, 0, 1.0f);
  const float left = x0 + 8.0f, right = x1 - 8.0f, top = B + 96.0f;
  const float W = right - left, H = (y1 - 6.0f) - top;
  // Row 1 holds nine knobs in four groups, with three gaps of 12 px between them, hence 36 and 9.
  // A width of 900 gives columns of 96 px. A knob added to that row changes the divisor.
  const float unit = (W - 36.0f) / 9.0f;
  // The rows share the height less 16 px but don't go below the least row, so in a very short
  // editor they run past the bottom edge and are clipped there.
  const float r = std::max((H - 16.0f) / 3.0f, kMinKnobRow);
  // The knob's diameter follows the row height: a row of 78 px gives 26, and from 92 px on it
  // stays at 40.
  const float d = clamp_to(r - 52.0f, 24.0f, 40.0f);
  // Part of the height that knob and texts leave over, put above the knobs: a row of 128 px with
  // knobs of 40 leaves 44, of which 17.6 go on top.
  const float e = std::max(r - d - 44.0f, 0.0f) * 0.4f;
  const Rgba accent = druvon_color::accent;

  // Row 1: pitch, amp, filter, send.
  const std::array<KnobGroup, 4> row1 = {
      KnobGroup{"PITCH", {{2, "TUNE"}, {3, "FINE"}}},
      KnobGroup{"AMP", {{0, "LEVEL"}, {1, "PAN"}, {14, "VELOCITY"}}},
      KnobGroup{"FILTER", {{11, "LOW CUT"}, {10, "HIGH CUT"}, {12, "RES"}}},
      KnobGroup{"SEND", {{19, "ROOM"}}}};
  float x = left;
  const float y = top;
  for (std::size_t g = 0; g < row1.size(); ++g) {
    const auto k = static_cast<float>(row1[g].knobs.size());
    // The line stands in the middle of the 12 px gap that the step at the loop's end leaves.
    if (g > 0) separator(dl, {x - 6.0f, y + 4.0f}, {x - 6.0f, y + r - 4.0f});
    section_title(dl, {x + 2.0f, y + 5.5f}, row1[g].title);
    pad_knob_row(ctx, dl, st, {{x, y + 14.0f + e}, {x + k * unit, y + 14.0f + e + r}}, d, track, note, row1[g].knobs,
                 accent);
    x += k * unit + 12.0f;
  }

  // Row 2: the envelope, then how the pad plays.
  const float y2 = y + r + 4.0f;
  separator(dl, {left, y2 - 4.0f}, {right, y2 - 4.0f});
  section_title(dl, {left + 2.0f, y2 + 5.5f}, "ENVELOPE");
  const bool gated = values[kGatedRow] > 0.5;
  std::vector<PadKnobItem> envelope = {{4, "START"}, {5, "ATTACK"}, {6, "HOLD"}, {7, "DECAY"}};
  // RELEASE is offered for gated pads alone. The row's rectangle is five columns wide either way,
  // so the PLAYS section stays where it is when the mode changes.
  if (gated) envelope.push_back({8, "RELEASE"});
  pad_knob_row(ctx, dl, st, {{left, y2 + 14.0f + e}, {left + 5.0f * unit, y2 + 14.0f + e + r}}, d, track, note,
               envelope, accent);
  const float ex = left + 5.0f * unit;
  separator(dl, {ex + 9.0f, y2 + 2.0f}, {ex + 9.0f, y2 + r - 6.0f});
  section_title(dl, {ex + 12.0f, y2 + 5.5f}, "PLAYS");
  const float sx = ex + 18.0f;
  // Half the section less the 8 px gap, with the section held to 420 px: a wide editor gives 206
  // for the mode picker and 206 for the three toggles.
  const float h = (std::min(right - sx, 420.0f) - 8.0f) / 2.0f;
  const std::string note_key = std::to_string(note);
  static constexpr std::string_view kModes[] = {"One-shot", "Gated"};
  // The option's index is sent as the row's value, so One-shot has to stay first. The note is part
  // of the widget's id, which keeps its state from passing to another pad.
  if (const auto picked = segment_picker({{sx, y2 + 16.0f}, {sx + h, y2 + 38.0f}},
                                         widget_id("dru_mode", "druvon", note_key), kModes, gated ? 1 : 0, accent))
    send_pad_set(ctx, track, note, pad_set_value(kGatedRow, static_cast<double>(*picked)));
  const float tw = (h - 12.0f) / 3.0f;
  const std::array<std::tuple<std::size_t, std::string_view, Rgba>, 3> toggles = {
      std::tuple{kReverseRow, std::string_view("Rev"), accent}, std::tuple{kMuteRow, std::string_view("Mute"), rgb(0xC97A3A)},
      std::tuple{kSoloRow, std::string_view("Solo"), rgb(0xD9B83C)}};
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    const auto& [row, label, colour] = toggles[i];
    const float tx = sx + h + 8.0f + static_cast<float>(i) * (tw + 6.0f);
    pad_toggle(ctx, st, {{tx, y2 + 16.0f}, {tx + tw, y2 + 38.0f}}, track, note, row, label, colour);
  }
  spaced_label(dl, {sx, y2 + 58.0f}, kLeftCentre, "CHOKE GROUP", druvon_color::grey);
  const auto kit_group = kit_choke_group(pad);
  std::vector<std::string> choke_labels = {"Kit (" + (kit_group ? std::to_string(*kit_group) : "none") + ")", "None"};
  for (int g = 1; g <= 8; ++g) choke_labels.push_back("Group " + std::to_string(g));
  // The views point into the strings of `choke_labels`, so that vector must be complete before
  // this line: growing it later could move the strings away from under them.
  const std::vector<std::string_view> choke_views(choke_labels.begin(), choke_labels.end());
  // The box ends at 1.4 times the half width, but on a narrow editor it keeps 96 px as far as the
  // right edge allows. With a half width of 100 it ends at 182 rather than 140 from the section's
  // left.
  if (const auto picked = dropdown({{sx + 86.0f, y2 + 48.0f}, {std::max(sx + 1.4f * h, std::min(sx + 86.0f + kMinChokeBox, right)), y2 + 68.0f}},
                                   widget_id("dru_choke", "druvon", note_key), choke_views,
                                   choke_option(values[kPadChokeRow])))
    send_pad_set(ctx, track, note, pad_set_value(kPadChokeRow, static_cast<double>(*picked) - 1.0));

  // Row 3: the EQ graph, then the dynamics.
  const float y3 = y2 + r + 4.0f;
  separator(dl, {left, y3 - 4.0f}, {right, y3 - 4.0f});
  section_title(dl, {left + 2.0f, y3 + 5.5f}, "EQ");
  // A narrow editor gives the dynamics' eight columns room for their captions before the graph
  // its width, down to 120 px; their knobs never outgrow a column.
  const float dynamics_fixed = 16.0f + 28.0f + 16.0f + 74.0f + 6.0f;
  // The eight columns need 352 px and the fixed parts 140. A width of 700 leaves the graph its 28
  // %, 196 px; at 650 it shrinks to 158 so that the columns keep exactly 44; at 600 it stops at
  // 120 and the columns fall to 42.5.
  const float g = std::max(std::min(clamp_to(0.28f * W, 180.0f, 300.0f), W - dynamics_fixed - 8.0f * kMinDynamicsColumn),
                           std::min(120.0f, clamp_to(0.28f * W, 180.0f, 300.0f)));
  draw_pad_eq_graph(ctx, dl, st, {{left + 2.0f, y3 + 16.0f}, {left + g, std::max(y1 - 10.0f, y3 + 16.0f)}}, track, note,
                    values);
  const float q = left + g;
  float dx = q + 16.0f;
  // Takes off the same fixed parts as the graph's width does: two gaps of 14, 16 for the reduction
  // meter, 74 for the character box and 6 at the end. The floor of 1 keeps the widths positive.
  const float u3 = std::max((right - dx - 28.0f - 16.0f - 74.0f - 6.0f) / 8.0f, 1.0f);
  const float d3 = std::min(std::max(0.9f * d, 24.0f), std::max(u3 - 6.0f, 12.0f));
  const float kt = y3 + 14.0f + e;
  // The knobs' centre line, on which the character box is centred too.
  const float kc = kt + d3 / 2.0f;
  const Rgba dyn_accent = st.view_state.raw ? druvon_color::grey : accent;
  const KnobTexts dyn_texts = u3 < kMinDynamicsColumn ? KnobTexts::WhileHot : KnobTexts::Always;
  const std::array<KnobGroup, 3> dynamics = {
      KnobGroup{"COMPRESSOR", {{30, "THRESH"}, {31, "RATIO"}, {32, "ATTACK"}, {33, "RELEASE"}, {34, "MAKEUP"}}},
      KnobGroup{"TRANSIENT", {{35, "PUNCH"}, {36, "SUSTAIN"}}},
      KnobGroup{"SATURATION", {{13, "DRIVE"}}}};
  // The meter and the character box are placed after the loop, so the loop notes where their
  // sections begin.
  float comp_x = dx, sat_x = dx;
  Rect sat_title;
  for (std::size_t i = 0; i < dynamics.size(); ++i) {
    const auto k = static_cast<float>(dynamics[i].knobs.size());
    separator(dl, {dx - 8.0f, y3 + 2.0f}, {dx - 8.0f, y1 - 10.0f});
    const Rect title = section_title(dl, {dx - 4.0f, y3 + 5.5f}, dynamics[i].title);
    pad_knob_row(ctx, dl, st, {{dx, kt}, {dx + k * u3, kt + r}}, d3, track, note, dynamics[i].knobs, dyn_accent,
                 dyn_texts);
    if (i == 0) comp_x = dx;
    if (i == 2) {
      sat_x = dx;
      sat_title = title;
    }
    // The compressor moves on by its five columns plus 16 px for the meter beside them. These
    // steps have to agree with what the column width set aside, or the character box no longer
    // ends at the right edge.
    dx += (i == 0 ? 5.0f * u3 + 16.0f : k * u3) + 14.0f;
  }
  const Rect gr{{comp_x + 5.0f * u3 + 4.0f, y3 + 12.0f + e}, {comp_x + 5.0f * u3 + 12.0f, y3 + 22.0f + e + d3}};
  // A pad without an entry in the readings shows no reduction.
  draw_level_bar(dl, gr, st.pad_gr_db.size() > note ? st.pad_gr_db[note] : 0.0f, 12.0f, rgb(0xE06A4A));
  spaced_label(dl, {gr.centre().x, gr.max.y + 8.0f}, kCentre, "GR", druvon_color::grey);
  // A ratio of 1 leaves the level as it is. The small margin lets a value stored a hair above 1
  // count as 1.
  if (values[kRatioRow] <= 1.001)
    spaced_label(dl, {comp_x + 2.5f * u3, y1 - 14.0f}, kCentre, "OFF AT RATIO 1", rgb(0x4A4F57));
  static constexpr std::string_view kCharacters[] = {"Soft", "Tape", "Tube", "Hard"};
  const float cl = sat_x + u3 + 4.0f;
  // The stored value is rounded and limited to the four names before it serves as an index. The
  // box's right edge can't fall left of its start, however narrow the section.
  if (const auto picked = dropdown({{cl, kc - 10.0f}, {std::max(x1 - 10.0f, cl), kc + 10.0f}},
                                   widget_id("dru_sat", "druvon", note_key), kCharacters,
                                   static_cast<std::size_t>(std::clamp(round_to<int>(values[kSatRow]), 0, 3))))
    send_pad_set(ctx, track, note, pad_set_value(kSatRow, static_cast<double>(*picked)));
  // Its caption, unless a narrow row puts it over the section's title.
  const Rect caption = anchored_rect({cl + 2.0f, kc - 17.0f}, kLeftCentre,
                                     {spaced_label_width("CHARACTER"), kSpacedLabelSize});
  if (!overlap(caption, sat_title)) spaced_label(dl, caption.min, kLeftTop, "CHARACTER", druvon_color::grey);

  // Raw: the processing row veiled; its controls still work underneath.
  if (st.view_state.raw) {
    // A draw list paints in call order, so the veil has to follow everything in row 3 that it is
    // to cover.
    const Rect veil{{x0 + 6.0f, y3 - 2.0f}, {x1 - 6.0f, y1 - 4.0f}};
    dl->AddRectFilled(veil.min, veil.max, im(Rgba{0x0B, 0x0D, 0x0F, 0xB7}), 3.0f);
    const std::string_view badge_text = "RAW  \xC2\xB7  pad processing bypassed: the sample as recorded";
    const float bw = text_width(FontFamily::proportional, 11.5f, badge_text) + 24.0f;
    const Rect badge = anchored_rect(veil.centre(), kCentre, {bw, 26.0f});
    dl->AddRectFilled(badge.min, badge.max, im(rgb(0x17191D)), 3.0f);
    dl->AddRect(badge.min, badge.max, im(druvon_color::outline), 3.0f, 0, 1.0f);
    family_text(dl, FontFamily::proportional, badge.centre(), kCentre, badge_text, 11.5f, druvon_color::text);
  }
  // Popped in the reverse order of the pushes, under the same test for a separate list.
  if (own_list) dl->PopClipRect();
  ImGui::PopClipRect();
}

}  // namespace hm
