#pragma once
// SFZ note values: numbers or names such as "c#4", with C4 = 60.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hm::sfz {

// [any-thread] the note a value names, not limited to 0..127 (callers add their key offset and
// apply their own limits); names beyond 32 bits saturate. None when unreadable ("c#", "60.5").
std::optional<std::int32_t> parse_sfz_note(std::string_view value);

// [any-thread] "C4" for 60, "C#4" for 61, "A0" for 21 (sharps only); n in 0..127
std::string note_name(int n);

}  // namespace hm::sfz
