/*
 * Turns wavetable previews into pictures: a stack of frames receding into the distance, with the
 * chosen frame glowing on top. orvo_osc_picture reads an oscillator's table and position, gets the
 * preview through orvo_table_preview and has paint_table_stack fill a cached picture, then draws
 * the modulated position over it with paint_table_frame. Both painters take their perspective from
 * table_frame_geometry and scale by one peak for the whole table, so the moving line fits the
 * still stack. Previews of user tables are built on demand and kept in the panel state.
 */
#include "panels/orvo/table_picture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "engine/util/numerics.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/widgets/cache_key.h"

namespace hm {
namespace {

constexpr Rgba kOffColour = rgb(0x3C6173);
constexpr Rgba kFarColour = rgb(0x1C4A6E);
constexpr std::size_t kFramePoints = 128;

float preview_peak(const TablePreview& preview) {
  // The small floor lets a silent table divide to a flat line instead of dividing by zero. One
  // peak serves all frames, so a quiet frame still looks quieter than a loud one.
  float peak = 1e-6f;
  for (float v : preview.points) peak = nan_max(peak, std::fabs(v));
  return peak;
}

// Sample 2i of frame f, the frame clamped into the preview.
float frame_sample(const TablePreview& preview, std::size_t f, std::size_t i) {
  const std::size_t frames = std::max<std::size_t>(preview.frames, 1);
  // A frame past the end reads the last one: frame 9 of a 4-frame preview reads frame 3. Samples
  // missing from the data count as 0.
  const std::size_t at = std::min(f, frames - 1) * kPreviewPoints + 2 * i;
  return at < preview.points.size() ? preview.points[at] : 0.0f;
}

// Dividing by 127, one less than the point count, puts the last point exactly on the right edge.
// Screen y grows downwards, so the scaled sample is subtracted to make positive values rise.
std::vector<ImVec2> frame_points(const TablePreview& preview, std::size_t f, const FrameGeometry& g, float peak) {
  std::vector<ImVec2> pts(kFramePoints);
  for (std::size_t i = 0; i < kFramePoints; ++i)
    pts[i] = {g.left + static_cast<float>(i) * g.width / 127.0f,
              g.baseline - frame_sample(preview, f, i) / peak * g.amplitude};
  return pts;
}

// The power bends the spacing so that frames near the front stand further apart: halfway through
// the table gives 0.5^0.8, about 0.57. A last of 0 would divide by zero, so a flat table must not
// come here.
float depth_of(std::size_t f, std::size_t last) {
  return std::pow(static_cast<float>(f) / static_cast<float>(last), 0.8f);
}

std::string_view default_slot_name(std::size_t slot) {
  static constexpr std::string_view kNames[] = {"User 1", "User 2", "User 3"};
  return kNames[std::min<std::size_t>(slot, 2)];
}

}  // namespace

// The faint stroke, four times as wide, goes down first so that the sharp line lies on top of it.
void push_glow_line(ImDrawList& shapes, std::span<const ImVec2> points, Rgba colour, float width) {
  if (points.size() < 2) return;
  const int n = static_cast<int>(points.size());
  const Rgba opaque{colour.r, colour.g, colour.b, 255};
  const bool visible = width > 0.0f && colour.a > 0;
  shapes.AddPolyline(points.data(), n, im(colour.a > 0 ? at_alpha(opaque, 17) : colour), ImDrawFlags_None,
                     visible ? 4.0f * width : 0.0f);
  shapes.AddPolyline(points.data(), n, im(colour), ImDrawFlags_None, visible ? width : 0.0f);
}

// Each point gives two vertices, an even one on the curve and an odd one on the base, and each gap
// between points gives two triangles. The first gap uses 0, 2, 1 and 1, 2, 3. The colour fades
// from curve to base because the vertices carry different colours.
void push_fill_under_curve(ImDrawList& shapes, std::span<const ImVec2> points, float base_y, Rgba top, Rgba bottom) {
  if (points.size() < 2) return;
  std::vector<MeshVertex> v;
  v.reserve(points.size() * 2);
  for (const ImVec2& p : points) {
    v.push_back({p, top});
    v.push_back({{p.x, base_y}, bottom});
  }
  std::vector<std::uint32_t> idx;
  idx.reserve((points.size() - 1) * 6);
  for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
    const std::uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    idx.insert(idx.end(), {a, c, b, b, c, d});
  }
  add_mesh(&shapes, v, idx);
}

// p runs from 0 at the front to 1 at the back, where frames are higher, narrower and lower in
// amplitude. In a 200 by 100 rectangle the baseline goes from 72 to 20 points below the top, the
// width from 180 to 124 and the amplitude from 20 to 7.6. The left inset grows by half of what the
// width loses, which keeps the frames centred.
FrameGeometry table_frame_geometry(const Rect& r, float p, bool flat) {
  const float x0 = r.min.x, y0 = r.min.y, y1 = r.max.y, W = r.width(), H = r.height();
  if (flat) return {x0 + 10, W - 20, (y0 + y1) / 2 + 4, 0.36f * H};
  const float front = y1 - 0.28f * H, back = y0 + 0.2f * H;
  return {x0 + 10 + 0.14f * W * p, W - 20 - 0.28f * W * p, front + p * (back - front), 0.2f * H * (1 - 0.62f * p)};
}

// Frames come out from last to first, spread evenly with both ends included. Adding (N - 1) / 2
// before the division rounds to the nearest frame: showing 4 of 10 frames gives 9, 6, 3, 0. A
// table with no more frames than the limit lists each of them, and zero or one frame gives just 0.
std::vector<std::size_t> table_stack_frames(std::uint64_t frames) {
  const std::size_t F = static_cast<std::size_t>(std::max<std::uint64_t>(frames, 1));
  const std::size_t L = F - 1;
  const std::size_t N = std::min(F, kStackFramesShown);
  std::vector<std::size_t> out;
  for (std::size_t k = N; k-- > 0;) out.push_back(F >= 2 ? (k * L + (N - 1) / 2) / (N - 1) : 0);
  return out;
}

void paint_table_stack(ImDrawList& shapes, const Rect& r, const TablePreview& preview, std::size_t frame_index,
                       Rgba colour, bool on) {
  const std::uint64_t F = preview.frames;
  const std::size_t L = static_cast<std::size_t>(std::max<std::uint64_t>(F, 1) - 1);
  const bool flat = F <= 1;
  const float peak = preview_peak(preview);
  const float x0 = r.min.x, x1 = r.max.x, y0 = r.min.y, H = r.height();
  if (!flat) {
    // The horizon sits at the baseline of the rearmost frame, so this 0.2 must match the one in
    // table_frame_geometry.
    const float yh = y0 + 0.2f * H;
    const Rgba glow = at_alpha(orvo_colour::highlight, on ? 11 : 5);
    const MeshVertex v[] = {{{x0, y0}, {}}, {{x1, y0}, {}}, {{x1, yh}, glow}, {{x0, yh}, glow}};
    static constexpr std::uint32_t kQuad[] = {0, 1, 2, 0, 2, 3};
    add_mesh(&shapes, v, kQuad);
    shapes.AddLine({x0 + 8, yh}, {x1 - 8, yh}, im(at_alpha(orvo_colour::highlight, 15)), 1.0f);
  }
  const Rgba c = on ? colour : kOffColour;
  // The order is back to front, and the nearly opaque fill of each frame hides what lies behind
  // it.
  for (std::size_t f : table_stack_frames(F)) {
    const float d = flat ? 0.0f : static_cast<float>(f) / static_cast<float>(L);
    const FrameGeometry g = table_frame_geometry(r, flat ? 0.0f : std::pow(d, 0.8f), flat);
    const std::vector<ImVec2> pts = frame_points(preview, f, g, peak);
    const Rgba c1 = lerp_color(c, kFarColour, 0.55f + 0.4f * d);
    const Rgba c2 = lerp_color(c1, orvo_colour::track, 0.55f + 0.3f * d);
    push_fill_under_curve(shapes, pts, r.max.y - 1, at_alpha(c2, 234), at_alpha(orvo_colour::track, 249));
    // The outline fades with depth, from an alpha of about 184 at the front to 56 at the back.
    const int alpha = saturating_cast<int>(255.0f * (0.72f - 0.5f * d));
    shapes.AddPolyline(pts.data(), static_cast<int>(pts.size()),
                       im(at_alpha(lerp_color(c, kFarColour, std::min(1.1f * d, 0.9f)), alpha)), ImDrawFlags_None,
                       1.0f);
  }
  // The chosen frame is drawn last, even if the stack left it out.
  const std::size_t g = std::min(frame_index, L);
  const FrameGeometry geo = table_frame_geometry(r, flat ? 0.0f : depth_of(g, L), flat);
  const std::vector<ImVec2> pts = frame_points(preview, g, geo, peak);
  // The curve reaches at most one amplitude below its baseline, so the base at 1.05 stays under
  // it. Fading to transparent there leaves the nearer frames visible.
  push_fill_under_curve(shapes, pts, geo.baseline + 1.05f * geo.amplitude, at_alpha(c, on ? 66 : 25), Rgba{});
  push_glow_line(shapes, pts, on ? lerp_color(c, orvo_colour::highlight, 0.25f) : orvo_colour::dim, 1.8f);
}

// Blends the two frames around x instead of jumping to the nearest. With 5 frames, x = 0.4 gives d
// = 1.6, so the line is 40% frame 1 and 60% frame 2. At x = 1 both indices are the last frame.
// Fewer than two frames draw nothing, which also keeps the division by L valid.
void paint_table_frame(ImDrawList& dl, const Rect& r, const TablePreview& preview, float x) {
  if (preview.frames < 2) return;
  const float peak = preview_peak(preview);
  const std::size_t L = static_cast<std::size_t>(preview.frames - 1);
  const float d = clamp_to(nan_max(x, 0.0f), 0.0f, 1.0f) * static_cast<float>(L);
  const std::size_t i0 = std::min(saturating_cast<std::size_t>(d), L);
  const float frac = d - static_cast<float>(i0);
  const std::size_t i1 = std::min(i0 + 1, L);
  const FrameGeometry g = table_frame_geometry(r, std::pow(d / static_cast<float>(L), 0.8f), false);
  std::vector<ImVec2> pts(kFramePoints);
  for (std::size_t i = 0; i < kFramePoints; ++i) {
    const float a = frame_sample(preview, i0, i), b = frame_sample(preview, i1, i);
    pts[i] = {g.left + static_cast<float>(i) * g.width / 127.0f, g.baseline - (a + (b - a) * frac) / peak * g.amplitude};
  }
  dl.AddPolyline(pts.data(), static_cast<int>(pts.size()), im(at_alpha(orvo_colour::highlight, 20)), ImDrawFlags_None,
                 5.0f);
  dl.AddPolyline(pts.data(), static_cast<int>(pts.size()), im(orvo_colour::highlight), ImDrawFlags_None, 1.4f);
}

std::shared_ptr<const TablePreview> build_user_preview(const UserTable& table) {
  std::vector<Spectrum> frames;
  for (const std::vector<Complex>& spectrum : user_table_spectra(table)) frames.push_back(frame_from_spectrum(spectrum));
  return table_preview_frames(frames);
}

// Frame count and data size join the name, so a table remade at another size under the same name
// gets a new preview.
std::string user_preview_key(const UserTable& table) {
  return table.name + ":" + std::to_string(table.frames) + ":" + std::to_string(table.data.size()) + ":" +
         std::to_string(cache_key_id(table.data, 0));
}

// Callers use the result without a null check. An empty user slot, or an index past the slots,
// shows the picture of factory table 0.
std::shared_ptr<const TablePreview> orvo_table_preview(OrvoPanelState& state, std::size_t index) {
  if (index < kFactoryTableCount) return WavetableBank::preview(index);
  const std::size_t slot = index - kFactoryTableCount;
  if (slot >= state.user_tables.size() || !state.user_tables[slot]) return WavetableBank::preview(0);
  const UserTable& table = *state.user_tables[slot];
  std::string key = user_preview_key(table);
  if (auto it = state.user_preview_cache.find(key); it != state.user_preview_cache.end()) return it->second;
  // The cache is emptied whole once it has passed the limit. Previews already handed out stay
  // alive through their shared pointers.
  if (state.user_preview_cache.size() > kUserPreviewLimit) state.user_preview_cache.clear();
  auto made = build_user_preview(table);
  state.user_preview_cache.insert_or_assign(std::move(key), made);
  return made;
}

// An empty slot or a nameless table gets its default name, and an index past the third slot also
// reads "User 3".
std::string orvo_table_display_name(const OrvoPanelState& state, std::size_t index) {
  if (index < kFactoryTableCount) return std::string(factory_table_facts(index).name);
  const std::size_t slot = index - kFactoryTableCount;
  if (slot < state.user_tables.size() && state.user_tables[slot] && !state.user_tables[slot]->name.empty())
    return state.user_tables[slot]->name;
  return std::string(default_slot_name(slot));
}

void orvo_osc_picture(PanelCtx& ctx, OrvoPanelState& state, const ModSnapshot& snapshot, const Rect& r,
                      std::size_t osc, Rgba colour, bool on) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(r.min, r.max, true);
  dl->AddRectFilled(r.min, r.max, im(orvo_colour::track), 4.0f);
  // Each oscillator's rows open with its switch, its table and its position.
  const std::size_t table_row = kOrvoOscFirstRow + std::min<std::size_t>(osc, 2) * kOrvoOscRows + 1;
  const std::size_t pos_row = table_row + 1;
  const std::size_t t = round_to<std::size_t>(ctx.param_value(OrvoParamTable[table_row].name));
  const std::shared_ptr<const TablePreview> preview = orvo_table_preview(state, t);
  const double position = ctx.param_value(OrvoParamTable[pos_row].name);
  const std::uint64_t frames = preview->frames;
  // Rounds to the nearest whole frame: position 0.4 in 5 frames is 1.6, so frame 2. Zero frames
  // are handled apart because frames - 1 would wrap around.
  const std::size_t g =
      frames == 0 ? 0 : round_to<std::size_t>(clamp_to(nan_max(position, 0.0), 0.0, 1.0) * static_cast<double>(frames - 1));
  // Holds what the still picture depends on. The position enters as a frame number, so a move
  // within one frame keeps the key, and the live value is left out because it is drawn separately.
  const std::uint64_t key = PictureKey("swell")
                                .add(orvo_table_display_name(state, t))
                                .add(static_cast<std::uint64_t>(t))
                                .add(std::max<std::uint64_t>(frames, 1))
                                .add(static_cast<std::uint64_t>(g))
                                .add(std::round(r.min.x))
                                .add(std::round(r.min.y))
                                .add(std::round(r.max.x))
                                .add(std::round(r.max.y))
                                .add(colour)
                                .add(static_cast<std::uint64_t>(on))
                                .value();
  // The id depends on the oscillator alone, so it stays the same while the key changes with the
  // content.
  const std::uint64_t id = PictureKey("swell").add(static_cast<std::uint64_t>(osc)).value();
  const Rect inner = r.expand(-1.0f);
  state.picture_cache.paint(*dl, id, key,
                            [&](ImDrawList& shapes) { paint_table_stack(shapes, inner, *preview, g, colour, on); });
  if (on && snapshot.valid) {
    const double live = orvo_live_value(snapshot, pos_row, position);
    // A live value within 0.004 of the set position draws no second line: 0.503 against 0.5 is
    // ignored.
    if (std::fabs(live - position) > 0.004) paint_table_frame(*dl, inner, *preview, static_cast<float>(live));
  }
  // The outline comes after the picture so that nothing covers it.
  dl->AddRect(r.min, r.max, im(orvo_colour::outline), 4.0f, 0, 1.0f);
  dl->PopClipRect();
}

}  // namespace hm
