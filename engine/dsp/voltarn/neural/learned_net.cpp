/*
 * Runs a small convolutional or recurrent network one sample at a time, and lays it out from a
 * decoded record. The builder splits the flat weight list by position, steps the net over silence
 * and keeps a snapshot of the state that leaves. Stepping then works in buffers sized at build
 * time, and a reset copies the snapshot back.
 */
#include "engine/dsp/voltarn/neural/learned_net.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/dsp/voltarn/neural/neural_math.h"

namespace hm::voltarn {

float LearnedNet::step(std::span<const float> values) {
  return kind == LearnedKind::gru ? step_gru(values) : step_tcn(values);
}

float LearnedNet::step_tcn(std::span<const float> values) {
  const std::uint64_t t = ++counter_;
  const std::size_t w = width, in = inputs, k_n = kernel_;
  for (std::size_t i = 0; i < w; ++i) {
    float r = input_bias_[i];
    for (std::size_t j = 0; j < in; ++j) r = (input_weights_[i * in + j] * values[j]) * in_gain[j] + r;
    residual_[i] = r;
  }
  float y = output_bias_;
  for (auto& layer : layers_) {
    // Stored before the taps are read, because the last tap has delay 0 and reads this very frame.
    std::copy_n(residual_.data(), w, layer.history.data() + (t & layer.mask) * w);
    for (std::size_t i = 0; i < w; ++i) {
      float h = layer.conv_bias[i];
      for (std::size_t k = 0; k < k_n; ++k) {
        // Ring sizes are powers of two, so the mask also wraps a difference that falls below zero:
        // t = 1, delay 4, mask 7 gives slot 5.
        const float* frame = layer.history.data() + ((t - layer.tap_delays[k]) & layer.mask) * w;
        const float* wk = layer.conv_weights.data() + (i * k_n + k) * w;
        for (std::size_t j = 0; j < w; ++j) h = frame[j] * wk[j] + h;
      }
      const float a = fast_tanh(h);
      layer_out_[i] = a;
      y = y + a * layer.skip_weights[i];
    }
    for (std::size_t j = 0; j < w; ++j) residual_[j] = layer_out_[j] + residual_[j];
  }
  return y;
}

float LearnedNet::step_gru(std::span<const float> values) {
  const std::size_t hn = width, in = inputs;
  // Room for eight values, as in in_gain, so inputs must not exceed 8.
  float x[8];
  for (std::size_t k = 0; k < in; ++k) x[k] = values[k] * in_gain[k];
  const float* wi = weights_.data();
  const float* wh = weights_.data() + wh_;
  const float* b = weights_.data() + b_;
  const float* bhn = weights_.data() + bhn_;
  const float* wout = weights_.data() + wout_;
  const float* h = hidden_.data();
  float y = weights_[bout_];
  auto input_terms = [&](std::size_t row, float acc) {
    for (std::size_t k = 0; k < in; ++k) acc = wi[row * in + k] * x[k] + acc;
    return acc;
  };
  auto hidden_terms = [&](std::size_t row, float acc) {
    for (std::size_t j = 0; j < hn; ++j) acc = wh[row * hn + j] * h[j] + acc;
    return acc;
  };
  // The matrices stack three blocks of hn rows: reset gate, update gate, candidate.
  for (std::size_t i = 0; i < hn; ++i) {
    const float r_pre = hidden_terms(i, input_terms(i, b[i]));
    const float z_pre = hidden_terms(hn + i, input_terms(hn + i, b[hn + i]));
    const float n_in = input_terms(2 * hn + i, b[2 * hn + i]);
    // The recurrent sum has its own bias because the reset gate scales the finished sum, bias
    // included; folded into b it would escape the gate.
    const float n_hid = hidden_terms(2 * hn + i, bhn[i]);
    const float r = fast_sigmoid(r_pre);
    const float n = fast_tanh(n_in + n_hid * r);
    const float z = fast_sigmoid(z_pre);
    // z is the share of the old state kept: z = 0.75, h = 0.4, n = 0 gives 0.3.
    float hp = z * h[i] + (1.0f - z) * n;
    // Stops a state decaying towards zero from reaching denormal floats, which are slow on many
    // processors.
    if (std::abs(hp) < 1e-18f) hp = 0.0f;
    // Goes to a second buffer since later rows still read the old h; the swap below makes it
    // current.
    next_hidden_[i] = hp;
    y = y + hp * wout[i];
  }
  hidden_.swap(next_hidden_);
  return y;
}

void LearnedNet::reset() {
  if (kind == LearnedKind::gru) {
    std::copy(warm_snapshot_.begin(), warm_snapshot_.end(), hidden_.begin());
    return;
  }
  counter_ = 0;
  // The snapshot runs from newest frame to oldest, so age k lands k slots behind slot 0: with mask
  // 3, ages 0 to 3 go to slots 0, 3, 2, 1. That lets the counter restart at 0.
  const float* src = warm_snapshot_.data();
  for (auto& layer : layers_) {
    const std::uint64_t frames = layer.mask + 1;
    for (std::uint64_t k = 0; k < frames; ++k, src += width)
      std::copy_n(src, width, layer.history.data() + ((0 - k) & layer.mask) * width);
  }
}

void LearnedNet::copy_state_from(const LearnedNet& o) {
  if (o.kind != kind || o.width != width || o.inputs != inputs) return;
  if (kind == LearnedKind::gru) {
    std::copy(o.hidden_.begin(), o.hidden_.end(), hidden_.begin());
    return;
  }
  if (o.layers_.size() != layers_.size() || o.kernel_ != kernel_) return;
  // All layers are compared before anything is written, so a mismatch leaves this net as it was.
  // Ring size alone is not enough: longest delays of 5 and 6 both round up to 8 frames.
  for (std::size_t l = 0; l < layers_.size(); ++l)
    if (o.layers_[l].history.size() != layers_[l].history.size() || o.layers_[l].tap_delays != layers_[l].tap_delays)
      return;
  for (std::size_t l = 0; l < layers_.size(); ++l)
    std::copy(o.layers_[l].history.begin(), o.layers_[l].history.end(), layers_[l].history.begin());
  // Goes with the rings, as it tells which slot is newest.
  counter_ = o.counter_;
}

LearnedNet build_learned_net(const DecodedLearned& d) {
  LearnedNet net;
  const std::size_t w = d.arch.width, in = d.arch.inputs;
  net.kind = d.arch.kind;
  net.solo = d.solo;
  net.inputs = in;
  net.width = w;
  for (std::size_t j = 0; j < 8; ++j) net.in_gain[j] = j < d.in_gain.size() ? d.in_gain[j] : 1.0f;
  const float* v = d.weights.data();
  std::uint64_t warm_steps = 4096;
  if (net.kind == LearnedKind::tcn) {
    const std::size_t k_n = d.arch.kernel, layers = d.arch.dilations.size();
    net.kernel_ = k_n;
    net.input_weights_.assign(v, v + w * in);
    net.input_bias_.assign(v + w * in, v + w * in + w);
    std::size_t at = w * in + w;
    // The skip weights of all layers form one block behind the last layer's convolution.
    const std::size_t skip_at = at + layers * (w * w * k_n + w);
    warm_steps = 2;
    for (std::size_t l = 0; l < layers; ++l) {
      TcnLayer layer;
      const std::uint64_t dil = d.arch.dilations[l];
      layer.conv_weights.resize(w * w * k_n);
      // The record runs tap-fastest; step_tcn reads all inputs of one tap in a row, so the tap
      // index moves outward.
      for (std::size_t i = 0; i < w; ++i)
        for (std::size_t j = 0; j < w; ++j)
          for (std::size_t k = 0; k < k_n; ++k) layer.conv_weights[(i * k_n + k) * w + j] = v[at + (i * w + j) * k_n + k];
      at += w * w * k_n;
      layer.conv_bias.assign(v + at, v + at + w);
      at += w;
      layer.skip_weights.assign(v + skip_at + l * w, v + skip_at + (l + 1) * w);
      // Tap 0 is the oldest: kernel 3 with dilation 4 gives delays 8, 4, 0. The ring then needs 9
      // frames and gets 16.
      for (std::size_t k = 0; k < k_n; ++k) layer.tap_delays.push_back((k_n - 1 - k) * dil);
      const std::uint64_t frames = std::bit_ceil((k_n - 1) * dil + 1);
      layer.history.assign(frames * w, 0.0f);
      layer.mask = frames - 1;
      // Adds up each layer's reach, so after warming no output depends on the zeros the rings
      // began with.
      warm_steps += (k_n - 1) * dil;
      net.layers_.push_back(std::move(layer));
    }
    net.output_bias_ = v[learned_value_count(d.arch) - 1];
    net.residual_.assign(w, 0.0f);
    net.layer_out_.assign(w, 0.0f);
  } else {
    const std::size_t n = learned_value_count(d.arch);
    net.weights_.assign(v, v + n);
    // Offsets into the flat list. With w = 4 and in = 1 they are 12, 60, 72, 76 and 80, which is
    // 81 values in all.
    net.wh_ = 3 * w * in;
    net.b_ = 3 * w * (in + w);
    net.bhn_ = net.b_ + 3 * w;
    net.wout_ = net.b_ + 4 * w;
    net.bout_ = net.b_ + 5 * w;
    net.hidden_.assign(w, 0.0f);
    net.next_hidden_.assign(w, 0.0f);
  }
  const float silence[8] = {};
  // The last pass leaves silence_offset at the net's output for silence.
  for (std::uint64_t s = 0; s < warm_steps; ++s) net.silence_offset = net.step({silence, in});
  if (net.kind == LearnedKind::gru) {
    net.warm_snapshot_ = net.hidden_;
  } else {
    // Saved by age, newest first, the order reset() expects.
    const std::uint64_t t = net.counter_;
    for (const auto& layer : net.layers_)
      for (std::uint64_t j = 0; j <= layer.mask; ++j) {
        const float* f = layer.history.data() + ((t - j) & layer.mask) * w;
        net.warm_snapshot_.insert(net.warm_snapshot_.end(), f, f + w);
      }
  }
  return net;
}

}  // namespace hm::voltarn
