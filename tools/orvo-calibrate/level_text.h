#pragma once
// Writing calibrated levels back into the preset text without touching anything else.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hm {

// [any-thread] the text with the fifth field of the i-th header line ("= ..." after leading
// blanks) set to levels[i] (a header with four fields gains the fifth); fields past the fifth,
// comments, line ends and every other line stay byte for byte; a NaN level leaves its header
// line as it was. Fails when the text has not
// exactly as many headers as there are levels.
std::optional<std::string> with_level_fields(std::string_view text, std::span<const double> levels, std::string& out);

}  // namespace hm
