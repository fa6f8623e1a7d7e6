#pragma once
// Voltarn's rig card: the panel's summary of the playing rig (rebuilt when the device state text
// changes), the WHAT IS PLAYING texts and the MATCH column of a captured rig.
#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/theme/draw_list.h"
#include "panels/voltarn/voltarn_state.h"

namespace hm {

struct PlayingText {
  std::string title;
  std::string body;
};

// [gui-thread] Brings the view up to date with the context's device id and state text. With the
// same token and device id nothing is hashed; a new state key rebuilds the view.
void update_rig_view(RigView& view, const CommandContext& context, std::uint64_t token);

// [any-thread] "with Voltarn's cabinet after it" or "with no cabinet added".
std::string_view cabinet_phrase(bool has_cabinet);

// [any-thread] "low" under 0.45 (and for a value that is not a number), "fair" under 0.7, else "high".
std::string_view confidence_word(double confidence);

// [any-thread] The title and body of WHAT IS PLAYING for the view.
PlayingText what_is_playing(const RigView& view, std::string_view word);

// [any-thread] The parts of the MATCH column's detail line, joined.
std::string match_detail_line(const voltarn::Report& report);

// [any-thread] A limit line as shown: every " (di)" removed.
std::string shown_limit(std::string_view limit);

// Where the MATCH column put the limits it had no room for.
struct MatchColumnLayout {
  std::size_t hidden = 0;      // limits not drawn, counted by "{} more"
  std::optional<Rect> more;    // the "{} more" text
  std::string more_tip;        // its tooltip: the hidden lines, blank lines between them
};

// [gui-thread] The MATCH column of a view with a report in (x0, y0)-(x1, y1).
MatchColumnLayout draw_match_column(ImDrawList* dl, const Rect& column, const RigView& view);

}  // namespace hm
