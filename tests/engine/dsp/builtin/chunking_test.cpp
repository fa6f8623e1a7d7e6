// The dynamics devices work a block in chunks, stage by stage and several frames per vector
// step; however the host cuts its blocks, the audio that comes out must be the same.
#include <initializer_list>
#include <string>

#include "engine/dsp/builtin/dynamics_fixture.h"

namespace hm::testing {
namespace {

Signal run_in_blocks(std::string_view id, const ParamMap& params, const Signal& l, const Signal& r,
                     std::initializer_list<std::size_t> blocks, Signal* right_out) {
  Rig rig(id, 48000.0f, params);
  Signal left = l, right = r;
  std::size_t at = 0;
  for (std::size_t k = 0; at < left.size(); ++k) {
    const std::size_t n = std::min(blocks.begin()[k % blocks.size()], left.size() - at);
    rig.device->process(std::span(left).subspan(at, n), std::span(right).subspan(at, n), {});
    at += n;
  }
  *right_out = right;
  return left;
}

TEST(DynamicsChunking, OutputDoesNotDependOnHowBlocksAreCut) {
  struct Case {
    const char* id;
    std::initializer_list<std::pair<const std::string, double>> params;
  } cases[] = {{"compressor", {{"threshold_db", -30}, {"key_hpf_hz", 200}}},
               {"deesser", {{"threshold_db", -50}}},
               {"limiter", {{"gain_db", 12}}},
               {"clipper", {{"input_db", 12}, {"shape", 0.5}}}};
  Signal l = sine(6000, 0.6f, 997, 48000), r = noise(6000, 0.5f);
  for (std::size_t i = 0; i < l.size(); ++i) l[i] += r[i] * 0.3f;
  for (const Case& c : cases) {
    const ParamMap params = params_of(c.id, c.params);
    Signal whole_r, cut_r;
    const Signal whole = run_in_blocks(c.id, params, l, r, {1024}, &whole_r);
    // Blocks of one frame, odd lengths across the vector lanes and the chunks, and empty ones.
    const Signal cut = run_in_blocks(c.id, params, l, r, {1, 5, 0, 37, 64, 100, 1023}, &cut_r);
    EXPECT_EQ(whole, cut) << c.id;
    EXPECT_EQ(whole_r, cut_r) << c.id;
  }
}

}  // namespace
}  // namespace hm::testing
