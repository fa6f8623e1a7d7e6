#include "engine/harlune/library.h"
#include "engine/harlune/progressions_bytes.h"
#include "engine/harlune/sets_bytes.h"

namespace hm {

std::string_view chord_sets_text() { return {reinterpret_cast<const char*>(kHarluneSetsBytes), sizeof kHarluneSetsBytes}; }

std::string_view progressions_text() { return {reinterpret_cast<const char*>(kHarluneProgressionsBytes), sizeof kHarluneProgressionsBytes}; }

}  // namespace hm
