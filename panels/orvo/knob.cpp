/*
 * Runs a dial in immediate mode: one call reads the row's value, lets a drag change it, then
 * paints ring, face and texts from the result. Two scales meet here. The dial and its drag use the
 * generic curve of ParamSpec, while modulation depths are summed on Orvo's own curve and converted
 * before they are drawn. The snapshot's rows feed the ring, the live dot, the hover text and the
 * menu, and are only read: adding or removing modulation goes out as a `synth_patch` command or a
 * parameter write.
 */
#include "panels/orvo/knob.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "engine/dsp/orvo/patch/value_text.h"
#include <imgui_internal.h>

#include "engine/util/numerics.h"
#include "panels/orvo/knob_curve.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/param_widgets.h"

namespace hm {
namespace {

constexpr float kRimFrom = 3.6128316f;
constexpr float kRimTo = 5.811947f;

// One segment per 0.07 rad: a span of 1 rad gives ceil(14.3) = 15. The floor of 2 covers a span of
// zero, which a ring pressed against an end of the dial can have.
int arc_segments(float span) { return std::max(2, static_cast<int>(std::ceil(span / 0.07f))); }

void polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, Rgba c, float width) {
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(c), ImDrawFlags_None, width);
}

// A parameter absent from the context's map counts as standing at its default.
double command_value(const CommandContext& command, const ParamSpec& spec) {
  const auto it = command.params.find(spec.name);
  return it == command.params.end() ? spec.default_value : it->second;
}

void reset_to_default(PanelCtx& ctx, const ParamSpec& spec) {
  Json reset = Json::object();
  reset[std::string(spec.name)] = spec.default_value;
  ctx.set_params_json(reset);
}

bool pointer_released() {
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
    if (ImGui::IsMouseReleased(b)) return true;
  return false;
}

// The ring shows sums, so this text is where single rows can be told apart. `ringed` has to come
// from the same snapshot, or the list after "modulated by" could be empty.
std::string hover_body(const ParamSpec& spec, std::string_view value_text, const ModSnapshot& snapshot,
                       std::size_t row, bool ringed) {
  std::string text = std::string(spec.help) + "\n" + std::string(value_text);
  if (!ringed) return text;
  text += "  \xC2\xB7  modulated by ";
  bool first = true;
  for (const ModRow& r : snapshot.rows) {
    if (r.dst != row) continue;
    if (!first) text += ", ";
    first = false;
    text += std::string(kOrvoModSources[r.src]) + " " + orvo_format_mod_amount(row, r.amt);
  }
  return text;
}

}  // namespace

// The numbers are indices into kOrvoModSources. Renumbering the sources means changing this,
// orvo_source_bipolar, orvo_drop_amount and kFirstLfoSource of the LFO card together.
Rgba orvo_source_colour(std::size_t s) {
  if (s >= 1 && s <= 4) return orvo_colour::envelope;
  if (s >= 5 && s <= 8) return orvo_colour::lfo;
  if (s >= 15 && s <= 18) return orvo_colour::macro;
  return orvo_colour::text;
}

bool orvo_source_bipolar(std::size_t s) { return (s >= 5 && s <= 8) || s == 10 || s == 13 || s == 14; }

double orvo_drop_amount(std::size_t s) { return s >= 5 && s <= 8 ? 0.2 : 0.3; }

// The first matching row creates the ring and fixes its colour; later ones only add to the sums.
// An LFO at 0.2 and an envelope at 0.3 on one knob give neg -0.2 and pos 0.5, in the LFO's colour
// if its row comes first.
std::optional<ModRing> orvo_mod_ring(const ModSnapshot& snapshot, std::size_t row) {
  std::optional<ModRing> ring;
  for (const ModRow& r : snapshot.rows) {
    if (r.dst != row) continue;
    if (!ring) ring = ModRing{0.0f, 0.0f, orvo_source_colour(r.src), 0.0f};
    const auto a = static_cast<float>(r.amt);
    // A bipolar source reaches both ways whatever the sign of its amount, so the size counts on
    // each side. A one-way source extends just the side its sign points to.
    if (orvo_source_bipolar(r.src)) {
      ring->neg -= std::fabs(a);
      ring->pos += std::fabs(a);
    } else if (a > 0.0f) {
      ring->pos += a;
    } else {
      ring->neg += a;
    }
    const float source = r.src < kOrvoSourceCount ? snapshot.values[r.src] : 0.0f;
    // `via` scales the row by a second source's present value; index 0 means there is none, hence
    // the factor 1.
    const float via = r.via != 0 && r.via < kOrvoSourceCount ? snapshot.values[r.via] : 1.0f;
    ring->live += a * source * via;
  }
  return ring;
}

// The offset is added on Orvo's curve, since `live` is measured there, and the sum is clamped
// before it is turned back. With nothing to add, `value` is returned untouched instead of making
// the round trip through floats.
double orvo_live_value(const ModSnapshot& snapshot, std::size_t row, double value) {
  const std::optional<ModRing> ring = orvo_mod_ring(snapshot, row);
  if (!ring || !snapshot.valid || ring->live == 0.0f) return value;
  const float p = clamp_to(orvo_to_norm(row, static_cast<float>(value)) + ring->live, 0.0f, 1.0f);
  return static_cast<double>(orvo_from_norm(row, p));
}

// `position` and `origin` are generic knob positions from 0 to 1. Radii are derived from the
// outside in: size 44 gives R = 20.5, a track 3 wide and a disc of radius 20.5 - 3 - 4 = 13.5.
void orvo_knob_face(ImDrawList* dl, float cx, float cy, float size, float position, float origin, bool hot,
                    Rgba accent) {
  const bool wide = size >= 44.0f;
  const float R = size / 2.0f - 1.5f;
  const float w = wide ? 3.0f : 2.0f;
  const ImVec2 c{cx, cy};
  polyline(dl, arc_points(c, R, knob_angle(0.0f), knob_angle(1.0f), 68), hot ? orvo_colour::outline_hot : rgb(0x1B3741), w);
  // The value may lie on either side of the origin, so the ends are sorted to make the arc run
  // forwards. An arc of 0.015 rad or less is left out.
  const float a0 = knob_angle(std::min(position, origin)), a1 = knob_angle(std::max(position, origin));
  if (a1 - a0 > 0.015f) {
    const std::vector<ImVec2> arc = arc_points(c, R, a0, a1, arc_segments(a1 - a0));
    if (wide) polyline(dl, arc, at_alpha(accent, 17), 9.6f);
    polyline(dl, arc, hot ? mix_toward(accent, orvo_colour::highlight, 0.3f) : accent, w);
  }
  const float D = R - w - (wide ? 4.0f : 3.0f);
  dl->AddCircleFilled(c, D, im(hot ? orvo_colour::box_hot : orvo_colour::box));
  polyline(dl, arc_points(c, D - 0.5f, kRimFrom, kRimTo, 32), at_alpha(orvo_colour::highlight, hot ? 76 : 40), 1.0f);
  const float pa = knob_angle(position);
  dl->AddLine(point_on_circle({cx, cy}, 0.25f * D, pa), point_on_circle({cx, cy}, D - 2.0f, pa),
              im(hot ? orvo_colour::highlight : orvo_colour::bright), wide ? 2.0f : 1.5f);
}

// The drag is handled before anything is painted, so face, ring and texts all use `x` from this
// frame.
double orvo_knob(PanelCtx& ctx, const OrvoPanelState& page, const ModSnapshot& snapshot, float cx, float cy,
                 float size, std::string_view track, const CommandContext& command, std::size_t row,
                 std::string_view caption, Rgba accent) {
  if (row >= kOrvoParamCount) return 0.0;
  const std::string_view name = OrvoParamTable[row].name;
  const ParamSpec* found = ctx.spec(name);
  if (!found) return 0.0;
  const ParamSpec& spec = *found;
  const float r = size / 2.0f;
  const ImGuiID id = widget_id("tk", command.track, name);
  const Response resp = interact({cx - r - 3, cy - r - 3}, {cx + r + 3, cy + r + 3}, id);
  // Screen y grows downwards, hence the minus: moving up by half of kKnobTravel adds 0.5 to the
  // position. The step is taken from the drag's start value on the generic curve.
  const double x = param_drag(ctx, resp, name, [&spec](double start, float, float dy, bool fine) {
    return from_norm(spec, to_norm(spec, start) - dy / (fine ? kKnobFineTravel : kKnobTravel));
  });
  // The write is skipped when the value already stands at its default, so a double click on an
  // untouched knob sends nothing.
  if (resp.double_clicked && std::fabs(command_value(command, spec) - spec.default_value) > 1e-9)
    reset_to_default(ctx, spec);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto vpos = static_cast<float>(to_norm(spec, x));
  // A range that spans zero, such as -1 to 1, draws its value arc from the position of 0; other
  // ranges draw from the low end.
  const float origin = spec.min < 0.0 && spec.max > 0.0 ? static_cast<float>(to_norm(spec, 0.0)) : 0.0f;
  const std::optional<ModRing> ring = orvo_mod_ring(snapshot, row);
  if (ring) {
    // The depths are added on Orvo's curve and each end is converted by itself, because an offset
    // there has no fixed size on the generic curve. The conversion clamps, so p = 0.9 with pos =
    // 0.3 ends the ring at the top of the dial.
    const float p = orvo_to_norm(row, static_cast<float>(x));
    const float down = orvo_norm_to_spec_norm(spec, row, p + ring->neg);
    const float up = orvo_norm_to_spec_norm(spec, row, p + ring->pos);
    const float a = knob_angle(std::min(down, up)), b = knob_angle(std::max(down, up));
    polyline(dl, arc_points({cx, cy}, r + 4, a, b, arc_segments(std::fabs(b - a))), at_alpha(ring->colour, 158), 2.5f);
    if (ring->live != 0.0f && snapshot.valid) {
      const float q = clamp_to(orvo_norm_to_spec_norm(spec, row, p + ring->live), 0.0f, 1.0f);
      const ImVec2 dot = point_on_circle({cx, cy}, r + 4, knob_angle(q));
      dl->AddCircleFilled(dot, 4.5f, im(at_alpha(orvo_colour::highlight, 45)));
      dl->AddCircleFilled(dot, 2.4f, im(orvo_colour::highlight));
    }
  }
  const bool hot = resp.hot();
  orvo_knob_face(dl, cx, cy, size, vpos, origin, hot, accent);

  // `page` is const here, so the knob reacts to the drag but does not end it. The drop has to be
  // seen in the very frame the button goes up.
  if (page.source_drag.on && orvo_destination_of_row(row)) {
    const std::size_t s = page.source_drag.source;
    const ImVec2 m = ImGui::GetIO().MousePos;
    // The hit area is cut to the clip rectangle, so the hidden part of a scrolled knob takes no
    // drop.
    const ImVec2 clip_min = dl->GetClipRectMin(), clip_max = dl->GetClipRectMax();
    const float reach = r + 8;
    const bool over = m.x >= std::max(cx - reach, clip_min.x) && m.x <= std::min(cx + reach, clip_max.x) &&
                      m.y >= std::max(cy - reach, clip_min.y) && m.y <= std::min(cy + reach, clip_max.y);
    dl->AddCircle({cx, cy}, r + 7, im(at_alpha(orvo_source_colour(s), over ? 242 : 102)), 0, over ? 2.0f : 1.0f);
    if (over && pointer_released() && s >= 1 && s < kOrvoSourceCount) {
      // A pair that is already routed keeps its amount; without this test a second drop would send
      // the default depth for it.
      const bool exists = std::any_of(snapshot.rows.begin(), snapshot.rows.end(),
                                      [&](const ModRow& mod) { return mod.src == s && mod.dst == row; });
      if (!exists) ctx.run_command_sync("synth_patch", orvo_mod_patch_args(track, s, name, orvo_drop_amount(s)));
    }
  }

  // The same threshold as `wide` in orvo_knob_face, so texts and face change size together.
  const bool big = size >= 44.0f;
  const std::string value_text = orvo_format_value(row, x);
  const float ty = cy + r + (big ? 11.0f : 9.0f);
  const Rgba value_colour = hot ? orvo_colour::highlight
                                : (std::fabs(x - spec.default_value) > 1e-6 ? orvo_colour::bright : orvo_colour::text);
  family_text(dl, FontFamily::monospace, {cx, ty}, kCentre, value_text, big ? 11.0f : 9.5f, value_colour);
  if (!caption.empty())
    spaced_text(dl, {cx, ty + (big ? 14.0f : 12.5f)}, kCentre, caption, 8.8f, 1.6f, hot ? orvo_colour::text : orvo_colour::dim);

  // Derived from the knob's own id, which keeps the menus of different knobs apart.
  const ImGuiID popup = derived_id(id, "menu");
  if (resp.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopupEx(popup);
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    KnobMenuRequests asked;
    orvo_knob_menu(snapshot.rows, row, name, asked);
    ImGui::EndPopup();
    // Carried out after EndPopup, when the menu has finished walking snapshot.rows; `asked.remove`
    // holds its own copy of the row.
    if (asked.remove) orvo_remove_mod(ctx, track, *asked.remove);
    if (asked.reset) reset_to_default(ctx, spec);
  }

  if (resp.hovered)
    hover_text(resp, hover_body(spec, value_text, snapshot, row, ring.has_value()), ring ? kOrvoKnobModHint : kKnobHint);
  return x;
}

// Source indices past the end are capped to the last source. An amount of zero is what
// orvo_remove_mod sends to take a pair off.
Json orvo_mod_patch_args(std::string_view track, std::size_t source, std::string_view destination, double amount) {
  Json mod = Json::object();
  mod["from"] = std::string(kOrvoModSources[std::min(source, kOrvoSourceCount - 1)]);
  mod["to"] = std::string(destination);
  if (amount == 0.0)
    mod["amount"] = 0;
  else
    mod["amount"] = amount;
  Json args = Json::object();
  args["track"] = std::string(track);
  args["mods"] = Json::array({mod});
  return args;
}

void orvo_remove_mod(PanelCtx& ctx, std::string_view track, const ModRow& row) {
  const std::optional<std::size_t> destination = orvo_destination_of_row(row.dst);
  const ParamMap& params = ctx.command_context().params;
  // The command names a source and a destination but no slot, so it fits only if the pair's lookup
  // lands on this row's slot.
  if (destination && orvo_mod_pair_slot(params, row.src, *destination) == row.slot) {
    ctx.run_command_sync("synth_patch", orvo_mod_patch_args(track, row.src, OrvoParamTable[row.dst].name, 0));
    return;
  }
  Json reset = Json::object();
  // Each slot owns four consecutive rows: slot 3 covers kOrvoModFirstRow + 12 to + 15.
  for (std::size_t f = 0; f < 4; ++f) {
    const ParamSpec& spec = OrvoParamTable[kOrvoModFirstRow + 4 * row.slot + f];
    reset[std::string(spec.name)] = spec.default_value;
  }
  ctx.set_params_json(reset);
}

}  // namespace hm
