#pragma once
// Pellum's editor: a header with the instrument's picture, name and picker; the articulation row;
// the fretboard (fretted instruments) or a description card, over a keyboard; and the knobs. It
// follows the instrument the device state names and never loads one itself.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/loaded_instrument.h"
#include "panels/pellum/pellum_art.h"
#include "panels/theme/draw_list.h"
#include "panels/theme/style.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::string_view kImportSfzChoice = "Import SFZ\xE2\x80\xA6";
inline constexpr std::string_view kPellumListJob = "sm_list";
inline constexpr std::string_view kPellumSfzPick = "sm_sfz";
inline constexpr std::string_view kPellumImportJob = "sm_import";
// Where the empty library's capture link points: the maker's site (a setting) and this page.
inline constexpr std::string_view kPellumCaptureSite = "https://quorvane.com";
inline constexpr std::string_view kPellumCapturePath = "/instruments/pellum/";

// One instrument of the library listing.
struct InstalledInstrument {
  std::string name, path, family;
  std::string art_key;  // the thumbnail's cache key
  std::optional<std::string> thumb;
};

// The panel's memory, kept per open editor.
struct PellumPanelState {
  ArtCache art_cache;
  bool serif_requested = false;
  std::string status;
  std::vector<std::pair<std::size_t, std::string>> articulation_rows;  // (articulation index, label)
  std::vector<std::string> string_names;                                // lowest string first
  std::vector<std::string> string_lock_choices;
  std::vector<std::pair<std::uint8_t, std::size_t>> keyswitches;  // (note, articulation index)
  std::vector<std::string> fret_labels;
  std::vector<float> key_glow;
  std::string subtitle;
  std::optional<std::vector<InstalledInstrument>> installed;  // none until listed
  std::optional<HeaderArt> header_art;
  std::optional<std::optional<std::string>> seen_state;  // none: never seen
  double seen_rate = 0.0;                                 // the rate `load_key` was made for
  std::uint64_t load_key = 0;
  std::shared_ptr<const sampled::LoadedInstrument> loaded;
  std::array<float, 8> string_glow{};
  std::array<int, 8> string_fret{-1, -1, -1, -1, -1, -1, -1, -1};
  std::uint8_t keyboard_low = 36, keyboard_high = 95;
  bool list_requested = false;
  bool importing = false;
};

// Colours of the panel.
namespace pellum {
inline constexpr Rgba bg = rgb(0x0E0D0C);
inline constexpr Rgba light = rgb(0xF2ECE6);
inline constexpr Rgba secondary = rgb(0xA89E96);
inline constexpr Rgba quiet = rgb(0x746A63);
inline constexpr Rgba hairline = rgb(0x2A2522);
inline constexpr Rgba card = rgb(0x080707);
inline constexpr Rgba separator = rgb(0x403833);
inline constexpr Rgba accent = rgb(0xFF6A13);
inline constexpr Rgba neck = rgb(0x151619);
}  // namespace pellum

// ---- view data (header and load status) ----

// [any-thread] "C4" for 60
std::string pellum_note_name(int note);
// [any-thread] the load status line of a job's state
std::string pellum_status_text(const sampled::InstrumentJobStatus& status, std::uint64_t key);
// [any-thread] the first and last key of the keyboard view (a C and a B, or 127)
std::pair<std::uint8_t, std::uint8_t> keyboard_span(std::uint8_t range_low, std::uint8_t range_high,
                                                    std::optional<std::uint8_t> lowest_keyswitch);
// [any-thread] "Auto", then "1 <highest string>" .. "N <lowest string>"
std::vector<std::string> string_lock_choices(const std::vector<std::string>& names);
// [any-thread] the header's info line of an instrument
std::string pellum_subtitle(const sampled::LoadedInstrument& instrument);
// [gui-thread] follows the device state text to its instrument and prepares the view data once
// the instrument is ready. The load key is made again when the text changes, or when the rate
// moves by more than 0.5 Hz (an editor opened before the host set its rate).
void sync_instrument(PellumPanelState& state, const std::optional<std::string>& device_state, double sample_rate);
// [gui-thread] "PELLUM" with its letter spacing, left edge x, centred on y; answers its rect
Rect draw_wordmark(ImDrawList* dl, float x, float y, float size, Rgba colour);

// ---- layout ----

struct PellumHeaderLayout {
  bool compact = false;
  Rect header;
  float mark_radius = 14.0f;
  float mark_y = 0.0f;
  Rect picker;
  float divider_y = 0.0f;
};
// [any-thread]
PellumHeaderLayout pellum_header_layout(const Rect& panel);

struct PellumBodyLayout {
  bool narrow = false, tall = false, stacked = false;
  float knob = 36.0f;
  Rect controls, main;
};
// [any-thread] the controls and main area below the articulation row
PellumBodyLayout pellum_body_layout(const Rect& panel, float body_top);

// [any-thread] knob centres of n knobs of size k in a control area at (l, t) of width cw, and the
// bottom of the knob block
std::pair<std::vector<ImVec2>, float> pellum_knob_centres(float l, float t, float cw, std::size_t n, float k);

// [any-thread] the x of fret k (0 = the nut at xn) on a neck whose frets run over L points to n
float fret_x(int k, float xn, float length, int frets);

// ---- pictures, fonts and the drawing parts ----

// [gui-thread] the serif family once the context has it; starts nothing else
std::optional<FontFamily> serif_family(PellumPanelState& state);
// [gui-thread] the texture cropped to the rect (focus on the vertical), faded into `background`
void paint_hero_art(ImDrawList* dl, const Rect& rect, ImTextureID texture, ImVec2 texture_size, Rgba background,
                    float focus);

// [any-thread] the installed list of a `sampled_instruments` answer
std::vector<InstalledInstrument> parse_installed_list(const Json& reply);
InstalledInstrument read_installed_entry(const Json& element);
// [gui-thread] the picker box: answers a chosen instrument's path, or kImportSfzChoice
std::optional<std::string> instrument_picker(PellumPanelState& state, const Rect& rect, std::string_view track,
                                             std::optional<std::size_t> selected, std::optional<std::string> label);
// [gui-thread]
void draw_thumb(ImDrawList* dl, const Rect& rect, std::optional<ImTextureID> texture);

// The device's readouts a frame uses.
struct PellumMeters {
  bool present = false;
  float load = 0.0f;
  int articulation = -1;
  float hand = 0.0f;
};
// [gui-thread]
PellumMeters read_pellum_meters(const PanelCtx& ctx);

// [gui-thread] the fretboard over `area`; a click auditions the fret's note
void draw_fretboard(PanelCtx& ctx, ImDrawList* dl, const Rect& area, std::string_view track,
                    const PellumPanelState& state, const sampled::LoadedInstrument& instrument, Rgba accent,
                    float hand);
// [gui-thread] the keyboard over `rect`; a click auditions a key or switches articulation
void draw_keyboard(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                   const PellumPanelState& state, const sampled::LoadedInstrument& instrument, Rgba accent,
                   int playing_articulation);
// [gui-thread]
void draw_about_card(ImDrawList* dl, const Rect& rect, const sampled::LoadedInstrument& instrument);

// ---- library listing and SFZ import ----

// [gui-thread] acts on the listing, file-pick and import replies, in that order
void take_library_replies(PanelCtx& ctx, PellumPanelState& state, std::string_view track);
// [gui-thread]
void request_library_listing(PanelCtx& ctx, PellumPanelState& state);
// [gui-thread] asks for an .sfz file unless an import runs
void prompt_sfz_import(PanelCtx& ctx, bool importing);
// [gui-thread]
void draw_empty_library(PanelCtx& ctx, ImDrawList* dl, PellumPanelState& state, const Rect& rect);

// ---- the panel ----

// [gui-thread] One frame of the panel into rect.
void draw_sampled_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                        const CommandContext& context, PellumPanelState& state);
// [gui-thread] The editor's frame step: keeps the panel's state in the toolkit context (one per
// open editor) and draws the panel.
void pellum_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect);

}  // namespace hm
