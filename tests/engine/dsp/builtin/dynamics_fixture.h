/*
 * Builds a device from its id, feeds it generated signals and returns the processed samples, so a
 * test compares plain vectors and meter readings. Rig takes the meter set after prepare and keeps
 * it; run works on copies of its inputs, and value and tap then read what processing left in the
 * meters. Device state carries over between runs, so two runs in a row act as one continuous
 * signal unless the test resets the device.
 */
#pragma once
// Drives a built-in dynamics device as the shell does (registry, prepare, apply_params) over
// generated stereo signals, block by block, with an optional sidechain pair.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"

namespace hm::testing {

using Signal = std::vector<float>;

inline Signal constant(std::size_t n, float v) { return Signal(n, v); }

// Every sample the same magnitude, alternating in sign: a level without a DC step.
inline Signal square(std::size_t n, float amp) {
  Signal s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = (i & 1) ? -amp : amp;
  return s;
}

inline Signal sine(std::size_t n, float amp, double hz, double rate) {
  Signal s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * i / rate));
  return s;
}

inline Signal noise(std::size_t n, float amp, std::uint32_t seed = 7) {
  Signal s(n);
  for (auto& v : s) {
    seed = seed * 1664525u + 1013904223u;
    // The 32-bit seed wraps by design, and its top 24 bits fit a float exactly. Dividing by 2^23
    // and subtracting 1 gives -1 up to just under 1, so the magnitude never passes amp; the same
    // seed repeats the same signal.
    v = amp * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return s;
}

// Starts from the device's defaults and overwrites single values. The id must be a known one,
// since the lookup is dereferenced unchecked, and a misspelt name is added to the map instead of
// failing.
inline ParamMap params_of(std::string_view id, std::initializer_list<std::pair<const std::string, double>> values = {}) {
  ParamMap m = default_param_map(device_info(id)->params);
  for (const auto& [k, v] : values) m[k] = v;
  return m;
}

struct Rig {
  Rig(std::string_view id, float rate, ParamMap params) : device(create_device(id)), rate(rate) {
    device->prepare(rate, 1024);
    taps = device->meters();
    device->apply_params(params);
  }
  Rig(std::string_view id, float rate = 48000.0f) : Rig(id, rate, params_of(id)) {}

  // Processes copies of the signals in blocks; the right channel defaults to the left.
  std::pair<Signal, Signal> run(const Signal& l, const Signal* r = nullptr, const Signal* key_l = nullptr,
                                const Signal* key_r = nullptr, std::size_t block = 256, std::size_t key_short_by = 0) {
    Signal left = l, right = r ? *r : l;
    if (right.size() != left.size() || (key_l && key_l->size() < left.size()) ||
        (key_r && key_r->size() < left.size())) {
      ADD_FAILURE() << "a signal is shorter than the left input";  // rather than reading past its end
      return {std::move(left), std::move(right)};
    }
    for (std::size_t at = 0; at < left.size(); at += block) {
      // The last block may be shorter: 600 samples at block 256 run as 256, 256 and 88.
      const std::size_t n = std::min(block, left.size() - at);
      ProcessContext ctx;
      ctx.sample_rate = rate;
      if (key_l) {
        const Signal& kr = key_r ? *key_r : *key_l;
        // Shortening both key spans lets a test offer a key that doesn't cover the block.
        // key_short_by must not exceed the smallest block, or the unsigned subtraction wraps.
        ctx.sidechain = Sidechain{std::span<const float>(key_l->data() + at, n - key_short_by),
                                  std::span<const float>(kr.data() + at, n - key_short_by)};
      }
      device->process(std::span<float>(left.data() + at, n), std::span<float>(right.data() + at, n), ctx);
    }
    return {std::move(left), std::move(right)};
  }
  float value(std::size_t i) const { return taps->value(i); }
  std::vector<float> tap(std::size_t i, std::size_t n) const { return taps->taps[i].latest(n); }

  DeviceBox device;
  std::shared_ptr<TapSet> taps;
  float rate;
};

// Gives 0 for an empty range. A NaN sample is skipped, because std::max keeps p when the
// comparison is false.
inline float peak_of(const Signal& s, std::size_t from = 0) {
  float p = 0.0f;
  for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
  return p;
}

}  // namespace hm::testing
