/*
 * Draws the editor that cuts a recording into playable slices, and turns clicks, picked files and
 * dropped files into parameter writes and commands. snib_panel_frame fetches the memory kept
 * between frames and hands it to draw_snib_panel, which parses the device state into a SnibView,
 * takes job replies, then measures the layout from the bottom edge up. Cutting runs in the
 * background: a new cut or a re-cut sets memory.loading, and take_replies clears it in a later
 * frame. Replies and flashes are handled before the exit for tiny panels, so they go on even when
 * nothing is drawn.
 */
#include "panels/snib/snib_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/dsp/tap/tap.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "panels/icons/icons.h"
#include "panels/kit/pitch_history.h"
#include "panels/snib/snib_colors.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

namespace col = snib_color;

// Compared with the ends of dropped file names, so these carry the dot; the file dialog's list
// below has none. A format added to one belongs in the other too.
constexpr std::string_view kAudioEndings[] = {".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg", ".m4a"};
constexpr std::string_view kPickExtensions[] = {"wav", "aif", "aiff", "flac", "mp3", "ogg", "m4a"};

// `name` is the parameter's id and `caption` the text drawn. `filtered` wins over `accent` in
// knob_row when the filter is off.
struct KnobRow {
  std::string_view name;
  std::string_view caption;
  UnitKind unit;
  bool filtered;  // greyed while the filter is off
  bool accent;
};
// knob_row divides its width by a fixed 10, so adding or removing a knob means changing that
// number as well.
constexpr KnobRow kKnobs[] = {
    {"cutoff", "FILTER", UnitKind::Hz, true, false},        {"resonance", "RESO", UnitKind::Percent, true, false},
    {"wobble", "WOBBLE", UnitKind::Percent, true, false},   {"drive", "DRIVE", UnitKind::Percent, false, false},
    {"crush", "CRUSH", UnitKind::Percent, false, false},    {"squash", "SQUASH", UnitKind::Percent, false, true},
    {"comp", "COMP", UnitKind::Percent, false, true},       {"delay", "DELAY", UnitKind::Percent, false, false},
    {"reverb", "REVERB", UnitKind::Percent, false, false},  {"glide_ms", "GLIDE", UnitKind::Ms, false, false},
};

struct FieldRow {
  std::string_view name;
  std::string_view caption;
  UnitKind unit;
};
// bottom_row sets these out as one line of ten or two lines of five, in this order; a different
// count needs new line lengths there.
constexpr FieldRow kFields[] = {
    {"transpose", "TRANSPOSE", UnitKind::Semitones}, {"attack_ms", "ATTACK", UnitKind::Ms},
    {"release_ms", "RELEASE", UnitKind::Ms},         {"velocity", "VELOCITY", UnitKind::Percent},
    {"delay_sync", "DELAY BEATS", UnitKind::Plain},  {"delay_feedback", "REPEATS", UnitKind::Percent},
    {"reverb_size", "SIZE", UnitKind::Percent},      {"width", "WIDTH", UnitKind::Percent},
    {"split", "KEYS FROM", UnitKind::Note},          {"level_db", "LEVEL", UnitKind::Db},
};

struct CutChoice {
  std::string_view how;
  double grid;
};
// Indexed by the pick in the cut menu, so the order must match kCutNarrow and kCutWide. The grid
// is in beats: 0.5 is an eighth and 0.25 a sixteenth.
constexpr CutChoice kCutChoices[] = {{"notes", 0.5}, {"transients", 0.5}, {"grid", 0.5}, {"grid", 0.25}};

void show_status(PanelCtx& ctx, std::string text, bool error) {
  ctx.editor.status = StatusLine{std::move(text), error, ctx.now};
}

// Turns a parameter value into a list index, rounding first and then clamping: with a last index
// of 5, 4.6 gives 5, 9 gives 5 and -1 gives 0.
std::size_t rounded_index(double v, std::size_t last) {
  return static_cast<std::size_t>(std::clamp<long>(round_to<long>(v), 0, static_cast<long>(last)));
}

// The tempo a grid cut is sent with; none when the host reports no usable tempo.
void add_tempo(Json& args, double host_tempo) {
  // The finite test also turns away infinity, which would pass the comparison with zero.
  if (std::isfinite(host_tempo) && host_tempo > 0.0) args["bpm"] = host_tempo;
}

// Takes the picked file first, which only starts a cut, then the reply of a finished one. With no
// reply yet it returns before touching `loading`, so the open button stays disabled while the job
// runs.
void take_replies(PanelCtx& ctx, SnibPanelMemory& memory, const SnibState& state, double host_tempo) {
  if (auto picked = ctx.take_job_result(kSnibPickJob); picked && picked->is_value() && picked->json().is_string())
    start_snib_cut(ctx, memory, picked->json().get<std::string>(), state.how, host_tempo);
  auto cut = ctx.take_job_result(kSnibCutJob);
  if (!cut || cut->is_not_handled()) return;
  // Cleared before the error is looked at, so a failed cut also frees the button for another try.
  memory.loading.reset();
  if (cut->is_error()) {
    show_status(ctx, cut->error_text(), true);
    return;
  }
  const Json& v = cut->json();
  if (!v.is_object()) return;
  auto cuts = v.find("cuts");
  auto from = v.find("from");
  if (cuts == v.end() || from == v.end() || !cuts->is_number_integer() || !from->is_string()) return;
  // The JSON library stores signed and unsigned integers apart. A negative count is refused here
  // because reading it as unsigned below would turn it into a huge number.
  if (!cuts->is_number_unsigned() && cuts->get<std::int64_t>() < 0) return;
  show_status(ctx, "Cut " + from->get<std::string>() + " into " + std::to_string(cuts->get<std::uint64_t>()) + " pieces",
              false);
}

void header(PanelCtx& ctx, ImDrawList* dl, const SnibView& view, SnibPanelMemory& memory, float L, float T, float R, float bw, Rgba accent) {
  draw_snib_glyph(dl, {L + 12, T + 10}, accent);
  const Rect title = paint_text_aligned(dl, {L + 30, T + 10}, kLeftCentre, "SNIB", col::title);
  // The subtitle gets what is left between the title and the button, and is skipped when that is 4
  // points or less.
  const Rect sub{{title.max.x + 14, T + 2}, {R - bw - 10, T + 18}};
  if (sub.width() > 4) elided_text(dl, sub, snib_subtitle(view, ctx.param_value("split")), 11.5f, col::subtitle);

  const std::string label = memory.loading ? "Cutting\xE2\x80\xA6"
                            : view.n == 0  ? "Open audio file\xE2\x80\xA6"
                                           : "Snib another file\xE2\x80\xA6";
  const Rect open{{R - bw, T - 1}, {R, T + 21}};
  const Response r =
      icon_button(open, "snib_open:" + std::string(view.id_track), label, kNoIcon, ButtonStyle::Secondary, !memory.loading);
  if (r.clicked && !memory.loading)
    ctx.request_file_pick(kSnibPickJob, "A vocal (or any audio) to cut into a Snib", "Audio", kPickExtensions);
}

void take_dropped_files(PanelCtx& ctx, SnibPanelMemory& memory, const Rect& rect, const SnibState& state,
                        double host_tempo) {
  if (!ctx.editor.dropped_files) return;
  const ImVec2 p = ImGui::GetIO().MousePos;
  const bool inside = p.x >= rect.min.x && p.x <= rect.max.x && p.y >= rect.min.y && p.y <= rect.max.y;
  // Files dropped outside the panel stay in the editor for another taker. When the mouse position
  // is not valid, the place can't be judged and the panel takes them.
  if (ImGui::IsMousePosValid(&p) && !inside) return;
  // Moved out and then reset, so one drop is handled in one frame only. Of several files just the
  // first audio file is cut.
  const std::vector<std::string> files = std::move(*ctx.editor.dropped_files);
  ctx.editor.dropped_files.reset();
  if (auto file = first_audio_file(files))
    start_snib_cut(ctx, memory, *file, state.how, host_tempo);
  else
    show_status(ctx, "Snib cuts audio files (wav, aiff, flac, mp3, ogg)", true);
}

void control_row(PanelCtx& ctx, ImDrawList* dl, const SnibView& view, SnibPanelMemory& memory,
                 std::string_view track, float L, float W, float K, bool wide, Rgba accent, double host_tempo) {
  // The 40 is five gaps of 8 between six controls, whose shares 21, 25, 15, 17, 11 and 11 add up
  // to 100. At W = 740 a share is 7 points and the first control 147 wide.
  const float u = (W - 40) / 100;
  const float y0 = K - 34, y1 = K - 10;
  float x = L;
  // Each call moves x on, so the order of the calls is the order on screen and each control may
  // call it just once per frame.
  auto next = [&](float width) {
    const Rect r{{x, y0}, {x + std::max(width, 1.0f), y1}};
    x += width + 8;
    return r;
  };
  static constexpr std::string_view kKeymap[] = {"Split", "Pads", "Keys"};
  param_segments(ctx, next(21 * u), "keymap", kKeymap, accent);
  static constexpr std::string_view kPlayNarrow[] = {"Gate", "1-shot", "Loop"};
  static constexpr std::string_view kPlayWide[] = {"Gate", "One-shot", "Loop"};
  param_segments(ctx, next(25 * u), "play", wide ? std::span(kPlayWide) : std::span(kPlayNarrow), accent);

  static constexpr std::string_view kStutterNarrow[] = {"No stutter", "1/8", "1/16", "1/32", "1/8T", "1/16T"};
  static constexpr std::string_view kStutterWide[] = {"Stutter off",  "Stutter 1/8",  "Stutter 1/16",
                                                      "Stutter 1/32", "Stutter 1/8T", "Stutter 1/16T"};
  const std::span<const std::string_view> stutter = wide ? std::span(kStutterWide) : std::span(kStutterNarrow);
  // The position in the list is the parameter's value, so the narrow and wide lists must keep the
  // same order and length.
  const std::size_t stut = rounded_index(ctx.param_value("stutter"), 5);
  if (auto pick = dropdown(next(15 * u), widget_id("snib_stut", track, ""), stutter, stut))
    ctx.set_param_value("stutter", static_cast<double>(*pick));

  static constexpr std::string_view kCutNarrow[] = {"Notes", "Hits", "1/8 grid", "1/16 grid"};
  static constexpr std::string_view kCutWide[] = {"Cut by notes", "Cut by transients", "Cut on 1/8 grid",
                                                  "Cut on 1/16 grid"};
  const std::size_t shown = view.state.how == "grid" ? 2 : view.state.how == "transients" ? 1 : 0;
  // A pick is dropped when there is nothing cut yet or a cut is already running.
  if (auto pick = dropdown(next(17 * u), widget_id("snib_how", track, ""),
                           wide ? std::span(kCutWide) : std::span(kCutNarrow), shown);
      pick && view.n > 0 && !memory.loading) {
    // A marker, not a file name: having any value is what disables the open button and further
    // re-cuts.
    memory.loading = "re-cut";
    // Sends no source, unlike start_snib_cut. The number of slices asked for is the present one
    // but at least 16: 9 cuts ask for 16, 40 ask for 40.
    Json args{{"how", kCutChoices[*pick].how}, {"grid", kCutChoices[*pick].grid},
              {"slices", std::max<std::size_t>(view.n, 16)}};
    add_tempo(args, host_tempo);
    ctx.run_command_async(kSnibCutJob, "snib", args);
  }
  param_toggle(ctx, next(11 * u - 4), "mono", "MONO", accent);
  param_toggle(ctx, next(11 * u - 4), "pitch_lock", wide ? "IN TUNE" : "TUNE", accent);
  (void)dl;
}

void knob_row(PanelCtx& ctx, float L, float W, float K, float k, bool dimmed) {
  // Knobs share the width but never stand further apart than k + 60, so on a wide panel the row
  // ends before the right edge: with k = 40 and W = 1200 they are 100 apart.
  const float s = std::min(W / 10, k + 60);
  // 0 is "Off", the first entry of the filter choices in bottom_row.
  const bool filter_off = round_to<long>(ctx.param_value("filter")) == 0;
  for (std::size_t i = 0; i < std::size(kKnobs); ++i) {
    const KnobRow& row = kKnobs[i];
    Rgba c = row.accent ? col::accent : col::knob;
    if (dimmed || (row.filtered && filter_off)) c = col::dim;
    const UnitKind unit = row.unit;
    param_knob(ctx, L + (static_cast<float>(i) + 0.5f) * s, K + 10 + k / 2, k, row.name, row.caption, c,
               [unit](double v) { return format_value(unit, v); });
  }
}

// Number fields narrower than this cannot show their values; the row then takes two lines.
constexpr float kNarrowestField = 64.0f;
// Used in two places that must agree: bottom_row lifts its first line by this much, and
// draw_snib_panel moves everything above up by the same.
constexpr float kSecondFieldLine = 38.0f;

// The fields start 348 in from the left, after the filter and wobble controls. On a wide panel
// with margins of 16 all ten fit one line from a width of 1020: 1020 - 32 - 348 is 640, or 64
// each.
bool fields_in_two_lines(float L, float R) { return (R - (L + 348)) / 10 < kNarrowestField; }

// Drawn on wide panels only. The filter and wobble controls stay on the lowest line, and only the
// fields gain a line above it.
void bottom_row(PanelCtx& ctx, ImDrawList* dl, std::string_view track, float L, float R, float B, Rgba accent) {
  const bool two_lines = fields_in_two_lines(L, R);
  const float y0 = B - 34 - (two_lines ? kSecondFieldLine : 0);
  const float yb = B - 34;
  paint_text_aligned(dl, {L + 1, yb + 5}, kLeftCentre, "FILTER", col::dim);
  static constexpr std::string_view kFilter[] = {"Off", "Low", "High", "Band"};
  param_segments(ctx, {{L, yb + 12}, {L + 230, B}}, "filter", kFilter, accent);
  paint_text_aligned(dl, {L + 245, yb + 5}, kLeftCentre, "WOBBLE", col::dim);
  static constexpr std::string_view kRates[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/4t"};
  const std::size_t rate = rounded_index(ctx.param_value("wobble_rate"), 5);
  if (auto pick = dropdown({{L + 244, yb + 12}, {L + 334, B}}, widget_id("snib_wr", track, ""), kRates, rate))
    ctx.set_param_value("wobble_rate", static_cast<double>(*pick));
  const float x0 = L + 348;
  const std::size_t per_line = two_lines ? 5 : 10;
  const float c = (R - x0) / static_cast<float>(per_line);
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    // With five per line, field 7 lands in the third column of the second line.
    ImVec2 cursor{x0 + static_cast<float>(i % per_line) * c,
                  y0 + static_cast<float>(i / per_line) * kSecondFieldLine};
    param_field(ctx, cursor, kFields[i].name, kFields[i].caption, kFields[i].unit, std::max(c - 6, 10.0f));
  }
}

}  // namespace

std::string snib_note_name(double pitch) { return note_octave_label(round_to<long>(pitch)); }

std::string snib_subtitle(const SnibView& v, double split) {
  if (v.n == 0) return "Open or drop a recording to cut it into a playable instrument";
  const std::string n = std::to_string(v.n);
  const std::string sel = std::to_string(v.sel + 1);
  std::string sung;
  // The selection may lie past the parsed slices, and a slice may have no pitch; in both cases the
  // text leaves out the sung note.
  if (v.sel < v.state.slices.size() && v.state.slices[v.sel].pitch)
    sung = " (sung " + snib_note_name(*v.state.slices[v.sel].pitch) + ")";
  switch (v.mode) {
    // Pads start at note 36, so the last of n cuts is at n + 35: 16 cuts end at note 51.
    case 0:
      return n + " cuts of " + v.state.from + ". Pads C2\xE2\x80\x93" + snib_note_name(static_cast<double>(v.n) + 35) +
             " pick a cut, keys from " + snib_note_name(split) + " play cut " + sel + sung;
    case 1: return n + " cuts of " + v.state.from + ", one per key from C2";
    default: return "Cut " + sel + " of " + v.state.from + sung + " across the whole keyboard";
  }
}

std::optional<std::string> first_audio_file(std::span<const std::string> paths) {
  for (const std::string& p : paths) {
    // Only this copy is lowered, for the comparison; the answer keeps the path's own spelling,
    // which matters where file names are case-sensitive.
    std::string lower = p;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII names can be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view ending : kAudioEndings)
      if (lower.ends_with(ending)) return p;
  }
  return std::nullopt;
}

void draw_snib_glyph(ImDrawList* dl, ImVec2 c, Rgba color) {
  ImVec2 pts[25];
  for (int j = 0; j < 25; ++j) {
    const float t = static_cast<float>(j) / 24.0f;
    // Splits the wave into four steps, 0 to 3. The last point has t = 1 and would otherwise start
    // a fifth.
    const float s = std::min(std::floor(4 * t), 3.0f);
    pts[j] = {c.x - 11 + 22 * t + 1.2f * s,
              c.y + 5 * std::sin(-2 * std::numbers::pi_v<float> * 1.2f * t) - 0.8f * (s - 1.5f)};
  }
  if (color.a != 0) {
    // Draws the points in runs of 7, 7, 7 and 4. Neighbouring runs share no point, which leaves
    // the gaps that make the wave look cut.
    for (int first = 0; first < 25; first += 7)
      dl->AddPolyline(pts + first, std::min(7, 25 - first), im(color), ImDrawFlags_None, 1.6f);
  }
  Rgba mark = color;
  const float alpha = 114.0f / 255.0f;
  // All four channels shrink together because the colour is premultiplied: an opaque 255 becomes
  // 114 in the alpha too.
  mark = {static_cast<std::uint8_t>(std::lround(color.r * alpha)), static_cast<std::uint8_t>(std::lround(color.g * alpha)),
          static_cast<std::uint8_t>(std::lround(color.b * alpha)), static_cast<std::uint8_t>(std::lround(color.a * alpha))};
  for (int j = 1; j <= 3; ++j) {
    const float x = c.x - 11.6f + 6.7f * static_cast<float>(j);
    dl->AddLine({x, c.y - 8}, {x, c.y + 8}, im(mark), 1.0f);
  }
}

// Shared by the file picker and the drop. It returns at once; the result reaches take_replies in a
// later frame.
void start_snib_cut(PanelCtx& ctx, SnibPanelMemory& memory, const std::string& path, std::string_view how,
                    double host_tempo) {
  std::string name = std::filesystem::path(path).filename().string();
  // The name is only for display, so bytes that form no character become the replacement mark. The
  // command below gets the path unchanged.
  name = map_characters(name, [](long code, std::string_view bytes) {
    return code < 0 ? std::string("\xEF\xBF\xBD") : std::string(bytes);
  });
  memory.loading = name;
  // An empty method, as a device without a stored one gives, means cutting by notes.
  Json args{{"source", path}, {"how", how.empty() ? std::string_view("notes") : how}};
  add_tempo(args, host_tempo);
  ctx.run_command_async(kSnibCutJob, "snib", args);
}

void audition_snib_slice(PanelCtx& ctx, std::string_view track, const CommandContext& command, std::size_t slice,
                         std::size_t mode) {
  // With one key per cut (mode 1) the selection stays as it is. The other modes move it to the
  // clicked cut, and in mode 2 this comes before the audition, which names a note and no slice.
  if (mode != 1) ctx.set_param_value("slice", static_cast<double>(slice));
  if (mode == 2) {
    const SnibState state = parse_snib_state(command.state);
    long key = round_to<long>(ctx.param_value("root"));
    // Plays the cut at the pitch it was sung, so it sounds untransposed: a pitch of 57.3 plays
    // note 57. Without a pitch the root parameter decides.
    if (slice < state.slices.size() && state.slices[slice].pitch) key = round_to<long>(*state.slices[slice].pitch);
    ctx.run_command_sync("snib_audition", Json{{"target", track}, {"note", std::clamp<long>(key, 0, 127)}});
    return;
  }
  ctx.run_command_sync("snib_audition", Json{{"target", track}, {"slice", slice}});
}

void draw_snib_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                     const CommandContext& command, SnibPanelMemory& memory, double host_tempo) {
  dl->AddRectFilled(rect.min, rect.max, im(col::background));
  SnibView view;
  view.state = parse_snib_state(command.state);
  view.track = track;
  view.id_track = command.track;
  view.n = view.state.slices.size();
  view.keymap = round_to<long>(ctx.param_value("keymap"));
  view.mode = static_cast<std::size_t>(std::clamp<long>(view.keymap, 0, 2));
  const TapSet* taps = ctx.meters.get();
  // The device's own readout wins, since playing a pad can move the selection. Without readouts
  // the parameter is used, and fmax turns a negative or NaN value into 0.
  const double selected =
      taps ? static_cast<double>(taps->value(1)) : std::fmax(std::floor(ctx.param_value("slice")), 0.0);
  // The test for no cuts comes first because n - 1 would wrap around at zero.
  view.sel = view.n == 0 ? 0 : std::min(saturating_cast<std::size_t>(selected), view.n - 1);

  take_replies(ctx, memory, view.state, host_tempo);
  // Flashes, peaks and the loading mark belong to one track, so another track starts without them.
  if (memory.track != command.track) {
    memory.track = command.track;
    memory.flash.clear();
    memory.peaks.reset();
    memory.loading.reset();
  }
  // Follows the number of cuts: flashes already fading keep their level and added ones start dark.
  memory.flash.resize(view.n, 0.0f);
  const double dt = ImGui::GetIO().DeltaTime;
  for (std::size_t i = 0; i < view.n; ++i) {
    std::optional<float> hit;
    // Reads the hit and sets it back to zero in one atomic step, so a hit lights its pad once and
    // one arriving from the audio side in between is not lost.
    if (taps && i < kSnibFlashSlots) hit = ctx.meters->values[8 + i].exchange(0.0f, std::memory_order_acq_rel);
    memory.flash[i] = snib_next_flash(memory.flash[i], dt, hit);
  }
  update_snib_peaks(ctx, memory, view.state);
  if (!(rect.width() > 40 && rect.height() > 40)) return;

  const bool dimmed = command.flags[0];
  const Rgba accent = dimmed ? col::dim : col::accent;
  const bool wide = rect.width() >= 780;
  const float m = wide ? 16 : 10;
  const float L = rect.min.x + m, T = rect.min.y + m, R = rect.max.x - m, B = rect.max.y - m;
  const float W = R - L;
  const float k = wide ? 40 : 30;
  const float bw = wide ? 220 : 150;
  // The top of the knob row, measured up from the bottom edge; the extra room for fields counts
  // only on wide panels. For 1100 by 600 at the origin K is 584 - 48 - 40 - 44 = 452.
  const float K = B - (wide ? 48 + (fields_in_two_lines(L, R) ? kSecondFieldLine : 0) : 0) - k - 44;
  // Pads take 42 percent of the space between header and controls, within limits. In the same
  // example 0.42 of 364 is about 153, capped to 120, so they run from 288 to 408.
  const float h = std::clamp(0.42f * (K - 44 - (T + 28)), 44.0f, 120.0f);
  const float pads_bottom = K - 44, pads_top = pads_bottom - h;

  ImGui::PushClipRect(rect.min, rect.max, true);
  header(ctx, dl, view, memory, L, T, R, bw, accent);
  take_dropped_files(ctx, memory, rect, view.state, host_tempo);
  const double playhead = taps ? static_cast<double>(taps->value(5)) : 0.0;
  // Keeps the card at least 20 high when the pads leave too little room.
  const Rect card{{L, T + 28}, {R, std::max(pads_top - 10, T + 48)}};
  draw_snib_wave_card(ctx, dl, card, view, command, memory, playhead);
  if (view.n > 0) draw_snib_pads(ctx, dl, {{L, pads_top}, {R, pads_bottom}}, view, command, memory);
  control_row(ctx, dl, view, memory, command.track, L, W, K, wide, accent, host_tempo);
  dl->AddLine({L, K - 0.5f}, {R, K - 0.5f}, im(col::separator), 1.0f);
  knob_row(ctx, L, W, K, k, dimmed);
  if (wide) bottom_row(ctx, dl, command.track, L, R, B, accent);
  ImGui::PopClipRect();
}

void snib_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, double host_tempo) {
  const ImGuiID id = widget_id("snib_memory", "plugin", "panel");
  std::shared_ptr<SnibPanelMemory> held;
  // Copies the shared pointer, so the memory outlives this frame's drawing even if the store moves
  // or drops its entry meanwhile.
  if (auto* kept = widget_memory<std::shared_ptr<SnibPanelMemory>>(id)) held = *kept;
  if (!held) {
    held = std::make_shared<SnibPanelMemory>();
    widget_memory_put(id, held);
  }
  // The fixed name "plugin" is the target of auditions, while the real track id travels in the
  // command context and is what the memory is checked against.
  draw_snib_panel(ctx, dl, rect, "plugin", ctx.command_context(), *held, host_tempo);
}

}  // namespace hm
