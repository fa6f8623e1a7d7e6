#pragma once
// What every fuzz target shares: a private settings, kits and instruments folder (so that no run
// touches the user's files or names a pack server), its seed inputs written on request, input
// files for readers that take a path, and the shared play check: a short render whose output
// must stay finite and sane.
//
// A target defines `std::vector<std::string> fuzz_seeds()` and LLVMFuzzerTestOneInput. Run with
// HM_FUZZ_SEED_DIR=<folder> it writes its seeds there (seed-0, seed-1, ...) and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/params.h"

std::vector<std::string> fuzz_seeds();

namespace hm::fuzz {

// The process's private folder, made on the first call.
const std::filesystem::path& scratch_dir();

// The bytes written to a file of that name in the private folder; the path.
std::filesystem::path write_input_file(std::string_view name, std::string_view bytes);

// Aborts with the message: libFuzzer keeps the input that led here.
[[noreturn]] void fail(std::string_view what);

inline void check(bool ok, std::string_view what) {
  if (!ok) fail(what);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline bool all_finite(std::span<const float> v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Builds the device as the shell does (once per run), loads the values and the state text and
// plays a few short blocks with notes at several velocities (tests/support/play_check.h); fails
// with `what` and the count of non-finite samples or the peak when the output is not finite or
// lies beyond any sane level.
void check_plays(std::string_view device_id, const ParamMap& params, std::optional<std::string_view> state,
                 std::string_view what);

// The short tone most samples of a played kit or instrument are replaced by.
inline constexpr std::string_view kToneFile = "tone.wav";

// One of two folders of that kind in the scratch folder, in turn, each holding kToneFile: a
// document written there is a new one to a device that kept the other.
std::filesystem::path next_document_folder(std::string_view kind);

// The sample a few of a played kit's or instrument's samples name in place of the tone: the
// fuzzed input's own bytes as 32-bit float samples, at a rate its length picks, so that
// what a file holds (values near the float limit, NaN, infinities, rates that cannot be played)
// reaches the player too.
inline constexpr std::string_view kFuzzedFile = "fuzzed.wav";

// Writes kFuzzedFile into `folder` from the input's bytes.
void write_fuzzed_sample(const std::filesystem::path& folder, std::string_view bytes);

// Which file the n-th sample a played document names plays: every third the fuzzed one.
inline std::string_view played_file(std::size_t n) { return n % 3 == 1 ? kFuzzedFile : kToneFile; }

}  // namespace hm::fuzz

namespace hm::fuzz {

// A preset text cut before every `marker` line into pieces of `per_piece` entries each, the
// text's head kept on the first: seeds small enough to fuzz from a long built-in text.
inline std::vector<std::string> cut_entries(std::string_view text, std::string_view marker, std::size_t per_piece,
                                            std::size_t max_pieces) {
  std::vector<std::string> pieces;
  std::size_t start = 0, count = 0;
  for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
    if (count++ == per_piece) {
      pieces.emplace_back(text.substr(start, at + 1 - start));
      start = at + 1;
      count = 1;
      if (pieces.size() == max_pieces) return pieces;
    }
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

}  // namespace hm::fuzz
