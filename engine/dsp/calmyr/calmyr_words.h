#pragma once
// The word rules behind Calmyr's value texts, shared by the parameter setter and its tests.
#include <optional>
#include <string>
#include <string_view>

namespace hm {

// [any-thread] only the ASCII letters, digits, "-" and "/" of a text.
std::string keep_word_characters(std::string_view text);

// [any-thread] the text a user wrote for an option of the named row, normalised and with its
// alias resolved, ready for `option_matches`.
std::string choice_word(std::string_view row_name, std::string_view text);

// [any-thread] whether an option name is spelt by a word made by `choice_word`.
bool option_matches(std::string_view option, std::string_view word);

// [any-thread] a number followed by any unit ("1200 Hz", "-6dB"); a unit beginning with k or K
// counts in thousands ("2k", "1.2kHz"). None when no number is left once the unit is dropped.
std::optional<double> read_unit_number(std::string_view text);

}  // namespace hm
