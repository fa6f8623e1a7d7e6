#pragma once
// User wavetables as an Orvo instance stores them: per frame, harmonic amplitudes and phases
// packed into bytes and written as base64 text. This decodes them into frame spectra.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/dsp/fft/fft.h"

namespace hm {

inline constexpr std::uint64_t kMaxUserFrames = 32;
inline constexpr std::uint64_t kMaxUserHarmonics = 1023;

// One user wavetable slot of the device state.
struct UserTable {
  std::string name;
  std::string about;
  std::string data;  // base64 of frames x harm records: u16 amplitude, u16 phase, little-endian
  std::uint64_t frames = 0;
  std::uint64_t harm = 0;
  bool operator==(const UserTable&) const = default;
};

// [any-thread] for frames [first, first + count): a 1024-bin spectrum each, appended to `out`.
// Record (f, k) sits at byte (f * harm + k) * 4 and becomes bin k + 1 as
// amplitude (cos phase, sin phase); records past the end of `bytes` leave their bins zero.
void decode_harmonic_frames(std::span<const std::uint8_t> bytes, std::uint64_t harm,
                            std::uint64_t first, std::uint64_t count,
                            std::vector<std::vector<Complex>>& out);

// [any-thread] one spectrum per frame, frames clamped to 1..32 and harmonics to 1..1023;
// a payload that is not valid base64 decodes as no bytes (silent frames).
std::vector<std::vector<Complex>> user_table_spectra(const UserTable& table);

}  // namespace hm
