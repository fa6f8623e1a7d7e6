#pragma once
// The one wording of a state text a device could not read, for its load warnings.
#include <optional>
#include <string>
#include <string_view>

namespace hm {

// [any-thread] the load warning of a state text its device could not read: `kind` names what it
// is not ("a Snib state"), `why` the reader's reason when it gives one, `instead` what plays.
inline std::string unread_state_warning(std::string_view kind, std::optional<std::string_view> why,
                                        std::string_view instead) {
  std::string out = "the state text is not ";
  out.append(kind);
  if (why) out.append(" (").append(*why).append(")");
  return out.append("; ").append(instead);
}

}  // namespace hm
