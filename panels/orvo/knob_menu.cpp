/*
 * Builds the contents of a knob's popup and reports clicks through `out`, leaving the changes
 * themselves to the caller.
 */
#include <imgui.h>

#include <string>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "panels/orvo/knob.h"

namespace hm {

// A source index outside the table is shown as "none" rather than read.
std::string orvo_knob_menu_remove_text(const ModRow& row, std::string_view name) {
  const std::string_view source = row.src < kOrvoSourceCount ? kOrvoModSources[row.src] : "none";
  return "Remove " + std::string(source) + " \xE2\x86\x92 " + std::string(name) + "  (" +
         orvo_format_mod_amount(row.dst, row.amt) + ")";
}

void orvo_knob_menu(std::span<const ModRow> rows, std::size_t row, std::string_view name, KnobMenuRequests& out) {
  bool any = false;
  for (const ModRow& r : rows) {
    if (r.dst != row) continue;
    any = true;
    // ImGui derives a button's id from its label, and two slots can yield the same label; the slot
    // number keeps them distinct.
    ImGui::PushID(static_cast<int>(r.slot));
    if (ImGui::Button(orvo_knob_menu_remove_text(r, name).c_str())) {
      out.remove = r;
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
  if (!any) ImGui::TextUnformatted("No modulation yet: drag a source (an LFO, an envelope, a macro) onto this knob.");
  if (ImGui::Button("Reset to default")) {
    out.reset = true;
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace hm
