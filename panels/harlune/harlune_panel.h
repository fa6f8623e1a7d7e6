#pragma once
// The chord tool's editor: a header with its mark, the chord-set stepper and name box, the
// Chords / Scale lock switch and the key and scale pickers, over the chord pads, the trigger-key
// card, the now-playing strip, the sound cards and the progressions card, or the chord-set
// browser in their place.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panels/harlune/audition.h"
#include "panels/harlune/key_map_view.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// One per open editor; nothing of it is saved with the plug-in.
struct HarlunePanelState {
  AuditionState audition;
  std::optional<std::size_t> last_slot;  // the slot whose chord sounded last
  // The view's change key and last_slot the hints were computed from; none before the first.
  std::optional<std::pair<std::uint64_t, std::optional<std::size_t>>> hint_key;
  std::vector<std::pair<std::size_t, std::string>> hints;  // (slot, reason), best first, at most 3
  KeyMapView view;
  std::array<float, kHarluneSlots> glow{};
  bool browser_open = false;
  std::string set_search;
  std::optional<std::size_t> mood_filter;
  std::size_t genre_index = 0;
  float set_scroll = 0.0f;
  std::string progression_search;
  std::optional<std::string> progression_genre;
  std::optional<std::string> playing_progression;
  float progression_scroll = 0.0f;
};

// Where the header puts its parts for a panel rectangle.
struct HarluneHeaderLayout {
  float W = 0.0f;        // inner width
  float reserve = 0.0f;  // kept free right of the name box for the pickers
  Rect name_box, mode, scale, key;
  bool key_label = false;
  float span_left = 0.0f, span_right = 0.0f;  // free span for the set's texts
};

// Where the body puts its components; a component left out has no rectangle.
struct HarluneBodyLayout {
  bool compact = false;
  Rect pads, trigger;
  std::optional<Rect> now_playing;
  std::optional<std::array<Rect, 3>> sound_cards;  // VOICING, PLAYING, ARPEGGIATOR
  std::optional<Rect> progressions;
};

// [gui-thread] (measures the KEY label)
HarluneHeaderLayout harlune_header_layout(const Rect& panel);
// [any-thread] The content rectangle below the header.
Rect harlune_content_rect(const Rect& panel);
// [any-thread]
HarluneBodyLayout harlune_body_layout(const Rect& panel);
// [any-thread] The set the stepper goes to from the active set index (direction -1 or +1),
// wrapping; the first set when none is active. None for an empty library.
std::optional<std::size_t> harlune_set_step(std::optional<std::size_t> active, std::size_t count, int direction);

struct HarluneFrameStart {
  PlaySnapshot snapshot;      // the audition's slot lit too
  bool wants_frames = false;  // a glow is fading or a note sounds
};

// [gui-thread] The frame's prologue: the view, the play snapshot (when the device runs), lit
// slots, glow and the suggestion cache.
HarluneFrameStart harlune_frame_prologue(PanelCtx& ctx, const CommandContext& context, HarlunePanelState& state);

// [gui-thread] One frame of the editor into rect.
void harlune_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                   const CommandContext& context, HarlunePanelState& state);

// [gui-thread] The editor's frame step: keeps the panel's state in the toolkit context (one per
// open editor) and draws the panel.
void harlune_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect);

}  // namespace hm
