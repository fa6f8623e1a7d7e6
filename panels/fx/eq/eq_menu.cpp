// The EQ graph's pop-up menu: on a band that is on, its type, slope, placement, dynamics,
// bypass, listening and deleting; anywhere else, adding a band of a chosen type there.
#include <imgui.h>

#include <cmath>
#include <string>

#include "panels/fx/eq/eq_frame.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// The text is passed as a begin and end pair, since a view need not end in a null. The colour and
// font are popped in the reverse order of their pushes.
void header(std::string_view text, Rgba colour) {
  ImGui::PushFont(theme_font(FontFamily::proportional, 11.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, im(colour));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::Separator();
}

// The copy supplies the terminating null that Selectable needs and a view does not promise.
bool selectable(std::string_view label, bool selected) {
  const std::string text(label);
  return ImGui::Selectable(text.c_str(), selected);
}

void write(EqBandOpCtx ops, std::size_t band, std::size_t field, double value) {
  const EqFieldPair pair[] = {{field, value}};
  set_eq_band_fields(ops, band, pair);
}

// Index i counts from 0 and the title from 1. The marks come from b, the band as read at the start
// of the frame.
void band_menu(std::size_t i, const EqBandParams& b, EqBandOpCtx ops) {
  header("Band " + std::to_string(i + 1) + "  \xC2\xB7  " + format_hz(b.freq), eq_band_colour(i));
  if (ImGui::BeginMenu("Type")) {
    for (std::size_t t = 0; t < kEqTypeLabels.size(); ++t)
      if (selectable(kEqTypeLabels[t], b.type == t)) set_eq_band_type(ops, i, b, static_cast<std::uint8_t>(t));
    ImGui::EndMenu();
  }
  // Slope stores the value found in kEqSlopeValues at the label's position, whereas type and
  // placement store the position itself. The two slope tables must therefore keep the same order.
  if ((b.type == kEqLowCut || b.type == kEqHighCut) && ImGui::BeginMenu("Slope")) {
    for (std::size_t s = 0; s < kEqSlopeValues.size(); ++s)
      if (selectable(kEqSlopeLabels[s], b.slope == kEqSlopeValues[s])) write(ops, i, kEqSlope, kEqSlopeValues[s]);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Placement")) {
    for (std::size_t p = 0; p < kEqPlaceLabels.size(); ++p)
      if (selectable(kEqPlaceLabels[p], b.place == p)) write(ops, i, kEqPlace, static_cast<double>(p));
    ImGui::EndMenu();
  }
  if (eq_type_has_gain(b.type)) {
    // Dynamics have no switch of their own: a range beyond 0.05 dB either way counts as on.
    // Turning it off writes 0 and loses the old range, so a band at 4 dB comes back at -6.
    const bool dynamic = std::fabs(b.dyn_range) > 0.05;
    if (selectable("Dynamic", dynamic)) write(ops, i, kEqDynRange, dynamic ? 0.0 : -6.0);
  }
  if (selectable("Bypass band", b.bypass)) write(ops, i, kEqBypass, b.bypass ? 0.0 : 1.0);
  // One parameter holds the listened band for the whole EQ, so choosing band 3 writes 3 and
  // replaces any other, and choosing it again writes 0.
  const bool listening = eq_solo_number(ops.panel.param_value("solo_band")) == i + 1;
  if (selectable("Listen to band", listening)) {
    Json solo = Json::object();
    solo["solo_band"] = listening ? 0.0 : static_cast<double>(i + 1);
    ops.panel.set_params_json(solo);
  }
  ImGui::Separator();
  // A Button does not close its popup as a Selectable does, so the popup is closed explicitly.
  if (ImGui::Button("Delete band")) {
    delete_eq_band(ops, i);
    ImGui::CloseCurrentPopup();
  }
}

// Each button adds its type at the given frequency and gain, which are those of the point where
// the menu was opened.
void add_menu(EqBandOpCtx ops, std::string_view track, double hz, double db) {
  header("Add a band at " + format_hz(hz), palette::text_dim);
  for (std::size_t t = 0; t < kEqTypeLabels.size(); ++t) {
    const std::string label(kEqTypeLabels[t]);
    if (ImGui::Button(label.c_str())) {
      request_eq_band_add(ops, track, kEqPluginTrack, static_cast<std::uint8_t>(t), hz, db);
      ImGui::CloseCurrentPopup();
    }
  }
}

}  // namespace

void eq_band_menu(std::optional<std::size_t> target, std::span<const EqBandParams> bands, EqBandOpCtx ops,
                  std::string_view track, double menu_hz, double menu_db) {
  // This is tested on each frame the menu is open, so if the target band goes off meanwhile, the
  // menu turns into the one for adding a band.
  if (target && *target < bands.size() && bands[*target].on) {
    band_menu(*target, bands[*target], ops);
  } else {
    add_menu(ops, track, menu_hz, menu_db);
  }
}

}  // namespace hm
