#pragma once
// The widgets every Calmyr section shares: a warm, dark knob bound to a parameter, a segment
// selector and a lamp toggle bound to parameters, an unbound chip and tab strip, the section
// card, the wave picture, the value texts and the drag laws of the sections' handles.
#include <imgui.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/device/params.h"
#include "engine/dsp/calmyr/calmyr_voice.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/response.h"

namespace hm {

namespace calmyr_color {
inline constexpr Rgba well = rgb(0x0A0807);
inline constexpr Rgba hover = rgb(0x241E1A);
inline constexpr Rgba card = rgb(0x1D1815);
inline constexpr Rgba outline = rgb(0x302721);
inline constexpr Rgba edge = rgb(0x070505);
inline constexpr Rgba bright = rgb(0xF1E7DC);
inline constexpr Rgba dim = rgb(0xA8988A);
inline constexpr Rgba lamp_off = rgb(0x3A302A);
inline constexpr Rgba orange = rgb(0xFF5C35);
inline constexpr Rgba amber = rgb(0xF6BD5A);
inline constexpr Rgba caption = rgb(0x6F6359);
inline constexpr Rgba white = rgb(0xFFFFFF);
inline constexpr std::array<Rgba, 3> osc = {rgb(0xFF8F3F), rgb(0xF6BD5A), rgb(0xD93B4A)};
}  // namespace calmyr_color

// The id scope of every Calmyr widget; salts and names tell them apart inside it.
inline constexpr std::string_view kCalmyrScope = "calmyr";

// [any-thread] The premultiplied colour c at alpha n of 255.
Rgba calmyr_alpha(Rgba c, int n);

// [any-thread] The picture's mix of one oscillator, from the wave index (rounded, negative as 0)
// and the shape alone: no modulation and no smoothing, unlike the voice's own.
WaveMix calmyr_wave_mix(double wave, double shape);

// [any-thread] The value text of knobs and readouts, by the row's unit.
std::string calmyr_value_text(const ParamSpec& row, double v);

// [any-thread] Knob angle of a position 0..1: 270 degrees clockwise from lower left.
float calmyr_knob_angle(float t);

// [any-thread] Where a knob's arc starts: the position of 0 on a row reaching below 0, else the
// start of the track.
float calmyr_knob_origin(const ParamSpec& row);

// [gui-thread] Paints a knob; positions are 0..1.
void draw_calmyr_knob(ImDrawList* dl, float cx, float cy, float diameter, float position, float origin, Rgba accent,
                      bool hot, bool mark_on, float mark_position);

// [gui-thread] A knob bound to a Calmyr parameter; none (and nothing drawn) for a name that is not one.
std::optional<Response> calmyr_knob(PanelCtx& ctx, ImDrawList* ui, float cx, float cy, float diameter,
                                    const CommandContext& cmd, std::string_view name, std::string_view caption,
                                    Rgba accent, bool mark_on = false, float mark_position = 0.0f);

// [gui-thread] One complete gesture setting one parameter (null for a value that is not finite).
void calmyr_send_param(PanelCtx& ctx, std::string_view name, double value);

// [gui-thread] An enum selector over a parameter.
void calmyr_param_segments(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                           std::string_view name, std::span<const std::string_view> labels, Rgba accent);

// [gui-thread] A lamp toggle over a parameter; on above 0.5.
Response calmyr_param_lamp(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                           std::string_view name, std::string_view label, Rgba accent);

// [gui-thread] An unbound chip in the lamp's look.
Response calmyr_chip(ImDrawList* ui, const Rect& rect, std::string_view salt, std::string_view label, bool on,
                     Rgba accent);

// [gui-thread] The amber tab strip; the index of a newly clicked tab.
std::optional<std::size_t> calmyr_tab_strip(ImDrawList* ui, const Rect& rect, std::string_view salt,
                                            std::span<const std::string_view> labels, std::size_t selected);

// [gui-thread] Paints a titled card; answers its content rectangle.
Rect calmyr_section_card(ImDrawList* dl, const Rect& rect, std::string_view title, Rgba accent);

// [gui-thread] Fills between a polyline and the base line below it: two vertices per point, the
// upper one coloured by the point's index, the lower one `lower`.
void fill_to_base(ImDrawList* dl, std::span<const ImVec2> points, float base, FunctionRef<Rgba(std::size_t)> upper,
                  Rgba lower);

// [any-thread] The 97 points of the wave picture in rect.
std::array<ImVec2, 97> wave_picture_points(const Rect& rect, const WaveMix& mix);

// [gui-thread]
void draw_wave_picture(ImDrawList* dl, const Rect& rect, const WaveMix& mix, Rgba color, bool lit);

// The sections' drag laws: (value at the press, dx, dy, Shift) to a raw value before the unit's
// step and the row's range. `t` (and `s`) are the page's numbers.
namespace calmyr_law {
// [any-thread]
double bipolar_x(double v, float dx, bool fine, double t);
double unit_y(double v, float dy, bool fine, double t);
double unit_x(double v, float dx, bool fine, double t);
double curve(const ParamSpec& row, double v, double travel);
double time_x(const ParamSpec& row, double v, float dx, bool fine, double s, double t);
double range_x(const ParamSpec& row, double v, float dx, bool fine, double t);
double range_y(const ParamSpec& row, double v, float dy, bool fine, double t);
double semitone_y(double v, float dy, bool fine, double t, double lower);
}  // namespace calmyr_law

// [gui-thread] The knob-drag wrapper: one drag state per widget and parameter, so that two drags
// on one widget never share a start value or serial. Answers the value to show.
double calmyr_knob_drag(PanelCtx& ctx, const Response& response, std::string_view name, DragMapping law);

// [gui-thread] The parameter's value in the command context, else the row's default.
double calmyr_present_value(const CommandContext& cmd, const ParamSpec& row);

}  // namespace hm
