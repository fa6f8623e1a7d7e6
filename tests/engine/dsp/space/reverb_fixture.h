#pragma once
// Builds the reverb as the shell does and runs signals through it with a transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/more/signals.h"
#include "engine/dsp/space/reverb.h"

namespace hm::testing {

// The catalog defaults with some values changed.
inline ParamMap reverb_params(std::initializer_list<std::pair<const std::string, double>> changes) {
  ParamMap p = default_param_map(device_info("reverb")->params);
  for (const auto& [k, v] : changes) p[k] = v;
  return p;
}

inline std::unique_ptr<Reverb> make_reverb(const ParamMap& params, float rate = 48000) {
  auto r = std::make_unique<Reverb>();
  r->prepare(rate, 1024);
  r->apply_params(params);
  return r;
}

// In place, in blocks of `block`, the song position running on from `ctx.position`.
inline Stereo render(Device& d, Stereo s, ProcessContext ctx = {}, std::size_t block = 512) {
  for (std::size_t done = 0; done < s.left.size(); done += block) {
    const std::size_t n = std::min(block, s.left.size() - done);
    d.process(std::span<float>(s.left).subspan(done, n), std::span<float>(s.right).subspan(done, n), ctx);
    ctx.position += n;
  }
  return s;
}

inline Stereo silence(std::size_t n) { return {std::vector<float>(n), std::vector<float>(n)}; }

inline Stereo impulse(std::size_t n, float left = 1.0f, float right = 1.0f) {
  Stereo s = silence(n);
  s.left[0] = left;
  s.right[0] = right;
  return s;
}

// Index of the first sample above `floor` in magnitude, or the length.
inline std::size_t first_above(const std::vector<float>& v, float floor = 0.0f) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (std::fabs(v[i]) > floor) return i;
  return v.size();
}

inline double energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
  double e = 0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) e += double(v[i]) * v[i];
  return e;
}

// Reverberation time from an impulse response: Schroeder's backward integral of both channels'
// energy, its fall from -5 to -35 dB taken twice.
inline double t60_seconds(const Stereo& ir, double rate) {
  std::vector<double> edc(ir.left.size() + 1, 0.0);
  for (std::size_t i = ir.left.size(); i-- > 0;)
    edc[i] = edc[i + 1] + double(ir.left[i]) * ir.left[i] + double(ir.right[i]) * ir.right[i];
  auto crossing = [&](double db) {
    const double level = edc[0] * std::pow(10.0, db / 10.0);
    for (std::size_t i = 0; i < edc.size(); ++i)
      if (edc[i] < level) return static_cast<double>(i);
    return static_cast<double>(edc.size());
  };
  return 2.0 * (crossing(-35) - crossing(-5)) / rate;
}

}  // namespace hm::testing
