/*
 * Adds a reverberant tail to a stereo pair in place. The halved sum of both channels runs through
 * six all-pass rings in series, then feeds two delay lines that leak into each other; line a is
 * heard on the left, line b on the right. prepare has to come first, since process cannot advance
 * through an empty ring. Between calls the sound lives in the rings, their indexes and the two
 * damping memories, so a block may be cut anywhere.
 */
#include "engine/dsp/calmyr/spring_reverb.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

namespace {
constexpr float kDiffuserMs[6] = {3.1f, 4.7f, 6.3f, 8.9f, 11.3f, 13.9f};

// Rounds down to whole samples: 0.0373 s at 48 kHz is 1790.4, so 1790.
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

HM_VECTOR_CLONES void SpringReverb::process(float* left, float* right, const float* wet, std::size_t n, float damp,
                                             float feedback) {
  constexpr std::size_t kChunk = 64;
  float in[kChunk];
  for (std::size_t first = 0; first < n; first += kChunk) {
    const std::size_t count = std::min(kChunk, n - first);
    float* l = left + first;
    float* r = right + first;
    const float* w = wet + first;
    // Taken before the loop at the end of the chunk overwrites the channels.
    for (std::size_t j = 0; j < count; ++j) in[j] = (l[j] + r[j]) * 0.5f;
    for (Line& d : diffusers_) {
      float* buf = d.buffer.data();
      const std::size_t size = d.buffer.size();
      std::size_t index = d.index;
      for (std::size_t j = 0; j < count;) {
        // Stops at the ring's end, so the inner loop needs no wrap test: index 140 in a ring of
        // 148 gives a run of 8, then carries on from 0.
        const std::size_t run = std::min(count - j, size - index);
        float* x = in + j;
        float* ring = buf + index;
        for (std::size_t i = 0; i < run; ++i) {
          const float s = ring[i];
          // The same 0.62 with opposite signs in the two sums makes this an all-pass, which smears
          // in time but leaves the spectrum level; changing one alone colours the sound.
          const float v = x[i] + 0.62f * s;
          ring[i] = v;
          x[i] = s - 0.62f * v;
        }
        j += run;
        index += run;
        if (index == size) index = 0;
      }
      d.index = index;
    }
    float* abuf = a_.buffer.data();
    float* bbuf = b_.buffer.data();
    const std::size_t asize = a_.buffer.size(), bsize = b_.buffer.size();
    std::size_t ai = a_.index, bi = b_.index;
    float ad = a_.damping, bd = b_.damping;
    for (std::size_t j = 0; j < count; ++j) {
      // Both lines are read before either is written, so each receives the other's old sample.
      const float a = abuf[ai];
      const float b = bbuf[bi];
      // 0.98 keeps the loop below unity for any feedback up to 1.
      ad += (a - ad) * damp;
      abuf[ai] = (0.7f * ad + 0.3f * b) * feedback * 0.98f + in[j];
      bd += (b - bd) * damp;
      bbuf[bi] = (0.7f * bd + 0.3f * a) * feedback * 0.98f + in[j];
      if (++ai == asize) ai = 0;
      if (++bi == bsize) bi = 0;
      l[j] = l[j] + 0.7f * w[j] * a;
      r[j] = r[j] + 0.7f * w[j] * b;
    }
    a_.index = ai;
    b_.index = bi;
    a_.damping = ad;
    b_.damping = bd;
  }
}

void SpringReverb::clear() {
  for (Line* l : {&diffusers_[0], &diffusers_[1], &diffusers_[2], &diffusers_[3], &diffusers_[4], &diffusers_[5], &a_, &b_}) {
    std::fill(l->buffer.begin(), l->buffer.end(), 0.0f);
    l->index = 0;
    l->damping = 0.0f;
  }
}

}  // namespace hm
