#pragma once
// The Druvon editor's record, made empty with the editor and kept between its frames.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "engine/util/json_strict.h"
#include "panels/theme/draw_list.h"

namespace hm {

// Where the pad grid drew its pads, and when.
struct PadGridArea {
  Rect inner;
  double time = 0.0;
};

struct DruvonPanelState {
  // The kit view: the device state as last parsed, the kit it names and how that kit plays.
  std::optional<std::string> view_state_text;
  DruvonState view_state;
  std::optional<KitManifest> view_kit;  // with the user's samples applied; none when not found
  KitSettings view_settings;
  double view_rate = 0.0;
  std::uint64_t view_load_key = 0;  // the kit load the device should hold; 0 for none
  double view_time = 0.0;           // frame time of the last rebuild
  std::uint64_t view_generation = 0;
  bool any_solo = false;
  // The id of the state's kit while the library has no folder for it, found with the view, so
  // that a frame only reads the kit's install record.
  std::optional<std::string> view_missing_id;

  // The kit list document (the last `druvon_kits` answer) and the kit browser.
  std::optional<Json> kit_list;
  bool kits_pending = false;
  double kit_list_asked_at = 0.0;
  bool browser_open = false;
  bool online_list_asked = false;  // the online list was asked for once; never again
  bool download_tab = false;       // "Download" rather than "Installed"
  std::size_t kit_category = 0;    // row of the category column, 0 "All kits"
  std::string kit_search;
  std::optional<std::string> selected_kit;  // id of the picked row, one for both tabs
  float kit_scroll = 0.0f;                  // px, one offset for both tabs
  std::string kit_save_name;
  // What a running kit save began from, so that its answer lands on the state as it then is.
  struct SaveOrigin {
    std::optional<std::string> kit, kit_id;
    std::vector<Assign> samples;
  };
  std::optional<SaveOrigin> save_origin;

  std::uint8_t pick_note = 0;  // the pad a pending file pick is for
  bool has_selection = false;
  std::uint8_t selected_pad = 0;
  std::optional<std::pair<std::size_t, std::size_t>> selected_hit;  // (layer, round robin)
  std::size_t bank = 0;                                             // the pad grid's bank of 16
  std::optional<PadGridArea> grid_area;

  // One entry per MIDI note, from the first frame on.
  std::vector<float> hit_flash;    // light after a hit or a click
  std::vector<float> hit_glow;     // the hits' share of it, fading by frames
  std::vector<float> hit_level;    // sounding level
  std::vector<float> pad_gr_db;    // pad compressor gain reduction readout
  std::vector<double> clicked_at;  // frame time of the last click in the grid, -10 before any

  // The device's readouts as this frame read them (0 without a running device).
  float gain_reduction_db = 0.0f;
  float voices = 0.0f;
  float kit_state = 0.0f;
  std::vector<float> tap_hits, tap_reduction;  // scratch for the note taps
};

}  // namespace hm
