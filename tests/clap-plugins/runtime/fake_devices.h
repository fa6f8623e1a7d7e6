#pragma once
// Small devices whose output is easy to predict, for driving the runtime directly.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"

namespace hm::test {

// Writes `level` on both channels; an "instrument" when it ignores its input, which it always does.
// Remembers every event it heard and how often each operation ran.
class ConstDevice : public Device {
 public:
  explicit ConstDevice(float level = 1.0f) : level_(level), taps_(TapSet::make(0, 0)) {
    heard.reserve(4096);
  }
  void prepare(float, std::size_t max_block) override { prepared_block = max_block; }
  void apply_params(const ParamMap& m) override {
    ++apply_count;
    last_map = m;
  }
  void process(std::span<float> l, std::span<float> r, const ProcessContext& ctx) override {
    std::fill(l.begin(), l.end(), level_);
    std::fill(r.begin(), r.end(), level_);
    for (const auto& e : ctx.events)
      if (heard.size() < heard.capacity()) heard.push_back(e);
    ++process_count;
  }
  void reset() override { ++reset_count; }
  std::uint32_t latency() const override { return reported_latency; }
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  void set_level(float v) { level_ = v; }

  std::vector<NoteEvent> heard;
  ParamMap last_map;
  std::size_t prepared_block = 0;
  int apply_count = 0, process_count = 0, reset_count = 0;
  std::uint32_t reported_latency = 0;

 private:
  float level_;
  TapWriter taps_;
};

}  // namespace hm::test
