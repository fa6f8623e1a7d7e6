#pragma once
// The playable form of an instrument: every recording decoded once and resampled to the playback
// rate, each round robin's start, length, loop, pitch and gain in frames of that rate, and the
// lookups a note needs (groups, keyswitches, open strings) made in advance. Built once on a
// loader thread, then shared read-only, the audio thread included.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/assets/pcm_buffer.h"
#include "engine/dsp/sampled/library/manifest.h"
#include "engine/jobs/background_jobs.h"

namespace hm {
class LoadAccount;
}  // namespace hm

namespace hm::sampled {

enum ArticulationKind : std::uint8_t { kSustain = 0, kOneshot = 1, kLegato = 2, kRelease = 3, kNoise = 4 };
enum Via : std::uint8_t { kHammer = 0, kPull = 1, kSlide = 2, kNoVia = 3 };
enum OnEvent : std::uint8_t {
  kOnShift = 0, kOnSlide = 1, kOnRelease = 2, kOnPedalDown = 3, kOnPedalUp = 4, kOnNothing = 5
};

struct LoadedSample {
  std::array<std::shared_ptr<const PcmBuffer>, 2> buffers;
  double length = 0;
  double start = 0;
  bool looped = false;
  double loop_start = 0;
  double loop_end = 0;
  double pitch_ratio = 1;
  float gain = 1;
};

struct LoadedLayer {
  std::vector<LoadedSample> samples;
  std::uint16_t index = 0;
  std::uint8_t vel_low = 1;
  std::uint8_t vel_high = 127;
};

struct LoadedZone {
  std::vector<LoadedLayer> layers;
  std::uint16_t from = 0xFFFF;
  std::uint8_t root = 60;
  std::uint8_t low = 60;
  std::uint8_t high = 60;
  std::uint8_t string = 255;
  std::uint8_t fret = 0;
};

struct LoadedArticulation {
  std::optional<std::size_t> for_;
  std::string id;
  std::string name;
  std::vector<LoadedZone> zones;
  std::optional<std::uint8_t> keyswitch;
  std::uint8_t via = kNoVia;
  std::uint8_t kind = kSustain;
  std::uint8_t on = kOnNothing;
  // name_hash of `id` and `name`, so that the audio thread finds a state's articulation without
  // touching text
  std::uint64_t id_hash = 0;
  std::uint64_t name_hash = 0;
};

struct LoadedInstrument {
  std::filesystem::path folder;
  Manifest manifest;
  std::uint64_t key = 0;
  std::vector<LoadedArticulation> articulations;
  std::vector<std::size_t> main_articulations;
  std::vector<std::vector<std::size_t>> legato_for;
  std::vector<std::vector<std::size_t>> release_for;
  std::vector<std::vector<std::size_t>> noise_for;
  std::array<std::uint16_t, 128> keyswitch_map{};
  std::array<std::uint8_t, 8> open_notes{};
  std::uint64_t string_count = 0;
  std::uint8_t frets = 0;
  std::uint64_t outputs_count = 1;
  std::uint64_t memory_bytes = 0;
  std::vector<std::string> warnings;  // "{file}: {error}" per sample file that did not decode
};

// [any-thread, never the audio thread] decodes every distinct file once on up to four workers and
// builds the instrument; what cannot be used is left out. `progress` goes from 0 to 1. A load
// whose `stop` is requested stops taking files and throws std::runtime_error; so does one whose
// samples together need more than a load may hold (the text names the budget).
LoadedInstrument load_instrument(std::uint64_t key, const std::filesystem::path& folder,
                                 const Manifest& manifest, double rate,
                                 std::atomic<float>& progress, const JobStop* stop = nullptr);

struct DecodedInstrumentFile {
  std::shared_ptr<const PcmBuffer> buffer;
  double file_rate = 0;
};
// [any-thread, never the audio thread] the file decoded and resampled to `rate` as it comes, or why
// not (a file longer than the longest playable length at `rate` is refused); its memory is
// reserved in `account` when given.
std::variant<DecodedInstrumentFile, std::string> decode_instrument_file(
    const std::filesystem::path& path, double rate, LoadAccount* account = nullptr);

// [any-thread] Test seam: what decodes one file in load_instrument; none puts
// decode_instrument_file back.
using InstrumentFileDecoder =
    std::function<std::variant<DecodedInstrumentFile, std::string>(const std::filesystem::path&, double)>;
void set_instrument_file_decoder_for_tests(InstrumentFileDecoder decoder);

// [any-thread] the first articulation whose id, then name, equals the text up to the case of A-Z
std::optional<std::size_t> find_articulation(const LoadedInstrument& instrument, std::string_view text);

}  // namespace hm::sampled
