#pragma once
// What a panel sent the host, read as whole gestures, and a sung phrase to run a pitch device on
// so that its panel has pitch history, targets and bands to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/device/editor_events.h"
#include "engine/dsp/tune/sung_tone.h"

namespace hm::testing {

// The values of an edit made only of whole begin/value/end gestures, by parameter position; any
// other shape fails the test.
inline std::map<std::uint32_t, double> gesture_edits(const std::vector<EditorEvent>& events) {
  std::map<std::uint32_t, double> out;
  EXPECT_EQ(events.size() % 3, 0u);
  for (std::size_t i = 0; i + 2 < events.size(); i += 3) {
    const std::uint32_t p = events[i].param;
    EXPECT_EQ(events[i], EditorEvent::begin(p)) << i;
    EXPECT_EQ(events[i + 1].kind, EditorEventKind::SetValue) << i;
    EXPECT_EQ(events[i + 1].param, p) << i;
    EXPECT_EQ(events[i + 2], EditorEvent::end(p)) << i;
    out[p] = events[i + 1].value;
  }
  return out;
}

// A short phrase: A3 sung 30 cents sharp, C4 20 cents flat, E4 10 cents sharp, 0.5 s each with
// a quick slide between them and a little vibrato.
inline std::vector<float> sung_phrase(double rate, double seconds = 1.5) {
  const auto pitch = [](double t) {
    const double notes[] = {57.3, 59.8, 64.1};
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(t / 0.5), 2);
    const double into = t - 0.5 * static_cast<double>(k);
    double p = notes[k];
    if (k > 0 && into < 0.04) p = notes[k - 1] + (notes[k] - notes[k - 1]) * into / 0.04;
    return p + 0.12 * std::sin(2.0 * std::numbers::pi * 5.5 * t);
  };
  return sung_tone(pitch, rate, static_cast<std::size_t>(seconds * rate));
}

}  // namespace hm::testing
