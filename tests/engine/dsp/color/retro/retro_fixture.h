#pragma once
// A prepared lo-fi colour box and a block runner that carries the transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/device_harness.h"

namespace hm::testing {

// Every module off, flat tone, fully wet, unity output: the device is a pure delay.
inline ParamMap quiet_retro(const ParamMap& changes = {}) {
  ParamMap p = default_param_map(device_info("retro")->params);
  for (const char* module : {"noise", "wobble", "distort", "digital", "space", "magnetic", "tone"}) p[module] = 0.0;
  for (const auto& [k, v] : changes) p[k] = v;
  return p;
}

class RetroTest : public ::testing::Test {
 protected:
  void build(const ParamMap& params, float rate = 48000.0f) {
    retro = std::make_unique<Retro>();
    retro->prepare(rate, 1024);
    taps = retro->meters();
    retro->apply_params(params);
  }
  // The pair through the device in blocks of `block`, in place.
  Stereo run(Stereo s, bool playing = true, std::size_t block = 256) {
    ProcessContext ctx;
    ctx.playing = playing;
    for (std::size_t done = 0; done < s.left.size(); done += block) {
      const std::size_t n = std::min(block, s.left.size() - done);
      retro->process(std::span<float>(s.left).subspan(done, n), std::span<float>(s.right).subspan(done, n), ctx);
    }
    return s;
  }
  Stereo silence(std::size_t n, bool playing = true, std::size_t block = 256) {
    return run({std::vector<float>(n), std::vector<float>(n)}, playing, block);
  }

  std::unique_ptr<Retro> retro;
  std::shared_ptr<TapSet> taps;
};

}  // namespace hm::testing
