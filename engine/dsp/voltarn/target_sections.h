#pragma once
// The process-wide table of target sections: the recordings rigs were matched against, by the
// key a rig names in `target`, so the device can play them for A/B.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hm::voltarn {

struct TargetSection {
  std::vector<float> samples;  // mono, at the host rate
  float rms = 0.0f;
};

// [main-thread] the section under the key, or none. Takes the table's lock.
std::shared_ptr<const TargetSection> lookup_shared_capture(std::string_view key);

// [main-thread] stores a section under the key (its rms measured here), replacing one there.
// Nothing in the plug-in fills the table; whatever captures rigs registers their sections.
void register_target_section(std::string key, std::vector<float> samples);
// [main-thread]
void clear_target_sections();

}  // namespace hm::voltarn
