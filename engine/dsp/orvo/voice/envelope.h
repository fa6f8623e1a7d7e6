#pragma once
// The four envelopes of an Orvo voice. They step once per control block by the block's length
// in milliseconds; a step may cross several stages, the time left over in one carried into the
// next, so a short attack does not cost a whole block of its own.
#include <cstdint>

namespace hm {

enum class OrvoEnvelopeStage : std::uint8_t { idle = 0, attack, hold, decay, sustain, release };

struct OrvoEnvelopeParams {
  float attack_ms = 0.0f;
  float hold_ms = 0.0f;
  float decay_ms = 0.0f;
  float sustain = 1.0f;
  float release_ms = 0.0f;
  float attack_curve = 0.0f;
  float decay_curve = 0.0f;
  float release_curve = 0.0f;
};

// [any-thread, no alloc] the stage curve: x itself for |c| < 0.001, else
// (1 - e^(-6 c x)) / (1 - e^(-6 c)); positive c rises fast and eases, negative starts slowly.
float orvo_curve_shape(float x, float c);

struct OrvoEnvelope {
  float position = 0.0f;     // progress through the stage, 0..1
  float level = 0.0f;        // output, 0..1
  float start_level = 0.0f;  // where the running attack or release began
  std::uint8_t stage = 0;    // OrvoEnvelopeStage

  // [audio-thread, no alloc] advances by dt milliseconds; returns and stores the new level.
  float step(float dt, const OrvoEnvelopeParams& p);

  // [audio-thread, no alloc] a new note: attack from silence.
  void start() { *this = OrvoEnvelope{0.0f, 0.0f, 0.0f, std::uint8_t(OrvoEnvelopeStage::attack)}; }
  // [audio-thread, no alloc] a note that restarts a sounding envelope: attack from where it is.
  void restart() { enter(OrvoEnvelopeStage::attack); }
  // [audio-thread, no alloc] the release from the present level, unless idle or releasing.
  void release() {
    if (stage != std::uint8_t(OrvoEnvelopeStage::idle) && stage != std::uint8_t(OrvoEnvelopeStage::release))
      enter(OrvoEnvelopeStage::release);
  }

 private:
  void enter(OrvoEnvelopeStage s) {
    stage = static_cast<std::uint8_t>(s);
    position = 0.0f;
    start_level = level;
  }
};

}  // namespace hm
