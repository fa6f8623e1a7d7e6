#pragma once
// The filter bands the amp panel draws the amp's tone response from: the four tone-stack
// controls and, optionally, the speaker cabinet's fixed voicing. Pure.
#include <cstdint>
#include <vector>

namespace hm {

struct ToneBand {
  float freq = 1000.0f;   // Hz
  float q = 0.707f;
  std::uint8_t kind = 2;  // a BiquadKind: 0 low-pass, 1 high-pass, 2 peak, 3 low shelf, 4 high shelf
  float gain = 0.0f;      // dB
};

// [any-thread] Four bands, or ten with the cabinet.
std::vector<ToneBand> amp_tone_curve(float bass_db, float mid_db, float treble_db, float presence_db, bool cabinet);

}  // namespace hm
