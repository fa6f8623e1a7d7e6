#pragma once
// Instruments generated for benchmarks, renders and tests: a keys instrument (three zones, two
// velocity layers, looped 44.1 kHz samples, a release sound) and a six-string guitar (fretted,
// 24 frets, two zones per string at their positions, hammer-on transitions and fret noises).
#include <filesystem>
#include <optional>
#include <string>

namespace hm::sampled {

enum class DemoInstrument { keys, guitar };

// [main-thread] writes the instrument's samples and instrument.json into `folder` (made with its
// parents); the error text, or none
std::optional<std::string> write_demo_instrument(const std::filesystem::path& folder, DemoInstrument which);

}  // namespace hm::sampled
