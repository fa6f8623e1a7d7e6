#pragma once
// What the voice panel keeps between frames (in the effect panels' state, one per editor).
namespace hm {

// The pitch view: its centre and span; a span of 0 or less means not set yet.
struct VoicePanelState {
  float centre = 0.0f;
  float span = 0.0f;
};

}  // namespace hm
