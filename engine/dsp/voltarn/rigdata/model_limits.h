#pragma once
// Layout limits past which a neural model cannot play in real time or fit in memory. Models are
// measured against them from their layout, before anything of them is allocated.
#include <cstdint>

namespace hm::voltarn {

inline constexpr std::uint64_t kMaxModelBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxStepMultiplies = 262144;
inline constexpr std::uint64_t kMaxPrewarmSteps = std::uint64_t{1} << 32;
// The highest rate a capture is imported at; the LSTM prewarm follows a stored rate up to it.
inline constexpr double kMaxCaptureRate = 384000.0;

}  // namespace hm::voltarn
