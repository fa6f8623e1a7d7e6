#pragma once
// The Orvo effects rack: seventeen units, each owning a fixed slice of the rack rows (362 to
// 494), played in the order their `_pos` rows give. Switching a unit on or off ramps its wet
// level over 8 ms; an order change while sounding dips the whole output for 4 ms each way so
// the re-patched chain never clicks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

inline constexpr std::size_t kRackUnits = 17;
inline constexpr std::size_t kRackFirstRow = 362;
inline constexpr std::size_t kRackRows = 133;
inline constexpr std::size_t kRackBlock = 64;
inline constexpr std::array<std::uint64_t, kRackUnits + 1> kRackOffsets = {
    0, 8, 14, 21, 29, 36, 45, 55, 66, 74, 86, 91, 98, 105, 112, 115, 125, 133};

using RackOrder = std::array<std::uint64_t, kRackUnits>;

// [any-thread, no alloc] unit indices sorted ascending by their `_pos` value, ties by index.
// values holds the rack rows (index 0 = row 362).
RackOrder orvo_rack_order(std::span<const float> rack_values);

class OrvoRack {
 public:
  // [main-thread] all 17 units at rest, identity order, rate 48000; no delay memory yet.
  OrvoRack();

  // [main-thread]
  void prepare(float sample_rate);
  // [audio-thread, no alloc]
  void reset();
  // [audio-thread, no alloc]
  void set_order(const RackOrder& order, bool fade);
  // [audio-thread, no alloc] rack_values as in process (133 values).
  void set_unit_params(std::span<const float> rack_values);
  // [audio-thread, no alloc] any length, worked in chunks of at most 64 samples; each chunk
  // sees its own song position and sidechain slice.
  void process(std::span<const float> rack_values, std::span<float> left, std::span<float> right,
               const ProcessContext& ctx, float note_hz);

  // [main-thread] puts another unit in slot i (a stand-in in tests) and hands back the old one.
  std::unique_ptr<FxUnit> replace_unit(std::size_t i, std::unique_ptr<FxUnit> unit) {
    units_[i].swap(unit);
    return unit;
  }
  FxUnit& unit(std::size_t i) { return *units_[i]; }
  const RackOrder& order() const { return order_; }
  bool pending() const { return pending_; }
  float fade(std::size_t i) const { return fade_[i]; }
  float order_fade() const { return order_fade_; }
  float sample_rate() const { return sample_rate_; }

 private:
  // [audio-thread, no alloc] one chunk of at most 64 samples.
  void process_chunk(std::span<const float> rack_values, std::span<float> left,
                     std::span<float> right, const ProcessContext& ctx, float note_hz);
  void restart_fades();

  bool pending_ = false;
  RackOrder pending_order_{};
  std::array<std::unique_ptr<FxUnit>, kRackUnits> units_;
  RackOrder order_{};
  float sample_rate_ = 48000.0f;
  std::array<float, kRackUnits> fade_{};
  float order_fade_ = 1.0f;
};

}  // namespace hm
