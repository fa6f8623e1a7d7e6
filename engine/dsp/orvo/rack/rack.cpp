#include "engine/dsp/orvo/rack/rack.h"

#include <algorithm>

#include "engine/dsp/orvo/rack/dimension_unit.h"
#include "engine/dsp/orvo/rack/mod_delay_unit.h"
#include "engine/dsp/orvo/rack/phaser_unit.h"
#include "engine/dsp/orvo/rack/resonator_unit.h"
#include "engine/dsp/orvo/rack/shifter_unit.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// A fade advances by n / (duration x rate) a block; in f32 those steps rarely sum to exactly 0
// or 1, which would add a whole block to every fade. Ends within a rounding error count as reached.
float settle_fade(float v) {
  constexpr float kEps = 1e-5f;
  return v < kEps ? 0.0f : (v > 1.0f - kEps ? 1.0f : v);
}

}  // namespace

RackOrder orvo_rack_order(std::span<const float> rack_values) {
  RackOrder order{};
  for (std::size_t i = 0; i < kRackUnits; ++i) order[i] = i;
  const auto pos = [&](std::uint64_t u) { return rack_values[kRackOffsets[u] + 1]; };
  // Insertion sort keeps equal positions in index order.
  for (std::size_t i = 1; i < kRackUnits; ++i) {
    const std::uint64_t u = order[i];
    std::size_t j = i;
    while (j > 0 && pos(order[j - 1]) > pos(u)) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = u;
  }
  return order;
}

OrvoRack::OrvoRack() {
  units_ = {std::make_unique<DistUnit>(),
            std::make_unique<FilterUnit>(),
            std::make_unique<ModDelayUnit>(2),  // chorus
            std::make_unique<PhaserUnit>(),
            std::make_unique<ModDelayUnit>(1),  // flanger
            std::make_unique<EqUnit>(),
            std::make_unique<CompUnit>(),
            std::make_unique<DelayUnit>(),
            std::make_unique<ReverbUnit>(),
            std::make_unique<ShimmerUnit>(),
            std::make_unique<DimensionUnit>(),
            std::make_unique<ShifterUnit>(),
            std::make_unique<ResonatorUnit>(),
            std::make_unique<GateUnit>(),
            std::make_unique<TapeStopUnit>(),
            std::make_unique<WahUnit>(),
            std::make_unique<PumpUnit>()};
  for (std::size_t i = 0; i < kRackUnits; ++i) order_[i] = i;
}

void OrvoRack::restart_fades() {
  fade_.fill(0.0f);
  order_fade_ = 1.0f;
  if (pending_) order_ = pending_order_;
  pending_ = false;
}

void OrvoRack::prepare(float sample_rate) {
  sample_rate_ = sample_rate;
  for (auto& u : units_) {
    u->prepare(sample_rate);
    u->reset();
  }
  restart_fades();
}

void OrvoRack::reset() {
  for (auto& u : units_) u->reset();
  restart_fades();
}

void OrvoRack::set_order(const RackOrder& order, bool fade) {
  if (order == order_) {
    // Back to the order in force before a pending switch happened: the switch is called off,
    // or the rack would settle in an order the settings no longer ask for.
    pending_ = false;
    return;
  }
  if (!fade) {
    order_ = order;
    pending_ = false;
    return;
  }
  pending_order_ = order;
  pending_ = true;
}

void OrvoRack::set_unit_params(std::span<const float> rack_values) {
  for (std::size_t i = 0; i < kRackUnits; ++i) {
    units_[i]->set_params(
        rack_values.subspan(kRackOffsets[i] + 2, kRackOffsets[i + 1] - kRackOffsets[i] - 2));
  }
}

void OrvoRack::process(std::span<const float> rack_values, std::span<float> left,
                       std::span<float> right, const ProcessContext& ctx, float note_hz) {
  const std::size_t total = std::min(left.size(), right.size());
  for (std::size_t at = 0; at < total; at += kRackBlock) {
    const std::size_t n = std::min(kRackBlock, total - at);
    const ProcessContext sub = chunk_context(ctx, at, n);
    process_chunk(rack_values, left.subspan(at, n), right.subspan(at, n), sub, note_hz);
  }
}

void OrvoRack::process_chunk(std::span<const float> rack_values, std::span<float> left,
                             std::span<float> right, const ProcessContext& ctx, float note_hz) {
  const std::size_t n = left.size();
  const float nf = static_cast<float>(n);
  const float step = nf / (0.008f * sample_rate_);
  const FxUnitContext unit_ctx{ctx, sample_rate_, note_hz};
  for (const std::uint64_t i : order_) {
    // Most units are off and silent: that is told from the `_on` row and the fade alone.
    const float l = fade_[i];
    float m;
    if (rack_values[kRackOffsets[i]] > 0.5f) {
      if (l <= 0.0f) units_[i]->reset();  // switched on from silence: start clean
      m = step;
    } else {
      if (l <= 0.0f) continue;
      m = -step;
    }
    const float o = settle_fade(l + m);
    fade_[i] = o;
    const std::span<const float> own =
        rack_values.subspan(kRackOffsets[i] + 2, kRackOffsets[i + 1] - kRackOffsets[i] - 2);
    if (l >= 1.0f && o >= 1.0f) {
      units_[i]->process(own, left, right, unit_ctx);
      continue;
    }
    float dry_l[kRackBlock], dry_r[kRackBlock];
    std::copy(left.begin(), left.end(), dry_l);
    std::copy(right.begin(), right.end(), dry_r);
    units_[i]->process(own, left, right, unit_ctx);
    for (std::size_t j = 0; j < n; ++j) {
      const float w = l + static_cast<float>(j + 1) * (o - l) / nf;
      left[j] = dry_l[j] + (left[j] - dry_l[j]) * w;
      right[j] = dry_r[j] + (right[j] - dry_r[j]) * w;
    }
  }
  if (pending_ || order_fade_ < 1.0f) {
    const float start = order_fade_;
    const float t = settle_fade(start + (pending_ ? -nf : nf) / (0.004f * sample_rate_));
    for (std::size_t j = 0; j < n; ++j) {
      const float g = start + static_cast<float>(j + 1) * (t - start) / nf;
      left[j] *= g;
      right[j] *= g;
    }
    order_fade_ = t;
    if (t <= 0.0f) {
      if (pending_) order_ = pending_order_;
      pending_ = false;
    }
  }
}

}  // namespace hm
