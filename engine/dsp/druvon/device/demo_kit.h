#pragma once
// A small generated kit for tests, tools and benchmarks: two mics (Close mono, Room stereo),
// eight pads on their General MIDI notes, a kick with two velocity layers of three round robins,
// two round robins elsewhere, the hats as a choke pair, a kit mix and one produced mix.
#include <filesystem>
#include <optional>
#include <string>

namespace hm {

// [main-thread] writes kit.json and its samples into `folder`; why it could not, or none
std::optional<std::string> write_demo_kit(const std::filesystem::path& folder, double rate = 48000.0);

}  // namespace hm
