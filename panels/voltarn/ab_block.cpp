/*
 * Draws the header row of a rig: mark, name, instrument, subtitle and the switch between the rig
 * and the record. The row is laid out from both ends: the switch, caption and note take the right
 * side and move a shared limit leftward, then the title and subtitle share what remains. The
 * switch keeps no state here; it shows the "ab" parameter and sends a command when clicked. The
 * mark is decoded into widget memory, uploaded when the renderer needs it, and drawn as vectors
 * when there is no texture.
 */
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "panels/kit/curve_points.h"
#include "panels/theme/fonts.h"
#include "panels/voltarn/voltarn_mark_png.h"  // generated from mark/voltarn-mark.png
#include "panels/voltarn/voltarn_panel.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "panels/widgets/text.h"
#include "panels/widgets/textures.h"

namespace hm {

namespace {

// `failed` is remembered with the rest, so an image that does not decode is not tried again on
// each frame.
struct MarkTexture {
  bool failed = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // kept for a renderer that comes later
  std::optional<PanelTexture> texture;
};

MarkTexture decode_mark() {
  MarkTexture m;
  int channels = 0;
  // The last argument asks for four channels whatever the file holds, which the size computed
  // below relies on.
  unsigned char* pixels = stbi_load_from_memory(kVoltarnMarkPng, static_cast<int>(sizeof kVoltarnMarkPng), &m.width,
                                                &m.height, &channels, 4);
  if (!pixels) {
    m.failed = true;
    return m;
  }
  m.rgba.assign(pixels, pixels + static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height) * 4);
  stbi_image_free(pixels);
  m.failed = m.rgba.empty();
  return m;
}

// `m` is half the side of the mark's square, so 16 gives a mark of 32 points. `title_width` is an
// upper bound; the title gets less when the row is tight.
struct Form {
  float m, gap, title_width, title_size, switch_width;
};
constexpr Form kWide{16, 14, 340, 15.5f, 300};
constexpr Form kCompact{11, 10, 180, 13, 120};

// Works byte by byte, so it suits plain ASCII words. The unsigned cast matters because toupper is
// undefined for negative values.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// A target decides first; without one, the report tells a loaded rig from a project with nothing
// captured. ab_note follows the same order.
std::string_view ab_tooltip(const RigView& view) {
  if (view.has_target)
    return "Hear the section the rig was captured from in place of your track, at the same loudness, then switch back.";
  if (!view.report) return "Nothing captured yet: capture a tone to compare your track with the record.";
  return "This rig was loaded, not captured in this project, so there is no record to compare with.";
}

std::string_view ab_note(const RigView& view) {
  if (view.has_target) return {};
  return view.report ? "no record to compare: this rig was loaded" : "nothing to compare yet";
}

// The cases run from most to least specific: a NAM capture wins even if a report exists, then a
// learned amp, then a voicing with or without a source.
std::string ab_subtitle(const RigView& view) {
  static constexpr std::string_view kDot = "  \xC2\xB7  ";
  if (view.capture_summary) return "NAM capture" + std::string(kDot) + view.capture_file;
  if (view.report && view.pairing == 1) return "Learned amp" + std::string(kDot) + "captured from " + view.report->source;
  if (view.report) return view.voicing_label + " voicing" + std::string(kDot) + "captured from " + view.report->source;
  return view.voicing_label + " voicing" + std::string(kDot) + "a starting rig, nothing captured yet";
}

void vector_mark(ImDrawList* dl, const Rect& square) {
  const ImVec2 c = square.centre();
  // The extra half point keeps the one-point circle stroke inside the square: a width of 32 gives
  // a radius of 15.5.
  const float r = square.width() * 0.5f - 0.5f;
  if (!(r > 0.0f)) return;
  dl->AddCircle(c, r, im(vtn_alpha(vtn_color::accent, 85)), 48, 1.0f);
  const std::vector<ImVec2> wave = voltarn_string_points(c.x, c.y, r, 28);
  dl->AddPolyline(wave.data(), static_cast<int>(wave.size()), im(vtn_color::accent), 0, 1.3f);
}

void panel_mark(ImDrawList* dl, const Rect& square) {
  const ImGuiID id = widget_id("voltarn_mark", kVoltarnScope, "texture");
  MarkTexture* mark = widget_memory<MarkTexture>(id);
  if (!mark) {
    widget_memory_put(id, decode_mark());
    mark = widget_memory<MarkTexture>(id);
  }
  // A new texture generation makes the old texture id stale, so the kept pixels are uploaded
  // again. While no texture results, the next frame tries once more.
  if (!mark->failed && (!mark->texture || mark->texture->generation != texture_generation()))
    mark->texture = upload_texture(mark->width, mark->height, mark->rgba.data());
  // Frames drawn without a renderer (headless) show the vector mark.
  if (mark->failed || !mark->texture) {
    vector_mark(dl, square);
    return;
  }
  dl->AddImage(mark->texture->id, square.min, square.max, {0, 0}, {1, 1}, IM_COL32_WHITE);
}

void ab_block(PanelCtx& ctx, ImDrawList* dl, const Rect& header, std::string_view track, VoltarnPanelState& state,
              bool compact) {
  const RigView& view = state.rig_view;
  const Form& f = compact ? kCompact : kWide;
  const float x0 = header.min.x, y0 = header.min.y, x1 = header.max.x, y1 = header.max.y;
  const float cy = (y0 + y1) * 0.5f;
  const std::string word(rig_word(view));

  const Rect sw{{x1 - f.switch_width, y0 + 3}, {x1, y0 + 27}};
  // Needs a name of its own: `labels` holds views, and a temporary string would be gone before
  // tab_strip reads them.
  const std::string first = compact ? std::string("Rig") : "My " + word + " through the rig";
  const std::array<std::string_view, 2> labels{first, compact ? "Record" : "The record"};
  // The highlighted tab comes from the parameter, not from the click, so it follows changes made
  // elsewhere too.
  const TabClick click = tab_strip(dl, sw, "vtn_ab", labels, ctx.param_value("ab") > 0.5 ? 1 : 0, view.has_target);
  if (click.clicked) ctx.run_command_sync("voltarn_ab", Json{{"track", track}, {"target", click.index == 1}});
  hover_tip(sw.min, sw.max, "vtn_ab_tip", ab_tooltip(view));

  // Right edge of the space still free. In the wide form with x1 at 1000 it starts at 684, then
  // moves to 18 points left of each item drawn.
  float limit = x1 - f.switch_width - 16;
  if (!compact) {
    const Rect listen = caption_label(dl, {limit, cy}, kRightCentre, "LISTEN", vtn_color::dim);
    limit = listen.min.x - 18;
    if (!view.has_target) {
      const Rect note = family_text(dl, FontFamily::proportional, {limit, cy}, kRightCentre, ab_note(view), 10.5f,
                                    vtn_color::dim);
      limit = note.min.x - 18;
    }
  }

  panel_mark(dl, {{x0, cy - f.m}, {x0 + 2 * f.m, cy + f.m}});

  const float tx = x0 + 2 * f.m + f.gap;
  const Rect title{{tx, y0}, {std::min(tx + f.title_width, limit), y1}};
  const float measured = text_size(FontFamily::proportional, f.title_size, view.name).x;
  // On a narrow header the limit can lie left of the title's start. The width is then negative and
  // this branch is taken.
  if (measured >= title.width())
    elided_text(dl, title, view.name, f.title_size, vtn_color::text);
  else
    weighted_text(dl, {tx, cy}, kLeftCentre, view.name, f.title_size, 510.0f, vtn_color::text);
  if (compact) return;
  // The width the name takes up on screen, held at zero or more so the instrument caption cannot
  // slide left over the mark.
  const float nw = std::max(std::min(measured, title.width()), 0.0f);
  const Rect instrument = caption_label(dl, {tx + nw + 16, cy + 0.5f}, kLeftCentre, upper(word), vtn_color::accent);
  const Rect subtitle{{instrument.max.x + 14, y0}, {limit, y1}};
  // With 80 points or less the subtitle is dropped rather than cut to a few letters.
  if (subtitle.width() > 80) elided_text(dl, subtitle, ab_subtitle(view), 11.0f, vtn_color::dim);
}

}  // namespace hm
