#pragma once
// Calmyr's oscillator, filter and envelope sections, their pure pictures (the ladder filter's
// response curve and the envelope graph's geometry) and the editor state they keep across frames.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/command.h"
#include "engine/presets/user_presets.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

class TapSet;

inline constexpr std::size_t kFilterCurvePoints = 161;

// What the filter curve was computed for. Cutoff and resonance keep their float bit patterns
// without the 8 lowest mantissa bits, so changes under about 1 part in 32768 reuse the curve.
struct FilterCurveKey {
  std::uint32_t cutoff_bits = 0;
  std::uint32_t resonance_bits = 0;
  std::uint32_t slope = 0;
  float bass_comp = 0.0f;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const FilterCurveKey&, const FilterCurveKey&) = default;
};

struct FilterGraphCache {
  FilterCurveKey key;
  // (frequency in Hz, level in dB); none until the first frame.
  std::optional<std::array<std::pair<float, float>, kFilterCurvePoints>> points;
};

// What the PRESETS page keeps while the editor is open.
struct CalmyrBrowserState {
  std::string search;
  std::string name;  // "Name your sound"
  std::optional<std::string> tag;
  std::optional<std::vector<std::string>> favourites;  // as last read or written
  unsigned category = 0;
  float scroll = 0.0f;
  bool favourites_only = false;
  std::uint8_t audition = 2;  // 0 off, 1 on, 2 not yet drawn
  // The user presets as last listed: parsing every file each frame costs too much, so the list
  // is taken when the page opens, after a save and when the folder's time changes.
  std::optional<std::vector<UserPreset>> user_presets;
  std::optional<std::filesystem::file_time_type> folder_time;
};

// One per open editor, never saved.
struct CalmyrPanelState {
  bool presets_open = false;
  bool pattern_tab_sequencer = false;
  bool wide_pattern = false;
  bool step_recording = false;
  unsigned recorded_steps = 0;   // 0..16
  float last_note_count = -1.0f;  // the device's note-on count; below 0 while armed
  CalmyrBrowserState browser;
  FilterGraphCache filter_graph;
  float display_cutoff = 0.0f;  // Hz; 0 until the first frame
  float activity = 0.0f;
};

// [any-thread] The level in dB of the linear ladder model (four one-pole stages with global
// feedback k, at 192 kHz) at one frequency; the output tapped after slope + 1 stages.
double ladder_response_db(double hz, double cutoff, double k, bool bass_comp, std::uint32_t slope);

// [any-thread]
FilterCurveKey filter_curve_key(float cutoff, float resonance, std::uint32_t slope, float bass_comp, float width,
                                float height);

// [any-thread] Recomputes the cached curve when the key differs (or none is kept); answers
// whether it did.
bool refresh_filter_curve(FilterGraphCache& cache, const FilterCurveKey& key, float cutoff, float resonance,
                          std::uint32_t slope, float bass_comp);

// The envelope graph's time axis: each stage takes the cube root of its share of 10 s, and a
// fixed 0.35 stands for the sustain plateau.
struct EnvelopeSpans {
  double attack = 0.0, decay = 0.0, release = 0.0, total = 0.35;
};
inline constexpr double kEnvelopePlateau = 0.35;
inline constexpr std::size_t kEnvelopeCurvePoints = 58;

// [any-thread]
EnvelopeSpans envelope_spans(double attack_ms, double decay_ms, double release_ms);

// [any-thread] The 58 curve points of one envelope in a plot from `left`, `width` wide, whose
// base line is at `base` and whose full level is `height` above it.
std::array<ImVec2, kEnvelopeCurvePoints> envelope_curve(const EnvelopeSpans& spans, double sustain, float left,
                                                        float width, float base, float height);

// [any-thread] Opacity (of 255) of the upper edge of an envelope's fill at a level readout.
int envelope_fill_opacity(float level);

// [gui-thread] The "OSCILLATORS" section.
void calmyr_oscillators_page(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                             const TapSet* taps, bool awake);

// [gui-thread] The "LADDER FILTER" section, large or compact.
void calmyr_filter_section(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                           CalmyrPanelState& state, const TapSet* taps, bool awake, bool large);

// [gui-thread] The "ENVELOPES" section.
void calmyr_envelopes_section(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                              const TapSet* taps);

// One recorded step: the parameters to write in one object.
struct RecordedStep {
  unsigned step = 0;  // 1..16
  int note = 0;       // semitones from the root, -24..24
  int length = 0;     // the pattern length after it
  int root = 0;       // the recording's root key
};

// [any-thread] Advances step recording by one frame's readouts: the device's note-on count, its
// latest key, the pattern length and the root kept from the first step. A count that went down
// (a device rebuilt by a preset load starts again at 0) re-arms without writing.
std::optional<RecordedStep> advance_step_recording(CalmyrPanelState& state, float note_count, int key, int length,
                                                   std::optional<int> root);

// The full layout's rectangles; no MODULATION card while the pattern is widened.
struct CalmyrBands {
  Rect control, oscillators, mixer, filter, output, envelopes, pattern;
  std::optional<Rect> modulation;
};

// [any-thread]
CalmyrBands calmyr_full_bands(const Rect& body, bool wide);

// [gui-thread] The whole instrument on one screen: five cards above, envelopes, modulation and
// pattern below.
void calmyr_full_layout(PanelCtx& ctx, ImDrawList* ui, const Rect& body, const CommandContext& cmd,
                        CalmyrPanelState& state, const TapSet* taps, bool awake);

// One card of the PRESETS grid.
struct CalmyrPresetEntry {
  std::string name, about, category;
  std::vector<std::string> tags;
  bool is_user = false;
};

// The PRESETS page's category words; the index is the browser's category.
inline constexpr std::array<std::string_view, 14> kCalmyrBrowserCategories = {
    "all", "favourites", "user", "bass", "lead", "brass", "keys", "pad", "sequence", "arp", "sync", "fx", "perc",
    "modern"};

// [any-thread] The entries that pass the search words, the tag filter and the favourites switch:
// user presets first, then the factory list.
std::vector<CalmyrPresetEntry> calmyr_preset_entries(std::span<const UserPreset> user, std::string_view search,
                                                     const std::optional<std::string>& tag, bool favourites_only,
                                                     std::span<const std::string> favourites);

// [any-thread] The names of a favourites file: lines end at a line feed, one carriage return
// before it is dropped, empty lines are skipped.
std::vector<std::string> calmyr_favourite_lines(std::string_view text);

// [gui-thread] The favourites, read from the file on the first call and held after. A list left
// beside the preset folders (where older versions merged their stars) is taken in once.
const std::vector<std::string>& read_calmyr_favourites(CalmyrBrowserState& state);

// [gui-thread] Writes the held favourites through a temporary file; failures leave the file.
void write_calmyr_favourites(const CalmyrBrowserState& state);

// [gui-thread] The PRESETS page.
void calmyr_preset_browser(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                           CalmyrPanelState& state, std::string_view loaded);

// [gui-thread] The "PATTERN" section: arpeggiator and sequencer, step grid and step recording.
void calmyr_pattern_section(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                            CalmyrPanelState& state, const TapSet* taps);

}  // namespace hm
