#pragma once
// What Voltarn's editor keeps from frame to frame: the device it last saw, its summary of the
// playing rig, the fetched rig list, the typed save name, the list's scroll and the instrument of
// a NAM load in progress.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsp/voltarn/rigdata/report.h"
#include "engine/util/json_strict.h"

namespace hm {

class PanelCtx;

// One entry of the rig list, from the answer of `voltarn_rigs`.
struct RigRow {
  std::optional<double> score;
  std::string name;
  std::string instrument;  // "guitar" or "bass", as the answer gives it
  std::string label;       // one line under the name
  bool user = false;       // a rig of the user's library, not a starting rig

  bool operator==(const RigRow&) const = default;
};

// The panel's summary of the playing rig, rebuilt from the device state text when it changes.
struct RigView {
  std::string key;  // the device id the view was built for
  std::string name;
  std::string voicing_label;
  std::array<float, 60> cab_db{};
  std::string capture_file;
  std::optional<voltarn::Report> report;
  std::optional<std::string> capture_summary;
  std::uint64_t token = 0;
  std::uint64_t state_key = 0;
  bool valid = false;
  bool has_target = false;
  bool has_cabinet = false;
  bool has_cab_levels = false;  // a capture rig holding its level with and without the cabinet
  int instrument = 0;  // 0 guitar, 1 bass
  int pairing = 2;     // 2 no learned model; else the model's solo flag
};

struct VoltarnPanelState {
  std::string device_id_seen;
  std::string save_name;
  RigView rig_view;
  std::optional<std::vector<RigRow>> rig_rows;
  bool list_requested = false;
  float list_scroll = 0.0f;
  std::string nam_instrument;
  std::optional<bool> cab_switching;  // the cabinet choice a background switch is making
};

inline constexpr std::string_view kVtnRigsJob = "vtn_rigs";
inline constexpr std::string_view kVtnSaveJob = "vtn_save";
inline constexpr std::string_view kVtnLoadNamJob = "vtn_load_nam";
inline constexpr std::string_view kVtnPickNam = "vtn_pick_nam";
inline constexpr std::string_view kVtnCabJob = "vtn_cab";

// [any-thread] "bass" for a bass rig, else "guitar".
std::string_view rig_word(const RigView& view);

// [any-thread] The rows of a `voltarn_rigs` answer: the user rigs, then the starting rigs.
std::vector<RigRow> rig_rows_from_answer(const Json& answer);

// [gui-thread] Keeps the instrument word for the load and asks for the NAM file dialog.
void pick_nam_file(PanelCtx& ctx, VoltarnPanelState& state, std::string_view instrument_word);

}  // namespace hm
