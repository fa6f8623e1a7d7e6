#pragma once
// Starting helper programs without a shell and without waiting for them.
#include <string_view>

namespace hm {

// [gui-thread] Opens an http(s) address with the desktop's handler (xdg-open); false when
// the address is not one or no handler could be started.
bool start_url_handler(std::string_view url);
// [gui-thread] Collects helpers that have ended (called on timer ticks).
void reap_helpers();

}  // namespace hm
