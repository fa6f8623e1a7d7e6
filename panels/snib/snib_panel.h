#pragma once
// Snib's editor: the header with the open button, the recording with its slices, the pads, the
// control row and the knobs; in a wide panel also the filter, wobble rate and number fields.
#include <imgui.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dsp/snib/snib_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

struct CachedSample;

inline constexpr std::string_view kSnibPickJob = "snib_pick";
inline constexpr std::string_view kSnibCutJob = "snib_cut";
inline constexpr std::size_t kSnibPeakColumns = 1200;
inline constexpr std::size_t kSnibFlashSlots = 40;

// The waveform of a recording: one (minimum, maximum) pair per column.
struct RecordingPeaks {
  std::vector<std::pair<float, float>> columns;
  double duration = 0.0;  // seconds
};

// One waveform being made off the editor thread: the worker fills `peaks` (none when the
// recording could not be loaded) and then sets `done`.
struct PeaksLoad {
  std::string source;
  std::optional<RecordingPeaks> peaks;
  std::atomic<bool> done{false};
};

// The panel's memory, kept per open editor.
struct SnibPanelMemory {
  std::optional<std::string> track;  // none before the first frame
  std::vector<float> flash;          // one hit-flash level (0 to 1) per slice
  std::optional<std::pair<std::string, RecordingPeaks>> peaks;
  std::optional<std::string> loading;  // the name a running cut shows
  std::shared_ptr<PeaksLoad> peaks_load;
  std::set<std::string> unloadable;  // sources whose waveform could not be made
};

// What a frame of the panel reads of the state and its settings.
struct SnibView {
  SnibState state;
  std::string_view track;     // the commands' target
  std::string_view id_track;  // the context's track name, in widget ids
  std::size_t n = 0;
  std::size_t sel = 0;
  long keymap = 0;       // rounded, before the limit
  std::size_t mode = 0;  // 0 split, 1 slices, 2 keys
};

// [any-thread] the note name of a pitch rounded to a whole key: 60 is "C4".
std::string snib_note_name(double pitch);
// [any-thread] the header's subtitle for the view and the `split` key.
std::string snib_subtitle(const SnibView& view, double split);
// [any-thread] the pad grid for n slices: columns and rows.
std::pair<std::size_t, std::size_t> snib_pad_grid(std::size_t n);
// [any-thread] the next hit-flash level from the old one, the frame's time step and the slot's
// hit level (none beyond the slots or without an engine).
float snib_next_flash(float old, double dt, std::optional<float> hit);
// [any-thread] the first path ending in an accepted audio extension (compared lower-cased).
std::optional<std::string> first_audio_file(std::span<const std::string> paths);
// [any-thread] the hover text of a slice on the waveform.
std::string snib_slice_hover(const Slice& slice, std::size_t index);
// [any-thread] the waveform of a decoded recording in `columns` columns (at least 1).
RecordingPeaks peaks_of(const CachedSample& sample, std::size_t columns);
// [any-thread, never the audio thread] the waveform of the recording at `path`, through the
// recording cache; none when it cannot be loaded or `stopped` ended the decode.
std::optional<RecordingPeaks> recording_peaks(const std::string& path, std::size_t columns,
                                              const std::function<bool()>& stopped = {});

// [gui-thread] the Snib mark: a wavy line with three cut marks, centred on `centre`.
void draw_snib_glyph(ImDrawList* dl, ImVec2 centre, Rgba color);
// [gui-thread] runs the cut of a picked or dropped file in the background.
void start_snib_cut(PanelCtx& ctx, SnibPanelMemory& memory, const std::string& path, std::string_view how,
                    double host_tempo);
// [gui-thread] plays slice i (selecting it unless the keymap gives every key its own slice).
void audition_snib_slice(PanelCtx& ctx, std::string_view track, const CommandContext& command, std::size_t slice,
                         std::size_t mode);

// [gui-thread] keeps the waveform of the state's recording: from the cache, else made once on
// a worker; a recording that cannot be loaded is remembered and not tried again.
void update_snib_peaks(PanelCtx& ctx, SnibPanelMemory& memory, const SnibState& state);
// [gui-thread] the waveform card: the recording with its slices, their flashes and the playhead.
void draw_snib_wave_card(PanelCtx& ctx, ImDrawList* dl, const Rect& card, const SnibView& view,
                         const CommandContext& command, SnibPanelMemory& memory, double playhead);
// [gui-thread] one pad per slice: a click plays it, a right-click reverses it.
void draw_snib_pads(PanelCtx& ctx, ImDrawList* dl, const Rect& area, const SnibView& view,
                    const CommandContext& command, const SnibPanelMemory& memory);
// [gui-thread] the card's message while it has no waveform.
std::string snib_card_message(const SnibPanelMemory& memory, const SnibState& state);

// [gui-thread] one frame of the panel into rect; `host_tempo` (beats per minute, 0 when the
// host gives none) sets grid cuts.
void draw_snib_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                     const CommandContext& command, SnibPanelMemory& memory, double host_tempo);

// [gui-thread] The editor's frame step: keeps the panel's memory in the toolkit context (one per
// open editor) and draws the panel.
void snib_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, double host_tempo);

}  // namespace hm
