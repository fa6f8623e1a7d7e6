#pragma once
// The components of the chord tool's page, each drawn into the rectangle the page gives it.
#include <imgui.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panels/harlune/harlune_panel.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::string_view kHarluneScope = "harlune";

namespace harlune_color {
inline constexpr Rgba teal = rgb(0x4FB3C8);
inline constexpr Rgba purple = rgb(0x9A7BD8);
inline constexpr Rgba amber = rgb(0xE3A545);
inline constexpr Rgba green = rgb(0x58B98A);
inline constexpr Rgba button = rgb(0x2A2E33);
inline constexpr Rgba button_hover = rgb(0x363B42);
inline constexpr Rgba chosen = rgb(0x584C38);
inline constexpr Rgba outline = rgb(0x0A0B0C);
inline constexpr Rgba bright = rgb(0xD9DCE1);
inline constexpr Rgba dim = rgb(0x9AA0A9);
inline constexpr Rgba label = rgb(0x6E757F);
}  // namespace harlune_color

// Points the lists scroll per notch of the wheel.
inline constexpr float kHarluneWheelStep = 40.0f;

// [gui-thread] The chord tool's mark, its 512 x 512 picture scaled into `square`.
void draw_harlune_mark(ImDrawList* dl, const Rect& square);
// [gui-thread] The chips of a row from x, 16 high from top, up to the first that would pass limit.
std::vector<Rect> harlune_chip_row(std::span<const std::string_view> labels, float x, float top, float limit);
// [gui-thread] One pill chip; answers whether it was clicked.
bool harlune_chip(ImDrawList* ui, const Rect& r, ImGuiID id, std::string_view text, bool chosen, Rgba chosen_fill);
// [any-thread] Columns of the browser's set grid for its width.
std::size_t set_grid_columns(float grid_width);
// [any-thread] Rows of the browser's genre list for the list's height and row count.
float set_genre_row_height(float list_height, std::size_t rows);
// [any-thread] Columns of the progressions list for its width (1 to 3).
std::size_t progression_columns(float width);
// [any-thread] Whether a genre chip of the progressions card is the chosen one for the text F.
bool progression_chip_chosen(std::string_view chip, std::string_view genre);

// [any-thread] What the sound cards' controls show for a parameter value.
std::size_t harlune_bass_cell(double bass);
std::size_t harlune_top_option(double top);
std::size_t harlune_rate_option(double rate);
std::string harlune_voices_text(double v);
std::string harlune_register_text(double v);
std::string harlune_velocity_text(double v);
std::string harlune_octaves_text(double v);
std::string harlune_gate_text(double v);

// [any-thread] The pads' twelve rectangles (main chords 0..6, colour chords 7..11).
std::array<Rect, 12> chord_pad_rects(const Rect& r);
// [any-thread] Pad i's key-map slot.
inline std::size_t harlune_pad_slot(std::size_t pad) { return pad < 7 ? pad : pad + 7; }
// [any-thread] A pad's fill: its base tinted toward the accent by 0.55 glow + 0.1.
Rgba harlune_pad_fill(Rgba base, Rgba accent, float glow);
// [any-thread] The dot colour of a slot's class text.
Rgba harlune_class_dot(std::string_view class_label);

// The trigger keyboard of the keys layout inside a card's inner rectangle.
struct TriggerKeyboard {
  std::vector<int> whites;                     // white notes from base_note to base_note + 23
  std::vector<std::pair<int, float>> blacks;  // black notes and the x of the boundary they sit on
  float u = 0.0f;                              // white key pitch
  float top = 0.0f, bottom = 0.0f, black_height = 0.0f;
};

// [any-thread] The slot a trigger key plays in the keys layout, none outside its two octaves.
std::optional<std::size_t> trigger_key_slot(int note, int base_note);
// [any-thread] The slot of trigger pad i (note 36 + i) in the pads layout.
std::size_t trigger_pad_slot(std::size_t pad);
// [any-thread] base_note after an octave button (direction -1 or +1), within 0..96.
int harlune_octave_step(int base_note, int direction);
// [any-thread] Whether the card's title row holds its controls.
bool trigger_title_controls(float card_width, bool compact);
// [any-thread]
TriggerKeyboard trigger_keyboard(const Rect& inner, int base_note, bool compact);

// [gui-thread]
void chord_pads(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, HarlunePanelState& state,
                bool compact);
// [gui-thread]
void trigger_key_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                      HarlunePanelState& state, const std::array<bool, 128>& trigger_keys, bool compact);
// [gui-thread]
void now_playing_strip(ImDrawList* ui, const Rect& rect, const HarlunePanelState& state,
                       const std::array<bool, 128>& sounding, bool compact);
// [gui-thread]
void harlune_sound_cards(PanelCtx& ctx, ImDrawList* ui, const std::array<Rect, 3>& cards);
// [gui-thread]
void progressions_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                       HarlunePanelState& state);
// [gui-thread]
void chord_set_browser(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                       HarlunePanelState& state);

}  // namespace hm
