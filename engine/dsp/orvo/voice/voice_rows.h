#pragma once
// Row numbers of the parameters a voice reads, by group: the parameter table's order is stored
// format, so these never move.
#include <cstddef>

namespace hm::orvo_row {

inline constexpr std::size_t glide_ms = 3;
inline constexpr std::size_t bend_range = 5;
inline constexpr std::size_t pitch = 6;
inline constexpr std::size_t fine = 7;
inline constexpr std::size_t velocity_amp = 8;
inline constexpr std::size_t routing = 9;
inline constexpr std::size_t filter_balance = 10;
inline constexpr std::size_t mpe_bend_range = 16;

// Oscillator n (0..2): osc(n) + one of the offsets below.
constexpr std::size_t osc(std::size_t n) { return 19 + 18 * n; }
namespace osc_off {
inline constexpr std::size_t on = 0, table = 1, pos = 2, octave = 3, semi = 4, fine = 5, level = 6, pan = 7,
                             phase = 8, phase_rand = 9, unison = 10, detune = 11, blend = 12, width = 13,
                             warp = 14, warp_amt = 15, warp_src = 16, route = 17;
}

inline constexpr std::size_t sub_on = 73, sub_shape = 74, sub_octave = 75, sub_level = 76, sub_pan = 77,
                             sub_route = 78;
inline constexpr std::size_t noise_on = 79, noise_type = 80, noise_level = 81, noise_pan = 82,
                             noise_width = 83, noise_color = 84, noise_route = 85;

// Filter n (0..1).
constexpr std::size_t filter(std::size_t n) { return 86 + 8 * n; }
namespace filter_off {
inline constexpr std::size_t on = 0, type = 1, cutoff = 2, res = 3, drive = 4, keytrack = 5, morph = 6, mix = 7;
}

// Envelope n (0..3).
constexpr std::size_t env(std::size_t n) { return 102 + 8 * n; }
namespace env_off {
inline constexpr std::size_t attack = 0, hold = 1, decay = 2, sustain = 3, release = 4, attack_curve = 5,
                             decay_curve = 6, release_curve = 7;
}

// LFO n (0..3); its 16 step values follow `s1`.
constexpr std::size_t lfo(std::size_t n) { return 134 + 25 * n; }
namespace lfo_off {
inline constexpr std::size_t shape = 0, rate = 1, sync = 2, retrig = 3, poly = 4, phase = 5, fade = 6,
                             smooth = 7, steps = 8, s1 = 9;
}

}  // namespace hm::orvo_row
