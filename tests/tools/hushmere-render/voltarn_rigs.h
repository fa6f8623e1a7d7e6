#pragma once
// Rig state texts the Voltarn renders play.
#include <string>

#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::testing {

// A linear one-weight capture rig whose model runs at `rate`.
inline std::string capture_rig(double rate) {
  voltarn::Rig rig = voltarn::Rig::from_voicing(voltarn::RigInstrument::guitar, "linear");
  voltarn::Capture c;
  c.name = "Probe";
  c.architecture = "Linear";
  c.config = Json{{"receptive_field", 1}};
  c.weights = voltarn::pack_weights({1.0f});
  c.sample_rate = rate;
  rig.nam = c;
  return rig.to_json();
}

}  // namespace hm::testing
