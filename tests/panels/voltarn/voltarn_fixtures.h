/*
 * Builds ready-made rig views and reports for tests that draw the panel, without parsing a rig.
 * Everything grows from one synthetic cabinet curve: the starting view shows it directly, the
 * sample report bends it into a target and a result, and the learned view joins the two. Each call
 * returns a fresh value, so a test can alter its copy freely.
 */
#pragma once
// Rig views the Voltarn panel tests draw: starting, captured, learned, with and without a report.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "panels/voltarn/voltarn_state.h"

namespace hm::testing {

// A cabinet-like curve: a low roll-off, a presence bump and a steep top end.
inline std::array<float, 60> cabinet_curve(float lift = 0.0f) {
  std::array<float, 60> c{};
  for (std::size_t i = 0; i < c.size(); ++i) {
    // Bands lie a sixth of an octave apart from 25 Hz: band 6 is 50 Hz and band 20 about 252 Hz.
    const double hz = 25.0 * std::exp2(static_cast<double>(i) / 6.0);
    // At 25 Hz the roll-off takes about 9 dB. The bump adds 3 dB at 2500 Hz and about 0.4 dB an
    // octave away.
    double db = -12.0 * std::exp(-hz / 90.0) + 3.0 * std::exp(-std::pow(std::log2(hz / 2500.0), 2) * 2.0);
    // The slope starts at 0 dB at 5 kHz, so the curve has no step there, and reaches -9 dB at 10
    // kHz.
    if (hz > 5000) db -= 9.0 * std::log2(hz / 5000.0);
    c[i] = static_cast<float>(db) + lift;
  }
  return c;
}

inline RigView starting_view() {
  RigView v;
  v.valid = true;
  v.name = "Crunch guitar";
  v.voicing_label = "Crunch";
  v.cab_db = cabinet_curve();
  v.has_cabinet = true;
  return v;
}

inline voltarn::Report sample_report(double score, double confidence, std::size_t limits) {
  voltarn::Report r;
  r.score = score;
  r.confidence = confidence;
  r.score_parametric = 71.2;
  r.score_learned = 78.9;
  r.used_seconds = 7.4;
  r.isolation = "model";
  r.fitted_with = "di";
  r.source = "Song A, 1:02-1:09";
  const auto cab = cabinet_curve();
  for (std::size_t i = 0; i < 60; ++i) {
    // Both curves weave around the cabinet at different rates, so they cross and stay apart enough
    // to see.
    r.target_env.push_back(cab[i] + 2.0f + 2.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.35)));
    r.result_env.push_back(cab[i] + 1.0f + 1.2f * static_cast<float>(std::sin(static_cast<double>(i) * 0.3)));
  }
  const std::vector<std::string> all{
      "The section is short: 7.4 s of playing was used (di)",
      "A second instrument plays along in the low mids and was partly read as the guitar",
      "Room sound on the record makes the cabinet's top end less certain",
      "The record is limited hard; dynamics were read from the louder parts only",
      "A saturated tone (crunch or more) keeps the quick match (di)",
      "The DI was recorded with a different pickup position",
      "Bleed from the drums above 8 kHz",
  };
  // Asking for more limits than there are texts gives all seven.
  for (std::size_t i = 0; i < limits && i < all.size(); ++i) r.limits.push_back(all[i]);
  return r;
}

inline RigView learned_view(double score, double confidence, std::size_t limits, int pairing = 0) {
  RigView v = starting_view();
  v.name = "Song A lead";
  v.report = sample_report(score, confidence, limits);
  v.pairing = pairing;
  v.has_target = true;
  return v;
}

}  // namespace hm::testing
