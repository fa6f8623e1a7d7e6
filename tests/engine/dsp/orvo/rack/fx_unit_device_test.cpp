// A rack unit as a stand-alone device: values from the catalog rows, sub-blocks of 64 with
// their own song positions and sidechain slices, scopes and readouts.
#include "engine/dsp/orvo/rack/fx_unit_device.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/dsp/orvo/rows.h"

namespace hm {
namespace {

// Records what the device hands its unit, halves the audio and reports its call count.
class RecordingUnit final : public FxUnit {
 public:
  struct Call {
    std::size_t frames;
    std::uint64_t position;
    std::size_t events;
    const float* key = nullptr;
    std::size_t key_frames = 0;
    float rate, note_hz;
  };
  std::vector<Call>* calls;
  std::vector<float>* last_params;
  int* resets;
  RecordingUnit(std::vector<Call>* c, std::vector<float>* p, int* r) : calls(c), last_params(p), resets(r) {}
  void reset() override { ++*resets; }
  void set_params(std::span<const float> v) override { last_params->assign(v.begin(), v.end()); }
  void process(std::span<const float>, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override {
    Call c{left.size(), ctx.ctx.position, ctx.ctx.events.size(), nullptr, 0, ctx.sample_rate, ctx.note_hz};
    if (ctx.ctx.sidechain) c.key = ctx.ctx.sidechain->left.data(), c.key_frames = ctx.ctx.sidechain->left.size();
    calls->push_back(c);
    for (float& v : left) v *= 0.5f;
    for (float& v : right) v *= 0.5f;
  }
  void meters(std::array<float, 8>& out) override {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(calls->size() + i);
  }
};

struct Fixture {
  std::vector<RecordingUnit::Call> calls;
  std::vector<float> params;
  int resets = 0;
  FxUnitDevice device{distortion_info, std::make_unique<RecordingUnit>(&calls, &params, &resets)};
};

TEST(FxUnitDevice, ValuesAreTheCatalogDefaultsClampedToTheirRows) {
  Fixture f;
  EXPECT_EQ(std::vector<float>(f.device.values().begin(), f.device.values().end()),
            (std::vector<float>{1, 12, 20000, 1, 20, 0}));  // the device's type defaults to tube
  f.device.apply_params({{"drive_db", 99.0}, {"tone_hz", 1.0}, {"mix", 0.25}, {"nonsense", 3.0}});
  EXPECT_EQ(f.params, (std::vector<float>{1, 36, 500, 0.25f, 20, 0}));
  f.device.apply_params({});
  EXPECT_EQ(f.params, (std::vector<float>{1, 12, 20000, 1, 20, 0}));
  EXPECT_FALSE(f.device.set_param(1, 3.0));  // every change goes through the whole map
  EXPECT_EQ(f.device.latency(), 0u);
}

TEST(FxUnitDevice, ABlockRunsInSubBlocksOfSixtyFourWithTheirOwnPositionsAndKeys) {
  Fixture f;
  f.device.prepare(44100.0f, 1024);
  EXPECT_EQ(f.resets, 1);  // prepared, then reset
  std::vector<float> l(300, 1.0f), r(300, 0.5f), kl(300), kr(300);
  const NoteEvent note{0, 0x90, 60, 100};
  ProcessContext ctx;
  ctx.position = 1000;
  ctx.events = std::span(&note, 1);
  ctx.sidechain = Sidechain{kl, kr};
  f.device.process(l, r, ctx);
  ASSERT_EQ(f.calls.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.calls[i].frames, i < 4 ? 64u : 44u);
    EXPECT_EQ(f.calls[i].position, 1000u + 64 * i);
    EXPECT_EQ(f.calls[i].events, 0u);
    EXPECT_EQ(f.calls[i].key, kl.data() + 64 * i);
    EXPECT_EQ(f.calls[i].key_frames, f.calls[i].frames);
    EXPECT_EQ(f.calls[i].rate, 44100.0f);
    EXPECT_EQ(f.calls[i].note_hz, 220.0f);
  }
  EXPECT_EQ(l[299], 0.5f);
  // Scopes: (l + r) / 2 in and out; readouts from the unit.
  auto taps = f.device.meters();
  EXPECT_EQ(taps->taps.size(), 2u);
  EXPECT_EQ(taps->taps[0].count(), 300u);
  EXPECT_EQ(taps->taps[0].latest(1)[0], 0.75f);
  EXPECT_EQ(taps->taps[1].latest(1)[0], 0.375f);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(taps->value(i), 5.0f + i);
  EXPECT_EQ(taps->sample_rate.load(), 44100.0f);
  // An empty block runs nothing but still refreshes the readouts.
  f.device.process({}, {}, ProcessContext{});
  EXPECT_EQ(f.calls.size(), 5u);
  EXPECT_EQ(taps->taps[1].count(), 300u);
  f.device.reset();
  EXPECT_EQ(f.resets, 2);
}

}  // namespace
}  // namespace hm
