#pragma once
// Voltarn's command domain: live controls, A/B, loading rigs and captures, the rig list and
// saving the running rig into the user's rig library. Commands work on the context only; the
// device hears of a load through its new state text.
#include <optional>
#include <string_view>

#include "engine/commands/command.h"

namespace hm {

// [gui-thread] or [any-thread] on a command worker: voltarn_set, voltarn_ab, voltarn_load,
// voltarn_rigs and voltarn_save; anything else is not handled.
CommandResult run_voltarn_command(std::string_view name, const Json& args, CommandContext& ctx);

// [any-thread] "gtr", "guitar", "electric guitar" -> 0; "bass", "bass guitar" -> 1 (trimmed, any
// case); none otherwise.
std::optional<int> parse_instrument_word(std::string_view text);

// [any-thread] a live control's text: "3", "3 dB", "+2" (relative to base), "-1.5dB" (relative).
// None when it does not read as a number.
std::optional<double> voltarn_text_value(std::string_view text, double base);

}  // namespace hm
