/*
 * Draws one column per microphone of the kit, each with a name, a mute button, a level knob and a
 * smaller pan knob. What is shown comes from the panel's cached view: the kit's balance under the
 * active mix with the user's settings laid over it. Edits do not touch that view; they go out as
 * druvon_mic_set commands, and the view passed in stays as it is for the rest of the frame.
 */
#include <algorithm>
#include <cmath>

#include "engine/dsp/druvon/kit_settings.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/util/number_text.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/druvon_sections.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr Rgba kMuteAccent = rgb(0xC97A3A);

// The kit's own balance of a mic under the active mix; 0 dB, centred and playing without one.
MicSettings kit_mic(const DruvonPanelState& st, std::string_view mic) {
  const auto it = st.view_settings.mics.find(mic);
  return it == st.view_settings.mics.end() ? MicSettings{} : it->second;
}

// The balance in force: the kit's with the user's own settings over it.
MicSettings present_mic(const DruvonPanelState& st, std::string_view mic) {
  return mic_settings(st.view_state, mic, kit_mic(st, mic));
}

// Row 0 is the level and other rows read the pan, which has to agree with the order of
// MicParamTable.
double row_value(const MicSettings& m, std::size_t row) { return row == 0 ? m.level_db : m.pan; }

// JSON has no number for infinity or NaN, so those are sent as null.
Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

void mic_knob(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, float cx, float cy, float size,
              std::string_view track, const std::string& mic, std::size_t row, std::string_view caption) {
  const ParamSpec& spec = MicParamTable[row];
  const std::string name(spec.name);
  const float r = size * 0.5f;
  const Response resp = interact({cx - r, cy - r}, {cx + r, cy + r}, widget_id("dru_mic", mic, std::to_string(row)));
  const DragOutcome outcome =
      DragState::step(resp, row_value(present_mic(st, mic), row), [&](double start, float, float dy, bool fine) {
        // Linear in the value itself: on a range from -1 to 1, moving down by half of kKnobTravel
        // lowers the value by 1. The clamp stops a long drag at the ends.
        return std::clamp(start - static_cast<double>(dy) * (spec.max - spec.min) / (fine ? kKnobFineTravel : kKnobTravel),
                          spec.min, spec.max);
      });
  // The field to change is named by the row's spec, so one command serves both knobs. The gesture
  // tag is added only for drags; a double-click sends none.
  const auto send = [&](double value, std::optional<std::uint64_t> serial) {
    Json args{{"track", std::string(track)}, {"mic", mic}, {name, number_or_null(value)}};
    if (serial) args["gesture"] = drag_tag(*serial);
    ctx.run_command_sync("druvon_mic_set", args);
  };
  if (const auto v = outcome.commit ? outcome.commit : outcome.send) send(*v, outcome.serial);
  // Back to the kit's own value, which drops the user's.
  if (resp.double_clicked) send(row_value(kit_mic(st, mic), row), std::nullopt);

  // Needed only for the mute colour: a muted mic turns its arc grey, yet the knob can still be
  // turned.
  const MicSettings now = present_mic(st, mic);
  const bool hot = resp.hot();
  draw_knob(dl, cx, cy, size, static_cast<float>(to_norm(spec, outcome.shown)), static_cast<float>(to_norm(spec, 0.0)),
            now.mute > 0.5 ? druvon_color::grey : druvon_color::accent, hot);
  spaced_label(dl, {cx, cy + r + 9.0f}, kCentre, caption, druvon_color::dim);
  family_text(dl, FontFamily::monospace, {cx, cy + r + 22.0f}, kCentre,
              row == 0 ? signed_db_text(outcome.shown) : pad_value_text(1, outcome.shown), 9.5f,
              hot ? palette::white : druvon_color::text);
  hover_text(resp, spec.help, "Drag up/down \xC2\xB7 double-click to reset");
}

void draw_mic_mixer(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, const Rect& box, std::string_view track) {
  if (!st.view_kit) return;
  const std::vector<std::string>& mics = st.view_kit->mics;
  // The bottom is kept at least 8 below the top, so a very low box cannot give an upside-down
  // card.
  const float left = box.min.x, right = box.max.x, T = box.min.y, B = std::max(box.max.y, T + 8.0f);
  dl->AddRectFilled({left, T + 8.0f}, {right, B}, im(druvon_color::card), 3.0f);
  dl->AddRect({left, T + 8.0f}, {right, B}, im(druvon_color::outline), 3.0f, 0, 1.0f);
  paint_text_aligned(dl, {left + 10.0f, T + 8.0f + 12.5f}, kLeftCentre,
                     "MIC MIXER  \xC2\xB7  " + std::to_string(mics.size()) + " MICS ON EVERY PAD", druvon_color::grey);

  const float L = left + 8.0f, R = right - 8.0f, W = R - L, C = T + 32.0f;
  // Dividing by at least 1 keeps the column width finite for a kit that lists no mics.
  const float w = W / static_cast<float>(std::max<std::size_t>(mics.size(), 1));
  // The level knob takes 0.3 of its column, at most 38, and leaves 58 of height: 26 above it and
  // 32 for the texts below. The floor of 22 wins over these limits, so a column 100 wide gives 30
  // and one 60 wide gives 22 instead of 18.
  const float s = std::max(std::min({0.3f * w, 38.0f, (B - 6.0f - C) - 58.0f}), 22.0f);
  const float ky = C + 26.0f + s / 2.0f;
  for (std::size_t i = 0; i < mics.size(); ++i) {
    const std::string& mic = mics[i];
    const float x = L + static_cast<float>(i) * w;
    if (i > 0) dl->AddLine({x, C + 2.0f}, {x, B - 8.0f}, im(druvon_color::outline), 1.0f);
    const bool muted = present_mic(st, mic).mute > 0.5;
    // The name gives way to the mute button on a narrow column.
    elided_text(dl, {{x + 10.0f, C}, {std::max(x + 10.0f, x + w - 34.0f), C + 16.0f}}, mic, 11.5f,
                muted ? druvon_color::grey : druvon_color::text);
    const Response mute =
        toggle_button({{x + w - 30.0f, C}, {x + w - 8.0f, C + 17.0f}}, widget_id("dru_micmute", mic, ""), "M", muted, kMuteAccent);
    hover_text(mute, "Mute this mic on every pad");
    // Sends the opposite of the state just drawn, the user's and the kit's mute combined.
    if (mute.clicked) ctx.run_command_sync("druvon_mic_set", Json{{"track", std::string(track)}, {"mic", mic}, {"mute", !muted}});
    mic_knob(ctx, dl, st, x + 0.3f * w, ky, s, track, mic, 0, "LEVEL");
    mic_knob(ctx, dl, st, x + 0.72f * w, ky, 0.8f * s, track, mic, 1, "PAN");
  }
}

}  // namespace hm
