/*
 * Runs one frame of the rig editor: replies of background jobs are taken first, then the wide or
 * the compact layout draws from the same VoltarnPanelState. Controls start commands or a file pick
 * under a job name, and take_replies collects the answer under that name in a later frame. A
 * picked file becomes a load command there, and the load's own reply ends in the footer. Both
 * layouts read state.rig_view, so it has to be up to date before they run.
 */
#include "panels/voltarn/voltarn_panel.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "engine/util/number_text.h"
#include "panels/theme/fonts.h"
#include "panels/voltarn/response_picture.h"
#include "panels/voltarn/rig_view.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

// The name is the parameter tone_knob looks up, the caption only what is drawn below it. The three
// wide groups hold 3 + 4 + 2 = 9 knobs, and wide_layout's spacing has that 9 written out, so both
// change together.
constexpr std::array<KnobEntry, 3> kWideInput{{{"input_db", "INPUT TRIM"}, {"gain", "GAIN"}, {"tight", "TIGHTNESS"}}};
constexpr std::array<KnobEntry, 4> kWideTone{
    {{"bass", "BASS"}, {"mid", "MID"}, {"treble", "TREBLE"}, {"presence", "PRESENCE"}}};
constexpr std::array<KnobEntry, 2> kWideOutput{{{"cab_blend", "CABINET"}, {"level_db", "OUTPUT"}}};
constexpr std::array<KnobEntry, 9> kCompactNine{{{"input_db", "INPUT"},
                                                 {"gain", "GAIN"},
                                                 {"tight", "TIGHT"},
                                                 {"bass", "BASS"},
                                                 {"mid", "MID"},
                                                 {"treble", "TREBLE"},
                                                 {"presence", "PRES"},
                                                 {"cab_blend", "CAB"},
                                                 {"level_db", "OUTPUT"}}};
constexpr std::array<KnobEntry, 6> kCompactSix{{{"gain", "GAIN"},
                                                {"bass", "BASS"},
                                                {"mid", "MID"},
                                                {"treble", "TREBLE"},
                                                {"presence", "PRES"},
                                                {"level_db", "OUTPUT"}}};

// Replaces the first "{}" only; a pattern without one comes back unchanged.
std::string fill(std::string_view pattern, std::string_view value) {
  std::string out(pattern);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// The footer's message; an error shows in the error colour.
void show_status(PanelCtx& ctx, std::string text, bool is_error) {
  ctx.editor.status = StatusLine{std::move(text), is_error, ctx.now};
}

// An answer that is not an object, lacks the key or holds another type there gives an empty
// string, so the status line just ends after its fixed words.
std::string text_field_of(const Json& answer, std::string_view key) {
  if (!answer.is_object()) return {};
  const auto it = answer.find(key);
  return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void hrule(ImDrawList* dl, float xa, float xb, float y) {
  const float yc = pixel_centre(y);
  dl->AddLine({xa, yc}, {xb, yc}, im(vtn_color::rule), 1.0f);
}

void vrule(ImDrawList* dl, float x, float ya, float yb) {
  const float xc = pixel_centre(x);
  dl->AddLine({xc, ya}, {xc, yb}, im(vtn_color::rule), 1.0f);
}

// Steps 1 to 7 of a frame: the device, the rig view and the replies of earlier jobs.
void take_replies(PanelCtx& ctx, std::string_view track, const CommandContext& command, VoltarnPanelState& state,
                  std::uint64_t token) {
  if (command.device != state.device_id_seen) {
    state.device_id_seen = command.device;
    state.save_name.clear();
  }
  update_rig_view(state.rig_view, command, token);

  // An error reply stores an empty list, not an unset one; unset would make the check below ask
  // again, frame after frame. A not-handled reply leaves list_requested set, so it starts no new
  // request either.
  if (auto rigs = ctx.take_job_result(kVtnRigsJob); rigs && !rigs->is_not_handled()) {
    state.list_requested = false;
    state.rig_rows = rigs->is_value() ? rig_rows_from_answer(rigs->json()) : std::vector<RigRow>{};
  }
  if (!state.rig_rows && !state.list_requested) {
    state.list_requested = true;
    ctx.run_command_async(kVtnRigsJob, "voltarn_rigs", Json::object());
  }
  if (auto saved = ctx.take_job_result(kVtnSaveJob)) {
    if (saved->is_error()) {
      show_status(ctx, saved->error_text(), true);
    } else if (saved->is_value()) {
      // Unsetting the rows lets the check above fetch the list again, from the next frame on. A
      // failed save skips this and keeps the typed name.
      state.rig_rows.reset();
      state.save_name.clear();
      show_status(ctx, "Saved rig " + text_field_of(saved->json(), "saved"), false);
    }
  }
  // The pick yields just the file, so the instrument is the one pick_nam_file stored when the
  // dialog was asked for, even if the rig has changed since. A reply without a value starts no
  // load.
  if (auto picked = ctx.take_job_result(kVtnPickNam); picked && picked->is_value()) {
    ctx.run_command_async(kVtnLoadNamJob, "voltarn_load",
                          Json{{"track", track}, {"file", picked->json()}, {"instrument", state.nam_instrument}});
  }
  if (auto switched = ctx.take_job_result(kVtnCabJob)) {
    // Cleared on any reply, errors included; otherwise a failed switch would stay marked as under
    // way.
    state.cab_switching.reset();
    if (switched->is_error()) show_status(ctx, switched->error_text(), true);
  }
  if (auto loaded = ctx.take_job_result(kVtnLoadNamJob)) {
    if (loaded->is_error())
      show_status(ctx, loaded->error_text(), true);
    else if (loaded->is_value())
      show_status(ctx, "Loaded NAM capture " + text_field_of(loaded->json(), "rig"), false);
  }
}

void wide_layout(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track, VoltarnPanelState& state) {
  const float x0 = rect.min.x, x1 = rect.max.x, y1 = rect.max.y;
  const float L = x0 + 26, R = x1 - 26, T = rect.min.y + 16, B = y1 - 16;
  const float CW = R - L, Q = T + 30 + 22;
  const std::string_view word = rig_word(state.rig_view);

  ab_block(ctx, dl, {{L, T}, {R, T + 30}}, track, state, false);
  hrule(dl, x0, x1, T + 41);

  // The right column takes 26% of the content, held between 330 and 400. In a 1000 wide panel at x
  // 0, CW is 948, so 246 is raised to 330, S becomes 592 and X 644, with the vertical rule at 618,
  // the middle of the gap.
  const float RW = std::clamp(0.26f * CW, 330.0f, 400.0f);
  const float S = R - RW - 52, X = S + 52;
  vrule(dl, S + 26, T + 41, y1);
  // b0 is fixed from the top and b1 from the bottom, so the capture block between them takes up
  // changes in height. In a panel 460 high at y 0, the least this layout gets, the block runs from
  // 238 to 308.
  const float b0 = Q + 130, b1 = B - 96;
  hrule(dl, L, S, b0 + 20);
  hrule(dl, L, S, b1 - 20);

  caption_label(dl, {L, Q + 6}, kLeftCentre, "SOURCE", vtn_color::dim);
  const float wrap = std::min(S - L, 560.0f);
  float y = Q + 26;
  y += wrapped_text(dl, {L, y}, wrap, fill("Capture the {} tone of a record", word), 15.0f, vtn_color::text) + 10;
  y += wrapped_text(dl, {L, y}, wrap,
                    fill("In Quorvane, drop a song on a track, drag over a few seconds where the {} is exposed, and "
                         "Voltarn learns its amp and cabinet. Save the rig there and it shows up here, in Your rigs.",
                         word),
                    10.5f, vtn_color::secondary);
  link_label({L, y + 20}, kLeftCentre, "Open Quorvane, the free DAW", kMakerPageAddress, vtn_color::accent,
             vtn_color::text, "vtn_open");

  draw_capture_column(ctx, dl, {{L, b0 + 40}, {S, b1 - 40}}, track, state);

  caption_label(dl, {L, b1 + 6}, kLeftCentre, "TONE  \xC2\xB7  ON TOP OF THE CAPTURED TONE", vtn_color::dim);
  const Response reset = outline_button(dl, {{S - 56, b1 - 3}, {S, b1 + 16}}, "vtn_reset", "Reset", false, true);
  hover_text(reset, "Back to the tone as captured. One undo step.");
  if (reset.clicked) ctx.run_command_sync("voltarn_set", Json{{"track", track}, {"reset", true}});

  const float ky = b1 + 43;
  // Nine cells and two gaps of 30 fill L to S until a cell would pass 132; with L 26 and S 592 a
  // cell is 506 / 9, about 56. Once S - L passes 1248 the cap holds and the row stays centred.
  const float step = std::min((S - L - 60) / 9, 132.0f);
  float x = (L + S) / 2 - (9 * step + 60) / 2;
  const std::array<std::span<const KnobEntry>, 3> groups{kWideInput, kWideTone, kWideOutput};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) {
      vrule(dl, x + 15, ky - 12, ky + 12);
      x += 30;
    }
    for (const KnobEntry& k : groups[g]) {
      tone_knob(ctx, dl, x + step / 2, ky, 34, k.name, k.caption, track);
      x += step;
    }
  }

  const float Wb = Q + std::min(130.0f, 0.6f * (B - Q));
  caption_label(dl, {X, Q + 6}, kLeftCentre, "LOAD A CAPTURE", vtn_color::dim);
  const float about = wrapped_text(dl, {X, Q + 26}, R - X,
                                   "Any .nam amp, pedal or full-rig capture (Neural Amp Modeler) plays here, with the "
                                   "tone knobs and cabinet around it.",
                                   10.5f, vtn_color::secondary);
  const float by = Q + 26 + about + 14;
  const Response plug =
      outline_button(dl, {{X, by}, {X + 170, by + 28}}, "vtn_nam_plug", "Load .nam file\xE2\x80\xA6", true, true);
  if (plug.clicked) pick_nam_file(ctx, state, word);

  hrule(dl, X, R, Wb + 20);
  caption_label(dl, {X, Wb + 46}, kLeftCentre, "RIGS", vtn_color::dim);
  rig_browser(ctx, dl, {{X, Wb + 62}, {R, B}}, track, state);
}

void compact_layout(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track, VoltarnPanelState& state) {
  const float x0 = rect.min.x, x1 = rect.max.x;
  const float L = x0 + 14, R = x1 - 14, T = rect.min.y + 8, B = rect.max.y - 8;
  const float CW = R - L, Q = T + 30 + 10;
  const RigView& view = state.rig_view;

  ab_block(ctx, dl, {{L, T}, {R, T + 30}}, track, state, true);
  hrule(dl, x0, x1, T + 35);

  const float Rs = L + std::clamp(0.34f * CW, 150.0f, 230.0f);
  // The 80 under D holds the knob row: centres at D + 30, captions at D + 30 + 14 + 23 = D + 67.
  // In a very short panel D stays 60 below Q, and the row runs past the bottom into the caller's
  // clip.
  const float D = std::max(B - 80, Q + 60);
  const float TW = Rs - L - 8;
  // Keeps long wrapped text out of the picture and the knob row. It has to be popped before the
  // picture is drawn, which lies outside this rectangle.
  ImGui::PushClipRect({L, Q}, {Rs, D}, true);
  caption_label(dl, {L, Q + 5}, kLeftCentre, view.report ? "MATCH" : "STARTING RIG", vtn_color::dim);
  // A report wins over a capture summary, and with neither the voicing is shown. The second branch
  // may dereference capture_summary because the first has taken the case where both are unset.
  if (!view.report && !view.capture_summary) {
    const float h = wrapped_text(dl, {L, Q + 22}, TW, view.voicing_label + " voicing, generic cabinet.", 11.5f,
                                 vtn_color::text);
    wrapped_text(dl, {L, Q + 28 + h}, TW, "Expand to capture a tone from a song.", 10.5f, vtn_color::dim);
  } else if (!view.report) {
    const float h = wrapped_text(dl, {L, Q + 22}, TW, "NAM capture", 11.5f, vtn_color::text);
    wrapped_text(dl, {L, Q + 28 + h}, TW, *view.capture_summary, 10.5f, vtn_color::dim);
  } else {
    // An unscored report still shows its title and confidence; just the number is replaced.
    if (view.report->scored) {
      const Rect score = weighted_text(dl, {L - 1, Q + 30}, kLeftCentre, format_fixed(view.report->score, 0), 28.0f,
                                       400.0f, vtn_color::text);
      family_text(dl, FontFamily::proportional, {score.max.x + 6, Q + 36}, kLeftCentre, "of 100", 10.0f, vtn_color::dim);
    } else {
      weighted_text(dl, {L, Q + 30}, kLeftCentre, "Not scored", 17.0f, 400.0f, vtn_color::text);
    }
    const float h =
        wrapped_text(dl, {L, Q + 50}, TW, what_is_playing(view, rig_word(view)).title, 11.0f, vtn_color::secondary);
    wrapped_text(dl, {L, Q + 54 + h}, TW, "confidence " + std::string(confidence_word(view.report->confidence)), 10.0f,
                 vtn_color::dim);
  }
  ImGui::PopClipRect();

  const Rect picture{{Rs + 18, Q + 4}, {R, D}};
  // With the text column at its 150 minimum the picture is CW - 168 wide, so content of 228 or
  // less goes without one.
  if (picture.height() > 30 && picture.width() > 60) draw_response_picture(dl, picture, view, false);
  hrule(dl, L, R, D + 7);

  const std::span<const KnobEntry> knobs = compact_knobs(CW);
  const float step = CW / static_cast<float>(knobs.size());
  for (std::size_t i = 0; i < knobs.size(); ++i)
    tone_knob(ctx, dl, L + (static_cast<float>(i) + 0.5f) * step, D + 30, 28, knobs[i].name, knobs[i].caption, track);
}

}  // namespace

bool voltarn_compact(const Rect& panel) { return panel.height() < 460.0f || panel.width() < 800.0f; }

std::span<const KnobEntry> compact_knobs(float content_width) {
  if (content_width > 520.0f) return kCompactNine;
  return kCompactSix;
}

void draw_voltarn_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                        const CommandContext& command, VoltarnPanelState& state, std::uint64_t token) {
  // Comes before the size check, so replies are collected and the list is fetched even while the
  // panel has no area.
  take_replies(ctx, track, command, state, token);
  // The editor draws frames on its own timer, so background replies show without input; no
  // repaint needs asking for.
  dl->AddRectFilled(rect.min, rect.max, im(vtn_color::background));
  // Written as a negated test so that a size that is not a number returns too. Returning before
  // the clip is pushed keeps push and pop paired.
  if (!(rect.width() > 0 && rect.height() > 0)) return;
  ImGui::PushClipRect(rect.min, rect.max, true);
  if (voltarn_compact(rect))
    compact_layout(ctx, dl, rect, track, state);
  else
    wide_layout(ctx, dl, rect, track, state);
  ImGui::PopClipRect();
}

void voltarn_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect) {
  const ImGuiID id = widget_id("voltarn_state", kVoltarnScope, "panel");
  std::shared_ptr<VoltarnPanelState> held;
  // held is a copy of the shared pointer, so the state lives to the end of the frame even if the
  // stored entry goes away while drawing.
  if (auto* kept = widget_memory<std::shared_ptr<VoltarnPanelState>>(id)) held = *kept;
  if (!held) {
    held = std::make_shared<VoltarnPanelState>();
    widget_memory_put(id, held);
  }
  const std::uint64_t token = ctx.instance.state_generation();
  draw_voltarn_panel(ctx, dl, rect, "plugin", ctx.command_context(), *held, token);
}

}  // namespace hm
