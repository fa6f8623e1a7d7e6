/*
 * Paints the small controls of a Calmyr panel and turns clicks into parameter changes. Two private
 * painters do the shared work: segment_cells lies under the parameter selector and the tab strip,
 * lamp_box under the parameter lamp and the chip. The bound versions read the current value from
 * the PanelCtx on every draw and answer a click through calmyr_send_param; the unbound ones just
 * report it, so the caller keeps the state. The rest is arithmetic without stored state: value
 * texts, wave pictures, and drag laws that map pointer travel to a value.
 */
#include "panels/calmyr/calmyr_widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/util/numerics.h"
#include "engine/util/number_text.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

namespace {

std::string signed_fixed(double v, int decimals) {
  std::string text = format_fixed(v, decimals);
  // A value that rounds to zero is written without a sign of its own, so "+0", never "+-0".
  if (text.front() == '-' && std::fabs(v) * std::pow(10.0, decimals) < 0.5) text.erase(0, 1);
  return text.front() == '-' ? text : "+" + text;
}

// The shared drawing of segments and tabs: colours of the selected cell, hovered cell and labels.
struct SegmentLook {
  Rgba fill, stroke, label;
};

SegmentLook segment_look(Rgba accent) {
  return {lerp_color(calmyr_color::hover, accent, 0.32f), lerp_color(calmyr_color::outline, accent, 0.7f),
          lerp_color(accent, calmyr_color::white, 0.45f)};
}

// Paints the cells and answers the index of a newly clicked one.
std::optional<std::size_t> segment_cells(ImDrawList* dl, const Rect& r, ImGuiID id,
                                         std::span<const std::string_view> labels, std::size_t selected,
                                         const SegmentLook& look) {
  dl->AddRectFilled(r.min, r.max, im(calmyr_color::well), 4.0f);
  if (labels.empty()) return std::nullopt;
  // Text is half the strip's height, held to 9 to 11.5 px: a strip 20 px high gets 10 px.
  const float size = std::min(11.5f, std::max(9.0f, r.height() * 0.5f));
  const float w = r.width() / static_cast<float>(labels.size());
  std::optional<std::size_t> picked;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Rect cell{{r.min.x + static_cast<float>(i) * w + 1.5f, r.min.y + 1.5f},
                    {r.min.x + static_cast<float>(i + 1) * w - 1.5f, r.max.y - 1.5f}};
    // The id comes from the index, not the label, so equal labels still make separate cells.
    const Response resp = interact(cell.min, cell.max, derived_id(id, std::to_string(i)));
    Rgba label = calmyr_color::dim;
    if (i == selected) {
      dl->AddRectFilled(cell.min, cell.max, im(look.fill), 3.0f);
      dl->AddRect({cell.min.x + 0.5f, cell.min.y + 0.5f}, {cell.max.x - 0.5f, cell.max.y - 0.5f}, im(look.stroke),
                  3.0f, 0, 1.0f);
      label = look.label;
    } else if (resp.hovered) {
      dl->AddRectFilled(cell.min, cell.max, im(calmyr_color::hover), 3.0f);
      label = calmyr_color::bright;
    }
    family_text(dl, FontFamily::proportional, cell.centre(), kCentre, labels[i], size, label);
    // A click on the selected cell is not reported, so callers hear of changes alone. If
    // `selected` is past the last label, no cell is highlighted and each one can be picked.
    if (resp.clicked && i != selected) picked = i;
  }
  return picked;
}

// Draws the state passed in and never flips it; a click is left in the response for the caller to
// act on.
Response lamp_box(ImDrawList* dl, const Rect& r, ImGuiID id, std::string_view label, bool on, Rgba accent) {
  const Response resp = interact(r.min, r.max, id);
  dl->AddRectFilled(r.min, r.max, im(resp.hovered ? calmyr_color::hover : calmyr_color::well), 4.0f);
  dl->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f},
              im(on ? lerp_color(calmyr_color::outline, accent, 0.7f) : calmyr_color::outline), 4.0f, 0, 1.0f);
  const float cy = r.centre().y;
  if (on) {
    // The wide faint disc goes first so that the solid dot lies on top of its glow.
    dl->AddCircleFilled({r.min.x + 9.0f, cy}, 5.0f, im(calmyr_alpha(accent, 63)));
    dl->AddCircleFilled({r.min.x + 9.0f, cy}, 2.8f, im(accent));
  } else {
    dl->AddCircleFilled({r.min.x + 9.0f, cy}, 2.8f, im(calmyr_color::lamp_off));
  }
  family_text(dl, FontFamily::proportional, {r.min.x + 17.0f, cy}, kLeftCentre, label, 10.5f,
              on ? calmyr_color::bright : calmyr_color::dim);
  return resp;
}

}  // namespace

// Scales the colour channels by the alpha it stores: a channel of 200 at n = 63 becomes 49. The
// alpha already in c is ignored.
Rgba calmyr_alpha(Rgba c, int n) {
  const int a = std::clamp(n, 0, 255);
  auto ch = [a](std::uint8_t x) { return static_cast<std::uint8_t>(std::lround(x * a / 255.0)); };
  return {ch(c.r), ch(c.g), ch(c.b), static_cast<std::uint8_t>(a)};
}

WaveMix calmyr_wave_mix(double wave, double shape) {
  const auto w = round_to<int>(nan_max(wave, 0.0));
  // Pulse width moved by the shape around k: with k = 0.5, shapes 0, 0.5 and 1 give 0.12, 0.5 and
  // 0.88. With k = 0.12 a shape of 0 would give -0.26, which the clamp raises to 0.03.
  const auto c = [shape](double k) { return static_cast<float>(clamp_to((shape - 0.5) * 0.76 + k, 0.03, 0.97)); };
  switch (w) {
    case 0: return {1, 0, 0, 0.5f};
    case 1: return {0.5f, 0.5f, 0, 0.5f};
    case 2: return {0, 1, 0, 0.5f};
    case 3: return {0, 0, 1, c(0.5)};
    case 4: return {0, 0, 1, c(0.3)};
    case 5: return {0, 0, 1, c(0.12)};
    default: break;
  }
  // From index 6 up the shape morphs in three equal stages: first weight into second, second into
  // third, then the width falls from 0.5 to 0.06. Neighbouring stages agree where they meet, so
  // the picture does not jump. Shape 0.5 gives u = 1/6, hence equal halves of the second and third
  // weights.
  const double s = clamp_to(nan_max(shape, 0.0), 0.0, 1.0);
  if (s < 1.0 / 3.0) return {static_cast<float>(1 - 3 * s), static_cast<float>(3 * s), 0, 0.5f};
  if (s < 2.0 / 3.0) {
    const double u = s - 1.0 / 3.0;
    return {0, static_cast<float>(1 - 3 * u), static_cast<float>(3 * u), 0.5f};
  }
  return {0, 0, 1, static_cast<float>(0.5 - (s - 2.0 / 3.0) * 3.0 * 0.44)};
}

std::string calmyr_value_text(const ParamSpec& row, double v) {
  const std::string_view u = row.unit;
  // A row without a unit holds a fraction: 0.25 reads "25%", or "+25%" if the row reaches below 0.
  if (u.empty()) return (row.min < 0.0 ? signed_fixed(100.0 * v, 0) : format_fixed(100.0 * v, 0)) + "%";
  if (u == "Hz") return v < 1000.0 ? format_fixed(v, 0) + " Hz" : format_fixed(v / 1000.0, 2) + " kHz";
  if (u == "ms") {
    if (v < 10.0) return format_fixed(v, 1) + " ms";
    if (v < 1000.0) return format_fixed(v, 0) + " ms";
    return format_fixed(v / 1000.0, 2) + " s";
  }
  if (u == "dB") return signed_fixed(v, 1) + " dB";
  if (u == "st") return signed_fixed(v, 0) + " st";
  if (u == "cents") return signed_fixed(v, 0) + " ct";
  if (u == "enum") {
    const auto row_index = calmyr_param_index(row.name);
    const auto options = row_index ? calmyr_enum_options(*row_index) : std::nullopt;
    const auto i = round_to<std::size_t>(nan_max(v, 0.0));
    // An unknown row or an index past the options gives an empty text instead of an out-of-range
    // read.
    if (!options || i >= options->size()) return {};
    return std::string((*options)[i]);
  }
  return format_fixed(v, 2);
}

double calmyr_present_value(const CommandContext& cmd, const ParamSpec& row) {
  return param_or(cmd.params, row.name, row.default_value);
}

void calmyr_send_param(PanelCtx& ctx, std::string_view name, double value) {
  Json object = Json::object();
  // JSON has no number for NaN or infinity.
  object[std::string(name)] = std::isfinite(value) ? Json(value) : Json(nullptr);
  ctx.set_params_json(object);
}

void calmyr_param_segments(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext&,
                           std::string_view name, std::span<const std::string_view> labels, Rgba accent) {
  const auto selected = round_to<std::size_t>(nan_max(ctx.param_value(name), 0.0));
  const auto picked = segment_cells(ui, rect, widget_id("gseg", kCalmyrScope, name), labels, selected, segment_look(accent));
  // The cell index is sent as the raw value, so the labels must stand in the order of the
  // parameter's enum values.
  if (picked) calmyr_send_param(ctx, name, static_cast<double>(*picked));
}

std::optional<std::size_t> calmyr_tab_strip(ImDrawList* ui, const Rect& rect, std::string_view salt,
                                            std::span<const std::string_view> labels, std::size_t selected) {
  // The salt also serves as the name in the id, so two strips with one salt would share their cell
  // ids.
  return segment_cells(ui, rect, widget_id(salt, kCalmyrScope, salt), labels, selected,
                       {rgb(0x67512E), rgb(0xBB9049), rgb(0xFADBA4)});
}

Response calmyr_param_lamp(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext&,
                           std::string_view name, std::string_view label, Rgba accent) {
  // Read before the click is handled, so this draw shows the old state and a click sends its
  // opposite.
  const bool on = ctx.param_value(name) > 0.5;
  const Response resp = lamp_box(ui, rect, widget_id("glamp", kCalmyrScope, name), label, on, accent);
  if (resp.clicked) calmyr_send_param(ctx, name, on ? 0.0 : 1.0);
  if (calmyr_param_index(name)) {
    if (const ParamSpec* row = ctx.spec(name)) hover_text(resp, row->help);
  }
  return resp;
}

Response calmyr_chip(ImDrawList* ui, const Rect& rect, std::string_view salt, std::string_view label, bool on,
                     Rgba accent) {
  return lamp_box(ui, rect, widget_id(salt, kCalmyrScope, salt), label, on, accent);
}

Rect calmyr_section_card(ImDrawList* dl, const Rect& r, std::string_view title, Rgba accent) {
  dl->AddRectFilled(r.min, r.max, im(calmyr_color::card), 7.0f);
  dl->AddRectFilled(r.min, {r.max.x, r.min.y + 26.0f}, im(calmyr_color::hover), 7.0f, ImDrawFlags_RoundCornersTop);
  dl->AddRect({r.min.x - 0.5f, r.min.y - 0.5f}, {r.max.x + 0.5f, r.max.y + 0.5f}, im(calmyr_color::edge), 7.0f, 0,
              1.0f);
  dl->AddRect({r.min.x + 1.0f, r.min.y + 1.0f}, {r.max.x - 1.0f, r.max.y - 1.0f}, im(calmyr_color::outline), 7.0f,
              0, 1.0f);
  dl->AddRectFilled({r.min.x + 10.0f, r.min.y + 9.0f}, {r.min.x + 13.0f, r.min.y + 18.0f}, im(accent), 1.0f);
  spaced_label(dl, {r.min.x + 19.0f, r.min.y + 13.5f}, kLeftCentre, title, calmyr_color::dim);
  // Leaves out the 26 px title band and the margins: a 200 by 100 card at the origin answers (10,
  // 28) to (190, 92).
  return {{r.min.x + 10.0f, r.min.y + 28.0f}, {r.max.x - 10.0f, r.max.y - 8.0f}};
}

void fill_to_base(ImDrawList* dl, std::span<const ImVec2> points, float base, FunctionRef<Rgba(std::size_t)> upper,
                  Rgba lower) {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  vertices.reserve(2 * points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    vertices.push_back({points[k], upper(k)});
    vertices.push_back({{points[k].x, base}, lower});
    if (k == 0) continue;
    // Point k owns vertices 2k (upper) and 2k + 1 (base). Each point after the first closes a quad
    // with its predecessor: k = 1 adds triangles 0, 1, 2 and 1, 2, 3. Fewer than two points give
    // no triangles.
    const auto i = static_cast<std::uint32_t>(2 * k);
    indices.insert(indices.end(), {i - 2, i - 1, i, i - 1, i, i + 1});
  }
  add_mesh(dl, vertices, indices);
}

std::array<ImVec2, 97> wave_picture_points(const Rect& r, const WaveMix& m) {
  std::array<ImVec2, 97> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float a = static_cast<float>(i) / 96.0f;
    // One and a half cycles, starting at phase 0.25, where the triangle crosses zero; it ends at
    // phase 0.75, also a crossing.
    const float q = 1.5f * a + 0.25f;
    const float p = q - std::floor(q);
    float y = 0.0f;
    if (m.saw > 0.0f) y += m.saw * (2.0f * p - 1.0f);
    // Subtracting 2 * width - 1 removes the pulse's mean, so a narrow pulse stays balanced around
    // the centre line. At width 0.06 the levels are 1.88 and -0.12.
    if (m.pulse > 0.0f) y += m.pulse * ((p < m.width ? 1.0f : -1.0f) - (2.0f * m.width - 1.0f));
    if (m.triangle > 0.0f) y += m.triangle * (1.0f - 4.0f * std::fabs(p - 0.5f));
    // With the 0.36 scale below, 1.3 reaches 0.468 of the height from the centre, so the points
    // stay inside the rectangle.
    y = clamp_to(y, -1.3f, 1.3f);
    out[i] = {r.min.x + a * r.width(), r.centre().y - 0.36f * r.height() * y};
  }
  return out;
}

void draw_wave_picture(ImDrawList* dl, const Rect& rect, const WaveMix& mix, Rgba color, bool lit) {
  const auto points = wave_picture_points(rect, mix);
  if (lit) dl->AddPolyline(points.data(), static_cast<int>(points.size()), im(calmyr_alpha(color, 45)), 0, 4.0f);
  dl->AddPolyline(points.data(), static_cast<int>(points.size()), im(color), 0, color.a == 0 ? 0.0f : 1.7f);
}

namespace calmyr_law {

// t pixels cover the whole -1 to 1 range: with t = 200, a dx of 50 adds 0.5, or about 0.083 when
// fine.
double bipolar_x(double v, float dx, bool fine, double t) {
  return clamp_to(v + 2.0 * dx / (fine ? 6.0 * t : t), -1.0, 1.0);
}
// Screen y grows downwards, so dy is subtracted and an upward drag raises the value.
double unit_y(double v, float dy, bool fine, double t) { return clamp_to(v - dy / (fine ? 4.0 * t : t), 0.0, 1.0); }
double unit_x(double v, float dx, bool fine, double t) { return clamp_to(v + dx / (fine ? 4.0 * t : t), 0.0, 1.0); }
// Moves in the row's normalised position instead of its value; the caller scales `travel`, fine
// mode included.
double curve(const ParamSpec& row, double v, double travel) {
  return from_norm_ms_curve(row, clamp_to(to_norm_ms_curve(row, v) + travel, 0.0, 1.0));
}
// Drags along a cube-root scale up to 10000, so short times get more of the travel. From v = 80, q
// is 0.2; a travel of 0.3 makes it 0.5, which is 1250.
double time_x(const ParamSpec& row, double v, float dx, bool fine, double s, double t) {
  const double q = clamp_to(std::cbrt(nan_max(v, 0.0) / 10000.0) + dx * s / t / (fine ? 4.0 : 1.0), 0.0, 1.0);
  return clamp_to(10000.0 * q * q * q, row.min, row.max);
}
double range_x(const ParamSpec& row, double v, float dx, bool fine, double t) {
  return clamp_to(v + (row.max - row.min) * dx / (fine ? 4.0 * t : t), row.min, row.max);
}
// Here t is the pixels per unit of value, not per full range as in range_x: with t = 4, a dy of -8
// adds 2.
double range_y(const ParamSpec& row, double v, float dy, bool fine, double t) {
  return clamp_to(v - dy / (fine ? 4.0 * t : t), row.min, row.max);
}
// t pixels make 24 semitones, rounded to whole ones. With t = 120, v = 3 and dy = -12, 5.4 becomes
// 5; fine mode gives 3.8, so 4.
double semitone_y(double v, float dy, bool fine, double t, double lower) {
  return clamp_to(round_half_away(v - 24.0 * dy / t / (fine ? 3.0 : 1.0)), lower, 24.0);
}

}  // namespace calmyr_law

}  // namespace hm
