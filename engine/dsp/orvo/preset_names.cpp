/*
 * Maps former preset names to present ones, ignoring outer blanks and ASCII case; without a match
 * the name comes back as given, blanks included.
 */
#include "engine/dsp/orvo/preset_names.h"

#include "engine/util/unicode_text.h"

namespace hm {

std::string orvo_canonical_preset_name(std::string_view name) {
  struct Renamed { std::string_view old_name, new_name; };
  static constexpr Renamed kRenamed[] = {{"Moog Bass", "Ladder Bass"}, {"Wurli", "Reed Piano"}};
  std::string_view t = trim_unicode(name);
  for (const auto& r : kRenamed)
    if (equals_ignoring_ascii_case(t, r.old_name)) return std::string(r.new_name);
  return std::string(name);
}

}  // namespace hm
