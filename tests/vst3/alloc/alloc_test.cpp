// The binding's process call through the built Hushmere.vst3, held to no heap traffic: host
// parameter points, host values set between blocks, output changes and silence flags included.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/alloc_count.h"
#include "tests/vst3/host/vst3_host.h"

namespace hm::test::vst3 {
namespace {

// The change lists, event lists, buffers and context are built once and reused, and the same
// blocks lambda runs twice: uncounted to let first-use allocations happen, then with the counter
// on. The closing check shows that the value set between the two runs survived the counted blocks.
TEST(Vst3AudioThread, ProcessNeitherAllocatesNorFrees) {
  Vst3Module module;
  ASSERT_TRUE(module.open(hushmere_vst3_path())) << module.error();
  HostContext context;
  Handler handler;
  Instance inst;
  ASSERT_TRUE(inst.create(module.factory(), class_id(module.factory(), 0).bytes, &context, &handler));
  ASSERT_TRUE(inst.start(48000, 2500));
  auto& proc = V<IAudioProcessorVtbl>(inst.processor);
  auto& ctrl = V<IEditControllerVtbl>(inst.controller);
  std::vector<ParamID> ids;
  for (int32_t i = 0; i < ctrl.get_parameter_count(inst.controller); ++i) {
    ParameterInfo info{};
    ctrl.get_parameter_info(inst.controller, i, &info);
    ids.push_back(info.id);
  }

  std::vector<float> in[2], out[2];
  for (auto& v : in) v.assign(2500, 0.0f);
  for (auto& v : out) v.assign(2500, 0.0f);
  for (std::size_t i = 0; i < 2500; ++i) in[0][i] = in[1][i] = 0.3f * std::sin(static_cast<float>(i) * 0.1f);
  float* ip[2] = {in[0].data(), in[1].data()};
  float* op[2] = {out[0].data(), out[1].data()};
  AudioBusBuffers ib{}, ob{};
  ib.num_channels = ob.num_channels = 2;
  ib.channel_buffers32 = ip;
  ob.channel_buffers32 = op;
  ParamChanges changes, out_changes;
  EventList events, out_events;
  ProcessContext ctx{};
  ctx.state = kPlaying | kTempoValid | kProjectTimeMusicValid | kTimeSigValid | kBarPositionValid;
  ctx.sample_rate = 48000;
  ctx.tempo = 97;
  ctx.time_sig_numerator = ctx.time_sig_denominator = 4;

  auto blocks = [&](int count) {
    for (int k = 0; k < count; ++k) {
      // Every third block is 2500 frames, the maximum given to start, and the others are 37. With
      // the odd-numbered points and the silence flags on every fifth block, k = 0 to 19 meets all
      // eight combinations.
      const int32_t frames = k % 3 == 0 ? 2500 : 37;
      changes.clear();
      out_changes.clear();
      if (k % 2) {
        changes.add(ids[0], 3, 0.5);
        changes.add(ids[0], frames - 1, 0.25);
        changes.add(ids[7], 10 % frames, 0.75);
      }
      ib.silence_flags = k % 5 == 0 ? 3 : 0;
      ctx.project_time_samples += frames;
      // Musical time is in quarter notes: 2500 frames at 97 BPM advance it by 2500 / 48000 * 97 /
      // 60, about 0.084.
      ctx.project_time_music += frames / 48000.0 * 97 / 60;
      ProcessData d{kRealtime, kSample32, frames, 1, 1, &ib, &ob,
                    reinterpret_cast<IParameterChanges*>(&changes), reinterpret_cast<IParameterChanges*>(&out_changes),
                    reinterpret_cast<IEventList*>(&events), reinterpret_cast<IEventList*>(&out_events), &ctx};
      ASSERT_EQ(proc.process(inst.processor, &d), kResultOk);
    }
  };
  blocks(20);  // warm-up
  // Set before counting starts, so only its handover in the next process call is measured. The
  // blocks automate ids[0] and ids[7] but not ids[1], so 0.5 must still be there at the end.
  ASSERT_EQ(ctrl.set_param_normalized(inst.controller, ids[1], 0.5), kResultOk);  // handed over in process
  start_counting_allocations();
  blocks(200);
  EXPECT_EQ(stop_counting_allocations(), 0);
  EXPECT_EQ(ctrl.get_param_normalized(inst.controller, ids[1]), 0.5);
}

}  // namespace
}  // namespace hm::test::vst3
