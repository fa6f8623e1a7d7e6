#pragma once
// Texts of Orvo's modulation rows: depths in words that fit their destination, and the short
// captions of destinations that the macro knobs and lists show.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/dsp/orvo/patch/mod_rows.h"

namespace hm {

// [any-thread] v rounded half away from zero to 0 decimals from 100 up, 1 from 10, 2 from 1,
// else 3.
double orvo_round_display(double v);

// [any-thread] the depth text of `amount` on destination row `row` (below 495): octaves on
// frequency rows, a share of the range on time rows, else the depth in the row's own unit.
std::string orvo_format_mod_amount(std::size_t row, double amount);

// [any-thread] a parameter name part made readable: "_ms", "_db" and "_hz" endings removed, "_"
// as blanks.
std::string orvo_tidy_param_text(std::string_view text);

// [any-thread] the short caption of a destination by its parameter name ("wave", "cutoff").
std::string orvo_target_label(std::string_view name);

// The walk over the rows one macro drives.
struct MacroTargetCursor {
  std::span<const ModRow> rows;
  std::size_t pos = 0;
  std::size_t macro = 0;  // 0 to 3
};

// [any-thread] the caption of the next row whose source is the cursor's macro, or none when the
// rows are used up. Rows that use the macro only as their via are passed over.
std::optional<std::string> orvo_macro_target_next(MacroTargetCursor& cursor);

// [any-thread] what macro 0 to 3 drives, for its knob caption: the first two different captions
// of the active rows with the macro as source, in slot order, joined by " + "; empty when none.
std::string orvo_macro_targets_text(const ParamMap& map, std::size_t macro);

}  // namespace hm
