#pragma once
// Shared pieces of the modulation effects' tests: a device built as the shell builds it, a
// block runner with a transport, and a magnitude response from an impulse.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/device_harness.h"
#include "engine/dsp/more/signals.h"

namespace hm::testing {

// A sweep device built as the shell builds it, from its catalog defaults with `params` over them.
template <class T>
class SweepDeviceTest : public DeviceTest<T> {
 protected:
  explicit SweepDeviceTest(std::string_view id) : id_(id) {}
  void build(const ParamMap& params, float rate = 48000) {
    ParamMap map = default_param_map(device_info(id_)->params);
    for (const auto& [k, v] : params) map[k] = v;
    this->build_device(id_, rate, map);
  }
  ParamMap defaults() const { return default_param_map(device_info(id_)->params); }

 private:
  std::string_view id_;
};

// Runs the pair through the device in place in blocks of `block`; with `playing` the song
// position follows the frames from `position`.
inline Stereo run_song(Device& d, Stereo s, std::size_t block, ProcessContext ctx = {}) {
  for (std::size_t done = 0; done < s.left.size(); done += block) {
    const std::size_t n = std::min(block, s.left.size() - done);
    d.process(std::span<float>(s.left).subspan(done, n), std::span<float>(s.right).subspan(done, n), ctx);
    if (ctx.playing) ctx.position += n;
  }
  return s;
}

// With `sync` 16 at the 20 BPM floor a cycle lasts 48 s: a song position holds the sweep at
// phase q for a block (a 64-frame block moves it by 3e-5 cycles).
inline ProcessContext held_at(double q, float rate = 48000) {
  ProcessContext ctx;
  ctx.tempo = 20;
  ctx.playing = true;
  ctx.position = static_cast<std::uint64_t>(std::llround(q * 48.0 * rate));
  return ctx;
}

// The pair through the device in place with the sweep held at phase q.
inline Stereo run_held(Device& d, Stereo s, double q, float rate = 48000, std::size_t block = 64) {
  for (std::size_t done = 0; done < s.left.size(); done += block) {
    const std::size_t n = std::min(block, s.left.size() - done);
    d.process(std::span<float>(s.left).subspan(done, n), std::span<float>(s.right).subspan(done, n),
              held_at(q, rate));
  }
  return s;
}

inline Stereo impulse_pair(std::size_t n) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  s.left[0] = s.right[0] = 1.0f;
  return s;
}

// |H(f)| of an impulse response at `freqs`.
inline std::vector<double> magnitudes(const std::vector<float>& ir, const std::vector<double>& freqs, double rate) {
  std::vector<double> out;
  for (double f : freqs) {
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
    std::complex<double> w = 1.0;
    for (float v : ir) {
      sum += static_cast<double>(v) * w;
      w *= step;
    }
    out.push_back(std::abs(sum));
  }
  return out;
}

inline std::vector<double> log_freqs(double lo, double hi, std::size_t n) {
  std::vector<double> f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = lo * std::pow(hi / lo, static_cast<double>(i) / static_cast<double>(n - 1));
  return f;
}

}  // namespace hm::testing
