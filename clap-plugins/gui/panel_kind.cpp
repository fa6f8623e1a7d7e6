/*
 * Looks up the panel kind in a device's record and gives the frame colours for a kind, keeping no
 * state of its own.
 */
#include "clap-plugins/gui/panel_kind.h"

#include "engine/catalog/catalog.h"

namespace hm {

PanelKind panel_kind_for(std::string_view id) {
  const DeviceRecord* r = find_device_record(id);
  return r ? r->editor.kind : PanelKind::vocoder;
}

FrameColors frame_colors(PanelKind kind) {
  switch (kind) {
    case PanelKind::vocoder: return {0x070A12, 0x1A2233, 0x8C97AB, 0xE6EAF2};
    case PanelKind::voltarn: return {0x08090B, 0x1A1D22, 0x585F69, 0xE4E9EE};
    case PanelKind::snib: return {0x0B0D10, 0x20252D, 0x5A626E, 0xECEFF2};
    case PanelKind::orvo: return {0x061116, 0x152C35, 0x517077, 0xDDEEEF};
    case PanelKind::calmyr: return {0x0F0C0B, 0x302721, 0x6F6359, 0xF1E7DC};
    case PanelKind::pellum: return {0x0E0D0C, 0x2A2522, 0x746A63, 0xF2ECE6};
    case PanelKind::druvon: return {0x0A0B0D, 0x1E2126, 0x6E757F, 0xD9DCE1};
    // Both kinds leave the switch for the neutral colours below, which also catch a value that
    // matches no case.
    case PanelKind::harlune:
    case PanelKind::effect: break;
  }
  return {0x191B1E, 0x2C3035, 0x6E757F, 0xD9DCE1};
}

}  // namespace hm
