#include "panels/orvo/fx/fx_cards.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/describe.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/theme/fonts.h"

namespace hm {
namespace {

struct Control {
  std::string_view caption;
  std::string_view name;
};
constexpr std::array<std::array<Control, 3>, 3> kOutputKnobs = {{
    {{{"LEVEL", "level_db"}, {"VELOCITY", "velocity_amp"}, {"MONO BELOW", "mono_below"}}},
    {{{"GLIDE", "glide_ms"}, {"PITCH", "pitch"}, {"FINE", "fine"}}},
    {{{"BEND", "bend_range"}, {"NOTE BEND", "mpe_bend_range"}, {"CHAOS RATE", "chaos_rate"}}},
}};

std::size_t row_named(std::string_view name) { return *orvo_param_index(name); }

// The effect's own rows, after its switch and its place.
std::vector<std::size_t> own_rows(std::size_t effect) {
  std::vector<std::size_t> rows;
  for (std::size_t r = orvo_fx_pos_row(effect) + 1; r < kOrvoRackFirstRow + kOrvoRackOffsets[effect + 1]; ++r)
    rows.push_back(r);
  return rows;
}

void knob(const FxCardContext& c, float x, float y, float size, std::size_t row, std::string_view caption, Rgba accent) {
  orvo_knob(c.ctx, c.page, c.snapshot, x, y, size, c.track, c.command, row, caption, accent);
}

// The switches and option rows of the open effect, left to right in one strip.
void option_strip(const FxCardContext& c, const Rect& inner, std::span<const std::size_t> rows, std::size_t effect) {
  float x = inner.min.x;
  const float top = inner.min.y + 23.0f, bottom = inner.min.y + 45.0f, cy = inner.min.y + 34.0f;
  for (std::size_t row : rows) {
    const ParamKind kind = orvo_param_kind(row);
    const std::string caption = orvo_fx_caption(row, effect);
    if (kind == ParamKind::Bool) {
      const float w = 6.5f * static_cast<float>(caption.size()) + 34.0f;
      orvo_latch(c.ctx, {{x, top}, {x + w, bottom}}, c.command, row, caption, orvo_colour::accent);
      x += w + 10.0f;
    } else if (kind == ParamKind::Enum) {
      spaced_text(c.ui, {x, cy}, kLeftCentre, caption, 8.8f, 1.6f, orvo_colour::dim);
      const float cw = text_width(FontFamily::proportional, 9.0f, caption);
      orvo_enum_dropdown(c.ctx, {{x + cw + 14.0f, top}, {x + cw + 14.0f + 118.0f, bottom}}, c.command, row,
                         orvo_colour::bright);
      x += cw + 144.0f;
    }
  }
}

}  // namespace

void orvo_fx_detail_card(const FxCardContext& c, const FxFrame& f, const Rect& card) {
  const std::size_t e = f.open;
  const bool on = f.on[e];
  const Rgba accent = on ? orvo_colour::accent : orvo_colour::dim;
  const Rect inner = orvo_section_card(c.ui, card, "", "", accent);
  const float x0 = card.min.x, T = card.min.y, R = card.max.x;
  orvo_lamp(c.ctx, {{x0 + 10.0f, T + 8.0f}, {x0 + 30.0f, T + 28.0f}}, c.command, orvo_fx_on_row(e), orvo_colour::accent);
  const Rect name = family_text(c.ui, FontFamily::proportional, {x0 + 34.0f, T + 18.0f}, kLeftCentre,
                                orvo_rack_unit_name(e), 16.0f, on ? orvo_colour::bright : orvo_colour::text);
  const auto place = static_cast<std::size_t>(std::find(f.order.begin(), f.order.end(), e) - f.order.begin());
  spaced_text(c.ui, {name.max.x + 12.0f, T + 19.0f}, kLeftCentre,
              std::to_string(place + 1) + " OF " + std::to_string(kRackUnits), 8.8f, 1.6f, orvo_colour::dim);

  static constexpr std::array<std::string_view, 2> glyphs = {"\xE2\x80\xB9", "\xE2\x80\xBA"};
  static constexpr std::array<std::string_view, 2> hovers = {"Earlier in the chain", "Later in the chain"};
  for (int i = 0; i < 2; ++i) {
    const float left = R - (i == 0 ? 64.0f : 36.0f);
    const Response b = orvo_chip({{left, T + 7.0f}, {left + 24.0f, T + 29.0f}},
                                 widget_id("orvo_fxmove", c.track, std::to_string(i)), glyphs[i], false);
    hover_text(b, hovers[i]);
    if (b.clicked)
      if (const auto order = orvo_fx_move(f.order, e, i == 0 ? -1 : 1))
        c.ctx.run_command_sync("synth_patch", orvo_fx_order_args(c.track, *order));
  }
  family_text(c.ui, FontFamily::proportional, {inner.min.x, inner.min.y + 8.0f}, kLeftCentre, orvo_fx_description(e),
              11.0f, orvo_colour::text);

  const std::vector<std::size_t> rows = own_rows(e);
  option_strip(c, inner, rows, e);
  std::vector<std::size_t> knobs;
  for (std::size_t r : rows)
    if (const ParamKind k = orvo_param_kind(r); k == ParamKind::Continuous || k == ParamKind::Stepped) knobs.push_back(r);

  const FxKnobGrid g = orvo_fx_knob_grid(inner, knobs.size());
  const float middle = inner.centre().x;
  std::size_t next = 0;
  for (std::size_t line = 0; line < g.lines && next < knobs.size(); ++line) {
    if (g.top + static_cast<float>(line + 1) * g.pitch > inner.max.y + 8.0f) break;
    const std::size_t k = std::min(knobs.size() - next, g.per_line);
    const float s = std::min(inner.width() / static_cast<float>(k), g.pitch);
    const float y = g.top + static_cast<float>(line) * g.pitch + g.size / 2.0f + 5.0f;
    for (std::size_t i = 0; i < k; ++i, ++next)
      knob(c, middle - static_cast<float>(k) * s / 2.0f + (static_cast<float>(i) + 0.5f) * s, y, g.size, knobs[next],
           orvo_fx_caption(knobs[next], e), accent);
  }
}

void orvo_fx_also_on_card(const FxCardContext& c, std::span<const std::size_t> effects, const Rect& card) {
  const Rect inner = orvo_section_card(c.ui, card, "", "ALSO ON  \xC2\xB7  IN SIGNAL ORDER", orvo_colour::accent);
  const auto lines = static_cast<std::size_t>(std::max(std::floor(inner.height() / 74.0f), 1.0f));
  const std::size_t shown = std::min(effects.size(), lines);
  for (std::size_t j = 0; j < shown; ++j) {
    const std::size_t e = effects[j];
    const float y = inner.min.y + 74.0f * static_cast<float>(j);
    const Response head = interact({inner.min.x, y + 6.0f}, {inner.min.x + 120.0f, y + 28.0f},
                                   widget_id("orvo_fxov", c.track, std::to_string(e)));
    family_text(c.ui, FontFamily::proportional, {inner.min.x, y + 17.0f}, kLeftCentre, orvo_rack_unit_name(e), 13.0f,
                head.hovered ? orvo_colour::highlight : orvo_colour::bright);
    hover_text(head, "Open it above");
    if (head.clicked) c.page.fx_focus = e;

    std::vector<std::size_t> knobs;
    for (std::size_t r : own_rows(e))
      if (orvo_param_kind(r) == ParamKind::Continuous) knobs.push_back(r);
    if (!knobs.empty()) {
      const float left = inner.min.x + 130.0f, width = inner.max.x - left;
      const auto per = static_cast<std::size_t>(std::max(std::floor(width / 78.0f), 1.0f));
      const std::size_t k = std::min(knobs.size(), per);
      const float s = std::min(width / static_cast<float>(knobs.size()), 78.0f);
      const float middle = left + width / 2.0f;
      for (std::size_t i = 0; i < k; ++i)
        knob(c, middle - static_cast<float>(k) * s / 2.0f + (static_cast<float>(i) + 0.5f) * s, y + 21.0f, 32.0f,
             knobs[i], orvo_fx_caption(knobs[i], e), orvo_colour::accent);
    }
    if (j + 1 < shown) {
      const float ly = std::round(y + 72.0f) + 0.5f;
      c.ui->AddLine({inner.min.x, ly}, {inner.max.x, ly}, im(orvo_colour::outline), 1.0f);
    }
  }
}

void orvo_fx_output_card(const FxCardContext& c, const Rect& card) {
  const Rect inner = orvo_section_card(c.ui, card, "", "OUTPUT AND VOICE", orvo_colour::highlight);
  const float p = (inner.height() - 40.0f) / 3.0f;
  const float pitch = std::isnan(p) ? 80.0f : std::clamp(p, 80.0f, 110.0f);
  const float s = std::min(inner.width() / 3.0f, 86.0f);
  const float middle = inner.centre().x;
  for (std::size_t r = 0; r < kOutputKnobs.size(); ++r) {
    if (inner.min.y + 2.0f + static_cast<float>(r + 1) * pitch > inner.max.y - 30.0f) break;
    const float y = inner.min.y + 2.0f + static_cast<float>(r) * pitch + 25.0f;
    for (std::size_t i = 0; i < 3; ++i)
      knob(c, middle - 1.5f * s + (static_cast<float>(i) + 0.5f) * s, y, 40.0f, row_named(kOutputKnobs[r][i].name),
           kOutputKnobs[r][i].caption, orvo_colour::highlight);
  }
  const float b = inner.max.y - 24.0f, x0 = inner.min.x;
  spaced_text(c.ui, {x0, b + 11.0f}, kLeftCentre, "VOICES", 8.8f, 1.6f, orvo_colour::dim);
  orvo_number_box(c.ctx, {{x0 + 54.0f, b}, {x0 + 98.0f, b + 22.0f}}, c.command, row_named("voices"));
  const float half = (inner.width() - 108.0f - 6.0f) / 2.0f;
  orvo_latch(c.ctx, {{x0 + 108.0f, b}, {x0 + 108.0f + half, b + 22.0f}}, c.command, row_named("glide_legato"),
             "LEGATO GLIDE", orvo_colour::highlight);
  orvo_latch(c.ctx, {{x0 + 114.0f + half, b}, {x0 + 114.0f + 2.0f * half, b + 22.0f}}, c.command, row_named("soft_clip"),
             "SOFT CLIP", orvo_colour::highlight);
}

}  // namespace hm
