#include "engine/dsp/calmyr/spring_reverb.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

namespace {
constexpr float kDiffuserMs[6] = {3.1f, 4.7f, 6.3f, 8.9f, 11.3f, 13.9f};

std::size_t samples_for(double seconds, float rate) {
  return saturating_cast<std::size_t>(std::floor(seconds * static_cast<double>(rate)));
}
}  // namespace

void SpringReverb::prepare(float sample_rate) {
  sample_rate_ = sample_rate;
  for (std::size_t i = 0; i < diffusers_.size(); ++i) {
    const std::size_t n = std::max<std::size_t>(samples_for(double(kDiffuserMs[i]) * 0.001, sample_rate), 2);
    diffusers_[i] = Line{std::vector<float>(n, 0.0f), 0, 0.0f};
  }
  // A line of at least one sample keeps the ring's index arithmetic valid at absurd rates.
  a_ = Line{std::vector<float>(std::max<std::size_t>(samples_for(0.0373, sample_rate), 1), 0.0f), 0, 0.0f};
  b_ = Line{std::vector<float>(std::max<std::size_t>(samples_for(0.0439, sample_rate), 1), 0.0f), 0, 0.0f};
}

void SpringReverb::clear() {
  for (Line* l : {&diffusers_[0], &diffusers_[1], &diffusers_[2], &diffusers_[3], &diffusers_[4], &diffusers_[5], &a_, &b_}) {
    std::fill(l->buffer.begin(), l->buffer.end(), 0.0f);
    l->index = 0;
    l->damping = 0.0f;
  }
}

}  // namespace hm
