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

namespace hm::test {

// Logs what the runtime asks of it, in order: process (frames, position), set_param (row,
// value), apply_params. Output = input + `offset`, so a caller can tell devices apart.
class RecorderDevice : public Device {
 public:
  struct Op {
    char kind;  // 'P' process, 'S' set_param, 'A' apply_params, 'R' reset
    double a;
    double b;
    bool operator==(const Op&) const = default;
  };
  explicit RecorderDevice(float offset = 0.0f) : offset_(offset), taps_(TapSet::make(0, 0)) {
    log.reserve(8192);
    heard.reserve(4096);
    sidechain_seen.reserve(8192);
    tempos.reserve(8192);
  }
  void prepare(float, std::size_t) override {}
  void apply_params(const ParamMap& m) override { note({'A', static_cast<double>(m.size()), 0}); }
  bool set_param(std::size_t row, double v) override {
    note({'S', static_cast<double>(row), v});
    return takes;
  }
  void process(std::span<float> l, std::span<float> r, const ProcessContext& ctx) override {
    note({'P', static_cast<double>(l.size()), static_cast<double>(ctx.position)});
    if (sidechain_seen.size() < sidechain_seen.capacity())
      sidechain_seen.push_back(ctx.sidechain ? ctx.sidechain->left[0] : -1.0f);
    if (tempos.size() < tempos.capacity()) tempos.push_back(ctx.tempo);
    for (auto& v : l) v += offset_;
    for (auto& v : r) v += offset_;
    for (const auto& e : ctx.events)
      if (heard.size() < heard.capacity()) heard.push_back(e);
  }
  void reset() override { note({'R', 0, 0}); }
  std::uint32_t latency() const override { return reported_latency; }
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  std::vector<Op> ops(char kind) const {
    std::vector<Op> out;
    for (const auto& o : log)
      if (o.kind == kind) out.push_back(o);
    return out;
  }

  std::vector<Op> log;
  std::vector<NoteEvent> heard;
  std::vector<float> sidechain_seen;  // first sidechain sample per sub-block, -1 without one
  std::vector<double> tempos;  // the context's tempo per sub-block
  bool takes = true;
  std::uint32_t reported_latency = 0;

 private:
  void note(const Op& o) {
    if (log.size() < log.capacity()) log.push_back(o);
  }
  float offset_;
  TapWriter taps_;
};

}  // namespace hm::test
