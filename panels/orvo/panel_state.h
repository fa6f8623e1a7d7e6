#pragma once
// What the Orvo editor keeps between frames (`OrvoPanelState`, one per open editor, never
// saved) and the one picture of the running synthesizer every view reads in a frame
// (`ModSnapshot`, built anew each frame).
#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/device/params.h"
#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "engine/dsp/orvo/tables/wavetable.h"
#include "panels/orvo/browser_state.h"
#include "panels/orvo/picture_cache.h"

namespace hm {

// A modulation-source chip on its way to a knob.
struct SourceDrag {
  bool on = false;
  std::size_t source = 0;  // 1 to 22
  ImVec2 origin{};
};

// The frame-time probe: off until its switch was read, then on or off for good.
struct FrameProbe {
  enum class Enable : std::uint8_t { Unread, Off, On };
  Enable enable = Enable::Unread;
  std::vector<float> times;  // milliseconds, at most 240
};

struct OrvoPanelState {
  std::uint8_t view = 0;  // 0 SYNTH, 1 MOD, 2 FX, 3 PRESETS
  std::uint8_t previous_view = 0;
  std::optional<std::size_t> fx_focus;
  bool table_picker_open = false;
  std::size_t table_picker_osc = 0;
  std::optional<std::size_t> fx_drag;
  SourceDrag source_drag;
  OrvoBrowserState browser;  // favourites and recents among its fields
  std::string cache_track;
  std::uint64_t cache_fingerprint = 0;
  std::string preset_name;
  UserSlots user_tables;
  PictureCache picture_cache;
  FrameProbe frame_probe;
  std::map<std::string, std::shared_ptr<const TablePreview>, std::less<>> user_preview_cache;
  std::size_t filter_tab = 0;
  float table_picker_scroll = 0.0f;
  std::size_t env_tab = 0;
  std::size_t lfo_tab = 0;
  float mod_scroll = 0.0f;
};

struct ModSnapshot {
  std::vector<ModRow> rows;
  std::array<float, kOrvoSourceCount> values{};  // live value of each source 0..22
  float voices = 0.0f;
  float cpu = 0.0f;  // audio-thread load as a fraction of real time
  float time = 0.0f;  // seconds, in steps of 0.05
  bool valid = false;
};

// [gui-thread] The frame's snapshot: the active rows of all 32 slots of `params`, the live
// source values and readouts, the frame time cut to steps of 0.05 s.
ModSnapshot build_mod_snapshot(const ParamMap& params, std::span<const float, kOrvoSourceCount> values,
                               float voices, float cpu, double frame_time);

}  // namespace hm
