// Pellum's editor: the frame order (replies, the device's instrument, the listing, the glows),
// the header with its picture, name and picker, the articulation row, the body and the knobs.
#include "panels/pellum/pellum_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/sampled/pellum_device.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "panels/icons/icons.h"
#include "panels/kit/fit_text.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Runs the whole panel once per frame. pellum_panel_frame fetches the state kept between frames
// and hands it to draw_sampled_panel, which first takes job replies and syncs the instrument, then
// updates the glows, and only then draws. The header comes first and, with an instrument loaded,
// is followed by the articulation row, the body and the knobs; without one a hint or the
// empty-library screen takes their place. User choices go out as commands or parameter changes,
// and the saved articulation is read back from the device state in the command context.
constexpr int kHeroWidth = 1600;

// The background at f percent: premultiplied, fractions dropped.
Rgba veil(Rgba c, int percent) {
  // The percentage must lie within 0 to 100, or the narrowing casts wrap. At 50 percent a channel
  // of 200 becomes 100 and alpha becomes 127.
  return {static_cast<std::uint8_t>(c.r * percent / 100), static_cast<std::uint8_t>(c.g * percent / 100),
          static_cast<std::uint8_t>(c.b * percent / 100), static_cast<std::uint8_t>(255 * percent / 100)};
}

// The glows decay by 0.8 a frame and are lifted by what the device reports sounding. Answers
// whether anything still glows.
bool update_glows(const PanelCtx& ctx, PellumPanelState& state, std::vector<float>& levels) {
  // Sizes the list on the first frame; the loop over 128 keys below indexes it unchecked.
  if (state.key_glow.size() != 128) state.key_glow.assign(128, 0.0f);
  const TapSet* taps = ctx.meters.get();
  bool animating = false;
  for (std::size_t i = 0; i < 8; ++i) {
    // The device reports the fret plus one, leaving 0 for a silent string: 1 is the open string
    // and 4 is fret 3. Without meters the result is -1 and the glow just fades.
    const int f = taps ? saturating_cast<int>(taps->value(sampled::kReadStringFret + i)) - 1 : -1;
    float& g = state.string_glow[i];
    if (f >= 0) {
      // Not cleared when the string falls silent, so the fading dot stays at the last fret played.
      state.string_fret[i] = f;
      // A level of 0.1 gives 0.6, while a very quiet 0.01 is lifted to 0.25 so that a sounding
      // string remains visible.
      const float fresh = std::min(std::max(taps->value(sampled::kReadStringLevel + i) * 6.0f, 0.25f), 1.0f);
      // A NaN glow would survive std::max as its first argument and never fade, so it is replaced
      // outright.
      g = std::isnan(g) ? fresh : std::max(g * 0.8f, fresh);
    } else {
      g *= 0.8f;
    }
    // The same threshold below which the fretboard stops drawing the dot. From full brightness a
    // released string gets there in 21 frames.
    animating = animating || g > 0.01f;
  }
  levels.assign(128, 0.0f);
  if (taps && !taps->taps.empty()) taps->taps[0].latest_into(128, levels);
  for (std::size_t k = 0; k < 128; ++k) {
    // Checks the size again, since the tap call is given the vector to fill.
    const float level = k < levels.size() ? levels[k] : 0.0f;
    // Rises at once with the level and falls gradually after it.
    state.key_glow[k] = std::max(state.key_glow[k] * 0.8f, std::min(level * 6.0f, 1.0f));
    animating = animating || state.key_glow[k] > 0.01f;
  }
  return animating;
}

// Tries the articulation named in the device state, then the first main one, then index 0. A saved
// name the instrument doesn't have falls through to those defaults.
std::optional<std::size_t> saved_articulation(const sampled::LoadedInstrument& in, const CommandContext& context) {
  const sampled::PellumState s = sampled::PellumState::read_or_empty(context.state);
  if (s.articulation)
    if (auto found = sampled::find_articulation(in, *s.articulation)) return found;
  if (!in.main_articulations.empty()) return in.main_articulations.front();
  return 0;
}

struct KnobSpec {
  std::string_view id, caption;
};

// The order matters, since draw_controls pairs the knobs with their centres by position. Five are
// common to all instruments; a fretted one with fret noise, release samples and two outputs gets
// nine.
std::vector<KnobSpec> knob_list(const sampled::LoadedInstrument& in, float cw) {
  const bool fretted = in.string_count > 0;
  bool noise = false, release = false;
  for (const auto& a : in.articulations) {
    noise = noise || a.kind == sampled::kNoise;
    release = release || a.kind == sampled::kRelease;
  }
  // On narrow panels the longer captions are shortened to fit the tighter knobs.
  const bool short_captions = cw < 760.0f;
  std::vector<KnobSpec> out{{"level_db", "Level"}, {"tone", "Tone"}, {"release_ms", "Release"},
                            {"vel_curve", "Velocity"}, {"humanize", "Humanize"}};
  if (fretted) out.push_back({"slide_ms", "Slide"});
  if (fretted && noise) out.push_back({"fret_noise", short_captions ? "Fret nz" : "Fret noise"});
  if (release) out.push_back({"release_noise", short_captions ? "Rel. nz" : "Release noise"});
  if (in.outputs_count == 2) out.push_back({"blend", short_captions ? "Blend" : "Output blend"});
  return out;
}

void draw_controls(PanelCtx& ctx, ImDrawList* dl, const Rect& area, float k, float x1, const PellumPanelState& state,
                   const sampled::LoadedInstrument& in, Rgba accent) {
  const float l = area.min.x, t = area.min.y, cw = area.width();
  const std::vector<KnobSpec> knobs = knob_list(in, cw);
  const auto [centres, bottom] = pellum_knob_centres(l, t, cw, knobs.size(), k);
  for (std::size_t j = 0; j < knobs.size(); ++j)
    param_knob(ctx, centres[j].x, centres[j].y, k, knobs[j].id, knobs[j].caption, accent);
  // The toggles and the string lock apply to fretted instruments, so the others end with the
  // knobs.
  if (in.string_count == 0) return;
  const float yt = bottom + 8.0f;
  param_toggle(ctx, {{l, yt}, {l + 76, yt + 22}}, "legato", "Legato", accent);
  param_toggle(ctx, {{l + 82, yt}, {l + 200, yt + 22}}, "chan_strings", "String / channel", accent);
  const std::size_t c = std::min<std::size_t>(state.string_lock_choices.size(), 64);
  // Beside the toggles when its cells get their 48 points there, else on a line of its own below
  // them (the side-by-side controls are tall enough), so the labels never run into each other.
  const float want = 48.0f * static_cast<float>(c);
  const bool beside = l + 214 + spaced_label_width("STRING") + 8 + want <= x1;
  const ImVec2 at = beside ? ImVec2{l + 214, yt + 11} : ImVec2{l, yt + 41};
  const Rect label = spaced_label(dl, at, kLeftCentre, "STRING", pellum::quiet);
  // Takes the width it wants but stops at the panel's right edge, so on a narrow panel the cells
  // shrink.
  const Rect lock{{label.max.x + 8, at.y - 11}, {std::min(label.max.x + 8 + want, x1), at.y + 11}};
  // Too little room for usable cells: the picker is left out, though its label is already drawn.
  if (lock.width() <= 60.0f) return;
  std::vector<std::string_view> choices(state.string_lock_choices.begin(),
                                        state.string_lock_choices.begin() + static_cast<std::ptrdiff_t>(c));
  // The parameter holds an index into the choices. It is rounded, and a negative value is raised
  // to 0 before the unsigned cast.
  const auto selected = static_cast<std::size_t>(std::max(0L, round_to<long>(ctx.param_value("string_lock"))));
  if (auto j = segment_picker(lock, widget_id("seg", "plugin", "string_lock"), choices, selected, accent))
    ctx.set_param_value("string_lock", static_cast<double>(*j));
}

// The header's picture, mark, wordmark, name, info line and picker. Answers the picker's choice.
std::optional<std::string> draw_header(PellumPanelState& state, ImDrawList* dl, const Rect& rect,
                                       const PellumHeaderLayout& lay, Rgba accent) {
  const float x0 = rect.min.x + 10.0f, x1 = rect.max.x - 10.0f, W = x1 - x0;
  // Painted before everything else in the header so that the text lies over it. Without art, or
  // until a texture is available, the plain background shows.
  if (state.header_art)
    if (auto tex = art_texture(state.art_cache, state.header_art->key, state.header_art->source, kHeroWidth))
      paint_hero_art(dl, lay.header, tex->id, {static_cast<float>(tex->width), static_cast<float>(tex->height)},
                     pellum::bg, 0.5f);
  const float dy = lay.divider_y;
  // The accent fades into the hairline colour over the first 62 percent of the width, and the
  // plain line carries on from there in the same colour, hiding the join.
  gradient_quad(dl, {{x0, dy}, {x0 + 0.62f * W, dy + 1}}, accent, pellum::hairline, pellum::hairline, accent);
  dl->AddLine({x0 + 0.62f * W, dy + 0.5f}, {x1, dy + 0.5f}, im(pellum::hairline), 1.0f);
  const float r = lay.mark_radius, cy = lay.mark_y;
  draw_pellum_mark(dl, {x0, cy - r}, {x0 + 2 * r, cy + r});
  const Rect word = draw_wordmark(dl, x0 + 2 * r + 9, cy, lay.compact ? 10.0f : 11.0f, pellum::light);
  const float mid = lay.header.centre().y;
  if (lay.compact) dl->AddLine({word.max.x + 9.5f, mid - 9}, {word.max.x + 9.5f, mid + 9}, im(pellum::separator), 1.0f);

  const bool loaded = state.loaded != nullptr;
  // While an instrument is requested but not loaded, the status text takes the place of the name.
  const std::string_view name = loaded ? std::string_view(state.loaded->manifest.name)
                                : state.load_key != 0 ? std::string_view(state.status)
                                                      : std::string_view("No instrument loaded");
  const float size = lay.compact ? 20.0f : 34.0f;
  const std::optional<FontFamily> serif = serif_family(state);
  // The fallback font is set at nine tenths of the size, 30.6 instead of 34, and in a heavier
  // weight. font_size below must use the same factor, as it sizes the text box.
  ImFont* font = serif ? theme_font(*serif, size, 560.0f) : theme_font(FontFamily::proportional, 0.9f * size, 600.0f);
  const float font_size = serif ? size : 0.9f * size;
  // In the compact layout the name follows the wordmark on one line; otherwise it starts at the
  // left edge.
  const float nx = lay.compact ? word.max.x + 20.0f : x0 + 2.0f;
  const float ny = mid + (lay.compact ? 0.0f : 6.0f);
  // Ends 22 points short of the picker, with a floor of 40 so that the box keeps a positive width.
  const float width = std::max(lay.picker.min.x - nx - 22.0f, 40.0f);
  // The returned rectangle is where the name really ended up, and the subtitle is placed from it.
  const Rect named = elided_text(dl, font, {{nx, ny - font_size}, {nx + width, ny + font_size}}, name, font_size,
                                 loaded ? pellum::light : pellum::secondary);
  const bool has_subtitle = loaded && !state.subtitle.empty();
  const bool has_status = state.load_key != 0 && !state.status.empty() && !loaded;
  if (!lay.compact) {
    const Rgba c = lerp_color(pellum::secondary, state.header_art ? state.header_art->accent : pellum::quiet, 0.35f);
    dl->PushClipRect({x0, lay.header.min.y}, {x1, lay.header.max.y}, true);  // a long error stops at the edge
    if (has_subtitle) spaced_label(dl, {x0 + 3, named.max.y + 9}, kLeftCentre, state.subtitle, c);
    else if (has_status) spaced_label(dl, {x0 + 3, named.max.y + 9}, kLeftCentre, to_upper_unicode(state.status), c);
    dl->PopClipRect();
  } else {
    // The subtitle shares the line with the name here, so it is drawn only if it fits before the
    // picker. Seven points a character is the estimate: 12 characters need more than 84.
    const float room = (lay.picker.min.x - 12.0f) - named.max.x - 14.0f;
    const ImVec2 at{named.max.x + 14.0f, named.centre().y};
    if (has_subtitle && room > 7.0f * static_cast<float>(char_count(state.subtitle)))
      spaced_label(dl, at, kLeftCentre, state.subtitle, pellum::secondary);
    else if (has_status && room > 7.0f * static_cast<float>(char_count(state.status)))
      spaced_label(dl, at, kLeftCentre, to_upper_unicode(state.status), pellum::secondary);
  }

  // The current entry is found by name, so of two installed instruments with the same name the
  // first is marked. The label is passed separately and works even before the listing arrives.
  std::optional<std::size_t> selected;
  std::optional<std::string> label;
  if (loaded) {
    label = state.loaded->manifest.name;
    if (state.installed)
      for (std::size_t i = 0; i < state.installed->size() && !selected; ++i)
        if ((*state.installed)[i].name == *label) selected = i;
  }
  return instrument_picker(state, lay.picker, "plugin", selected, label);
}

}  // namespace

// Fills the rectangle with the picture without distortion by cropping it, then lays veils over it
// so that the header text stays readable. The focus is the height in the picture, from 0 to 1, to
// keep centred.
void paint_hero_art(ImDrawList* dl, const Rect& rect, ImTextureID texture, ImVec2 texture_size, Rgba background,
                    float focus) {
  const float a = rect.width() / std::max(rect.height(), 1.0f);
  // A texture without height is treated as square, which avoids a division by zero.
  const float b = texture_size.y > 0.0f ? texture_size.x / texture_size.y : 1.0f;
  ImVec2 uv0{0, 0}, uv1{1, 1};
  // The rectangle is relatively wider than the picture, so top and bottom are cropped. An 800 by
  // 200 area and a 1600 by 800 texture give a = 4 and b = 2: half the height shows, and a focus of
  // 0.5 selects 0.25 to 0.75. The clamps keep the crop inside the picture.
  if (a >= b) {
    const float vt = std::min(1.0f - b / a, std::max(0.0f, focus - 0.5f * b / a));
    uv0.y = vt;
    uv1.y = vt + b / a;
  } else {
    // A relatively wider picture loses its left side, which is also where the veil below is
    // densest.
    uv0.x = 1.0f - a / b;
  }
  dl->AddImage(texture, rect.min, rect.max, uv0, uv1);
  const Rgba clear{0, 0, 0, 0};
  const float w = rect.width(), h = rect.height();
  // Corner colours run clockwise from the top left, so this veil is dense on the left and gone at
  // 62 percent of the width.
  gradient_quad(dl, {rect.min, {rect.min.x + 0.62f * w, rect.max.y}}, veil(background, 94), clear, clear, veil(background, 94));
  dl->AddRectFilled(rect.min, rect.max, im(veil(background, 12)));
  // Reaches the full background colour at the bottom edge, so the picture blends into the panel
  // below it.
  gradient_quad(dl, {{rect.min.x, rect.min.y + 0.42f * h}, rect.max}, clear, clear, background, background);
  gradient_quad(dl, {rect.min, {rect.max.x, rect.min.y + 0.18f * h}}, veil(background, 50), veil(background, 50), clear, clear);
}

void draw_sampled_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                        const CommandContext& context, PellumPanelState& state) {
  // Must come before the listing check: a finished import drops the installed list, and the check
  // then requests a new one in the same frame.
  take_library_replies(ctx, state, track);
  const double meter_rate = ctx.meters ? static_cast<double>(ctx.meters->sample_rate.load()) : 0.0;
  // The rate reported by the meters is preferred, but a value of 1000 or less, such as the 0 used
  // without meters, gives way to the instance's own rate.
  sync_instrument(state, context.state, meter_rate > 1000.0 ? meter_rate : ctx.instance.sample_rate());
  if (!state.installed && !state.list_requested) request_library_listing(ctx, state);
  // A scratch buffer kept between frames to avoid allocating each time; update_glows resets it
  // before use.
  static thread_local std::vector<float> levels;
  update_glows(ctx, state, levels);
  const PellumMeters meters = read_pellum_meters(ctx);

  const Rgba accent = context.flags[0] ? pellum::quiet : pellum::accent;
  const float x0 = rect.min.x + 10.0f, x1 = rect.max.x - 10.0f, W = x1 - x0;
  dl->AddRectFilled(rect.min, rect.max, im(pellum::bg));
  const PellumHeaderLayout lay = pellum_header_layout(rect);
  // The picker answers with either the import entry or an instrument to load. In both cases the
  // list is dropped, so that a later frame fetches it anew.
  if (auto picked = draw_header(state, dl, rect, lay, accent)) {
    if (*picked == kImportSfzChoice) prompt_sfz_import(ctx, state.importing);
    else ctx.run_command_sync("sampled_load", Json{{"track", std::string(track)}, {"instrument", *picked}});
    state.installed.reset();
  }

  if (!state.loaded) {
    // Needs an answered listing: while it is still pending, installed is empty as an optional and
    // the hint below is shown instead.
    if (state.load_key == 0 && state.installed && state.installed->empty()) {
      draw_empty_library(ctx, dl, state, rect);
      return;
    }
    const std::string_view hint =
        state.load_key != 0 ? std::string_view(state.status)
                            : "Pellum plays recorded instruments. Pick one above: an Quorvane Capture recording or an SFZ import.";
    // A long error shrinks, then is cut, rather than running past the panel's edges.
    fit_text(dl, rect.centre(), FitAnchor::Centre, hint, 13.0f, 10.0f, std::max(W - 20.0f, 1.0f), pellum::quiet);
    return;
  }
  const sampled::LoadedInstrument& in = *state.loaded;

  // What the device state asks for, as opposed to meters.articulation, which is what is playing
  // now.
  const std::size_t saved = saved_articulation(in, context).value_or(0);
  const float ry = lay.divider_y + 9.0f;
  spaced_label(dl, {x0, ry + 13}, kLeftCentre, "ARTICULATION", pellum::quiet);
  const std::size_t n = std::min<std::size_t>(state.articulation_rows.size(), 64);
  // Cells are 118 points wide until the row runs out: three take 354. The first 92 points belong
  // to the label.
  const Rect selector{{x0 + 92, ry}, {x0 + 92 + std::min(W - 92, static_cast<float>(n) * 118.0f), ry + 26}};
  std::vector<std::string_view> labels;
  // n serves as "not found yet". The playing articulation is preferred, then the saved one, then
  // the first cell.
  std::size_t cell = n;
  for (std::size_t j = 0; j < n; ++j) {
    labels.push_back(state.articulation_rows[j].second);
    if (cell == n && meters.articulation >= 0 && state.articulation_rows[j].first == static_cast<std::size_t>(meters.articulation))
      cell = j;
  }
  for (std::size_t j = 0; j < n && cell == n; ++j)
    if (state.articulation_rows[j].first == saved) cell = j;
  if (cell == n) cell = 0;
  if (n > 0 && selector.width() > 0.0f)
    if (auto j = segment_picker(selector, widget_id("sm_art", "plugin", ""), labels, cell, accent))
      ctx.run_command_sync("sampled_articulation",
                           Json{{"track", std::string(track)},
                                {"articulation", in.articulations[state.articulation_rows[*j].first].id}});
  // Tells the user that a keyswitch has moved playback away from the saved choice. The bounds
  // check ignores an index the instrument doesn't have.
  if (meters.articulation >= 0 && static_cast<std::size_t>(meters.articulation) != saved &&
      static_cast<std::size_t>(meters.articulation) < in.articulations.size())
    spaced_label(dl, {selector.max.x + 10, ry + 13}, kLeftCentre, "KEYSWITCHED", accent);

  const PellumBodyLayout body = pellum_body_layout(rect, ry + 26 + 10);
  const Rect& M = body.main;
  const int playing = meters.present && meters.articulation >= 0 ? meters.articulation : 0;
  if (in.string_count > 0) {
    // The keyboard gives way to the fretboard: in a body 200 high it takes 36 points, or 26 in the
    // narrow layout. The board gets the rest less a gap of 8.
    const float kh = body.narrow ? std::clamp(M.height() * 0.13f, 16.0f, 46.0f) : std::clamp(M.height() * 0.18f, 22.0f, 46.0f);
    const Rect keys{{M.min.x, M.max.y - kh}, M.max};
    const Rect board{M.min, {M.max.x, M.max.y - kh - 8}};
    // A board under 40 points is left out, while the keyboard is still drawn.
    if (board.height() >= 40.0f) draw_fretboard(ctx, dl, board, track, state, in, accent, meters.hand);
    if (keys.width() > 0.0f && keys.height() > 0.0f) draw_keyboard(ctx, dl, keys, track, state, in, accent, playing);
  } else {
    // Without strings the keyboard is the main part: a body 200 high gives it 120 and leaves 72
    // for the card after the gap.
    const float kh = std::clamp(M.height() * 0.6f, 60.0f, 150.0f);
    const Rect keys{{M.min.x, M.max.y - kh}, M.max};
    const Rect card{M.min, {M.max.x, M.max.y - kh - 8}};
    if (card.height() > 0.0f && card.width() > 0.0f) draw_about_card(dl, card, in);
    if (keys.width() > 0.0f) draw_keyboard(ctx, dl, keys, track, state, in, accent, playing);
  }
  draw_controls(ctx, dl, body.controls, body.knob, x1, state, in, accent);
}

void pellum_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect) {
  const ImGuiID id = widget_id("pellum_state", "pellum", "panel");
  std::shared_ptr<PellumPanelState> held;
  // Copying the shared pointer keeps the state alive for the whole frame, even if the widget
  // memory's own entry changes meanwhile.
  if (auto* kept = widget_memory<std::shared_ptr<PellumPanelState>>(id)) held = *kept;
  // On the first frame, a new state is stored under the id so that later frames find the same
  // glows, listing and loaded instrument.
  if (!held) {
    held = std::make_shared<PellumPanelState>();
    widget_memory_put(id, held);
  }
  // A copy: a command the frame runs may replace the context the editor keeps.
  const CommandContext context = ctx.command_context();
  draw_sampled_panel(ctx, dl, rect, context.track, context, *held);
}

}  // namespace hm
