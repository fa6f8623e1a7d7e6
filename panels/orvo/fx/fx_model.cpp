// The FX view's rules that need no drawing: captions, orders, the open effect and the layout.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/describe.h"
#include "panels/orvo/fx/fx_view.h"
#include "panels/orvo/modview/source_texts.h"

namespace hm {
namespace {

constexpr std::size_t kReverb = 8;

constexpr std::array<std::string_view, kRackUnits> kDescriptions = {
    "Drive into one of ten shapes, from soft tape to fold and bit crush",
    "A post filter with its own drive: the classic sweep after the synth",
    "Detuned delayed copies, for width and shimmer",
    "Moving notches: the swirl",
    "A short swept comb: the jet",
    "Low, mid and high shaping",
    "Glue or squash; multiband for the big upward sound",
    "Echoes in time with the song, ping-pong optional",
    "Room to hall to endless",
    "A reverb that climbs: pitched-up feedback in the tail",
    "Wide, still stereo from short modulated delays",
    "Frequency shift or ring modulation: metallic and off the grid",
    "Tuned strings that ring along with the notes",
    "Rhythmic snibs from a pattern",
    "Wow, flutter and saturation of an old machine",
    "An envelope-following wah",
    "Sidechain-style ducking in time, or from a real key",
};

void strip_leading(std::string_view& s, std::string_view part) {
  if (part.empty()) return;
  while (s.starts_with(part)) s.remove_prefix(part.size());
}
void strip_trailing(std::string_view& s, std::string_view part) {
  while (s.ends_with(part)) s.remove_suffix(part.size());
}

std::size_t index_in(const RackOrder& order, std::size_t effect) {
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), effect) - order.begin());
}

}  // namespace

std::string_view orvo_fx_description(std::size_t effect) {
  return effect < kDescriptions.size() ? kDescriptions[effect] : std::string_view{};
}

std::string orvo_fx_caption(std::size_t row, std::size_t effect) {
  if (row >= kOrvoParamCount) return {};
  std::string_view s = OrvoParamTable[row].name;
  strip_leading(s, "fx_");
  strip_leading(s, orvo_rack_unit_name(effect));
  strip_leading(s, "_");
  for (std::string_view end : {"_ms", "_db", "_hz", "_s"}) strip_trailing(s, end);
  std::string out(s);
  std::replace(out.begin(), out.end(), '_', ' ');
  return orvo_upper_ascii(out);
}

double orvo_row_value(PanelCtx& ctx, std::size_t row) {
  return row < kOrvoParamCount ? ctx.param_value(OrvoParamTable[row].name) : 0.0;
}

std::size_t orvo_fx_on_row(std::size_t effect) { return kOrvoRackFirstRow + kOrvoRackOffsets[effect]; }
std::size_t orvo_fx_pos_row(std::size_t effect) { return orvo_fx_on_row(effect) + 1; }

std::optional<RackOrder> orvo_fx_drop_order(const RackOrder& order, std::size_t dragged, std::size_t target) {
  const std::size_t from = index_in(order, dragged), to = index_in(order, target);
  if (dragged == target || from >= order.size() || to >= order.size()) return std::nullopt;
  std::vector<std::uint64_t> rest;
  for (std::uint64_t e : order)
    if (e != dragged) rest.push_back(e);
  const auto p = static_cast<std::size_t>(std::find(rest.begin(), rest.end(), target) - rest.begin());
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(from < to ? p + 1 : p), dragged);
  RackOrder out{};
  std::copy(rest.begin(), rest.end(), out.begin());
  return out;
}

std::optional<RackOrder> orvo_fx_move(const RackOrder& order, std::size_t effect, int direction) {
  const std::size_t at = index_in(order, effect);
  if (at >= order.size()) return std::nullopt;
  if ((direction < 0 && at == 0) || (direction > 0 && at + 1 == order.size()) || direction == 0) return std::nullopt;
  RackOrder out = order;
  std::swap(out[at], out[direction < 0 ? at - 1 : at + 1]);
  return out;
}

Json orvo_fx_order_args(std::string_view track, const RackOrder& order) {
  Json names = Json::array();
  for (std::uint64_t e : order) names.push_back(std::string(orvo_rack_unit_name(e)));
  return Json{{"track", std::string(track)}, {"fx_order", names}};
}

std::size_t orvo_fx_open_effect(std::optional<std::size_t> focus, const RackOrder& order,
                                const std::array<bool, kRackUnits>& on) {
  if (focus && *focus < kRackUnits) return *focus;
  for (std::uint64_t e : order)
    if (on[e]) return e;
  return kReverb;
}

FxTileLayout orvo_fx_tile_layout(float width) {
  FxTileLayout l;
  l.wide = width / static_cast<float>(kRackUnits) >= 74.0f;
  l.columns = l.wide ? kRackUnits : 9;
  l.card_height = l.wide ? 80.0f : 130.0f;
  return l;
}

Rect orvo_fx_tile_rect(const FxTileLayout& layout, const Rect& inner, std::size_t k) {
  const float cols = static_cast<float>(layout.columns);
  const float w = (inner.width() - (cols - 1.0f) * 10.0f) / cols;
  const float x = inner.min.x + static_cast<float>(k % layout.columns) * (w + 10.0f);
  const float y = inner.min.y + static_cast<float>(k / layout.columns) * 50.0f;
  return {{x, y}, {x + w, y + kFxTileHeight}};
}

FxCards orvo_fx_cards(const Rect& rect, float T, std::size_t also_on) {
  const float x0 = rect.min.x, x1 = rect.max.x, y1 = rect.max.y, W = x1 - x0;
  const float side = std::min(380.0f, std::max(260.0f, 0.3f * W));
  const float avail = y1 - T;
  const float h = also_on > 0 ? std::min(avail, std::min(330.0f, std::max(220.0f, 0.46f * avail))) : avail;
  FxCards c;
  c.detail = {{x0, T}, {x0 + W - side - 10.0f, T + h}};
  if (also_on > 0 && avail - h > 120.0f) c.also_on = Rect{{x0, T + h + 10.0f}, {x0 + W - side - 10.0f, y1}};
  c.output = {{x0 + W - side, T}, {x1, y1}};
  return c;
}

FxKnobGrid orvo_fx_knob_grid(const Rect& inner, std::size_t n) {
  FxKnobGrid g;
  const float count = static_cast<float>(std::max<std::size_t>(n, 1));
  const float fit = std::max(std::floor(inner.width() / 102.0f), 1.0f);
  g.per_line = static_cast<std::size_t>(std::min(fit, count));
  g.lines = static_cast<std::size_t>(std::ceil(count / static_cast<float>(g.per_line)));
  const float top = inner.min.y + 58.0f;
  const float room = inner.max.y - top;
  const float size = room / static_cast<float>(g.lines) - 44.0f;
  g.size = std::isnan(size) ? 30.0f : std::clamp(size, 30.0f, 58.0f);
  g.pitch = g.size + 46.0f;
  g.top = top + std::max((room - static_cast<float>(g.lines) * g.pitch) / 2.0f, 0.0f);
  return g;
}

}  // namespace hm
