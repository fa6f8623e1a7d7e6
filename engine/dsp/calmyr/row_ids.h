#pragma once
// The rows the Calmyr engine reads, by their place in its parameter table. The families are laid
// out as the table lays them out: oscillators of five rows, LFOs and matrix rows of four, steps
// of five.
#include <cstddef>

namespace hm::calmyr_row {

inline constexpr std::size_t level_db = 0, voicing = 1, priority = 2, glide_ms = 3, glide_mode = 4,
                             glide_curve = 5, bend_range = 6, modwheel = 7, age = 8, transpose = 9, tune = 10,
                             env_trigger = 11;
// Oscillator n (0..2): wave, shape, octave, semi, fine.
inline constexpr std::size_t osc(std::size_t n, std::size_t field) { return 12 + 5 * n + field; }
inline constexpr std::size_t osc_wave = 0, osc_shape = 1, osc_octave = 2, osc_semi = 3, osc_fine = 4;
inline constexpr std::size_t osc2_sync = 27, osc3_lfo = 28, osc3_keytrack = 29, sub_octave = 30, sub_wave = 31,
                             noise_type = 32, mix_osc1 = 33, mix_osc2 = 34, mix_osc3 = 35, mix_sub = 36,
                             mix_noise = 37, feedback = 38, cutoff = 39, resonance = 40, slope = 41, drive = 42,
                             keytrack = 43, env_amount = 44, bass_comp = 45, filter_velocity = 46;
// Envelope 0 (filter) or 1 (amp): attack, decay, sustain, release, loop, velocity.
inline constexpr std::size_t env(std::size_t n, std::size_t field) { return 47 + 6 * n + field; }
inline constexpr std::size_t env_attack = 0, env_decay = 1, env_sustain = 2, env_release = 3, env_loop = 4,
                             env_velocity = 5;
// LFO n (0..1): shape, rate, sync, retrig.
inline constexpr std::size_t lfo(std::size_t n, std::size_t field) { return 59 + 4 * n + field; }
inline constexpr std::size_t lfo_shape = 0, lfo_rate = 1, lfo_sync = 2, lfo_retrig = 3;
// Matrix row n (0..5): src, dst, amount, wheel.
inline constexpr std::size_t mod(std::size_t n, std::size_t field) { return 67 + 4 * n + field; }
inline constexpr std::size_t mod_src = 0, mod_dst = 1, mod_amount = 2, mod_wheel = 3;
inline constexpr std::size_t arp_on = 91, arp_mode = 92, arp_octaves = 93, arp_rate = 94, arp_gate = 95,
                             arp_swing = 96, arp_latch = 97, seq_on = 98, seq_rate = 99, seq_length = 100,
                             seq_gate = 101, seq_swing = 102, seq_latch = 103;
// Step n (0..15): note, on, tie, accent, glide.
inline constexpr std::size_t step(std::size_t n, std::size_t field) { return 104 + 5 * n + field; }
inline constexpr std::size_t step_note = 0, step_on = 1, step_tie = 2, step_accent = 3, step_glide = 4;
inline constexpr std::size_t out_drive = 184, delay_on = 185, delay_sync = 186, delay_ms = 187,
                             delay_feedback = 188, delay_mix = 189, delay_tone = 190, spring_on = 191,
                             spring_decay = 192, spring_mix = 193, spring_tone = 194;

}  // namespace hm::calmyr_row
