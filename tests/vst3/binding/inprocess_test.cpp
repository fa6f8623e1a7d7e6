// The binding over the shell's CLAP factory in-process, before any device is selected, as the
// shell's own tests reach every device: all 45 classes, and the audio of an instrument and of a
// sidechain effect against the CLAP plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "clap-plugins/factory.h"
#include "tests/vst3/binding/same_output.h"
#include "vst3/class_ids.h"
#include "vst3/factory.h"
#include "vst3/text16.h"

namespace hm::test::vst3 {
namespace {

using namespace hm::clap;

// Matches ids by content, because the caller's string need not be the same pointer as the
// constant. The shell's own CLAP factory and its VST 3 info factory are the ids it answers; a null
// or other id gets null.
const void* get_factory(const char* id) {
  if (id == nullptr) return nullptr;
  if (std::string_view(id) == CLAP_PLUGIN_FACTORY_ID) return &hm::plugin_factory;
  if (std::string_view(id) == CLAP_PLUGIN_FACTORY_INFO_VST3) return &hm::vst3_factory;
  return nullptr;
}
// A CLAP entry built by hand in place of one loaded from a module: init accepts whatever path it
// gets, deinit has nothing to undo, and the two factories are reached through get_factory.
const clap_plugin_entry kEntry{kClapVersion, [](const char*) { return true; }, [] {}, get_factory};

// Gives each test a fresh binding factory over kEntry. Instances are locals of the test bodies, so
// they are destroyed before TearDown releases the factory they came from.
class InProcess : public ::testing::Test {
 protected:
  void SetUp() override { factory = hm::vst3::make_factory(&kEntry); }
  void TearDown() override { factory->vtbl->factory2.factory.unknown.release(factory); }
  // Walks the classes until get_class_info stops returning kResultOk, so it needs no class count.
  // The result is -1 when no class has that name, and that is not a valid index for class_id.
  int32_t index_of(const char* name) {
    PClassInfo info{};
    for (int32_t i = 0; factory->vtbl->factory2.factory.get_class_info(factory, i, &info) == kResultOk; ++i)
      if (std::strcmp(info.name, name) == 0) return i;
    return -1;
  }
  IPluginFactory* factory = nullptr;
};

TEST_F(InProcess, EveryRowIsAClassWithItsOwnIdAndSubCategories) {
  // The loop below indexes the CLAP descriptors and the VST 3 info with the same i, so a plug-in
  // added to the shell changes this count and the two others in this test.
  ASSERT_EQ(factory->vtbl->factory2.factory.count_classes(factory), 45);
  std::set<std::string> ids;
  for (int32_t i = 0; i < 45; ++i) {
    PClassInfo2 info{};
    ASSERT_EQ(factory->vtbl->factory2.get_class_info2(factory, i, &info), kResultOk);
    // Class i must wrap CLAP plug-in i: name, sub-categories and id are all compared with the row
    // at the same position.
    const clap_plugin_descriptor* d = hm::plugin_factory.get_plugin_descriptor(&hm::plugin_factory, static_cast<uint32_t>(i));
    EXPECT_STREQ(info.name, d->name);
    EXPECT_STREQ(info.sub_categories, hm::vst3_factory.get_vst3_info(&hm::vst3_factory, static_cast<uint32_t>(i))->features);
    // The id is worked out again from the CLAP id, so the test ties the class to that string and
    // not to its place in the list.
    const hm::vst3::Tuid expected = hm::vst3::class_id_for(d->id);
    EXPECT_EQ(std::memcmp(info.cid, expected.bytes, 16), 0);
    // The explicit length of 16 matters: a class id is raw bytes, and a zero among them would
    // otherwise cut the string short.
    ids.insert(std::string(reinterpret_cast<const char*>(info.cid), 16));
  }
  // The set drops duplicates, so 45 entries mean that no two classes share an id.
  EXPECT_EQ(ids.size(), 45u);
}

// One row per bus shape. The instrument has no audio input and one event input; the effect has a
// main and a sidechain input and takes no events. A null second_input skips the sidechain checks.
TEST_F(InProcess, InstrumentAndSidechainBuses) {
  struct Case {
    const char* name;
    int32_t audio_in, audio_out, event_in;
    const char* second_input;
  } cases[] = {{"Basic Synth", 0, 1, 1, nullptr}, {"Compressor", 2, 1, 0, "Sidechain"}};
  for (const Case& c : cases) {
    const int32_t index = index_of(c.name);
    ASSERT_GE(index, 0) << c.name;
    HostContext context;
    Instance inst;
    ASSERT_TRUE(inst.create(factory, class_id(factory, index).bytes, &context, nullptr));
    auto& comp = V<IComponentVtbl>(inst.component);
    EXPECT_EQ(comp.get_bus_count(inst.component, kAudio, kInput), c.audio_in) << c.name;
    EXPECT_EQ(comp.get_bus_count(inst.component, kAudio, kOutput), c.audio_out) << c.name;
    EXPECT_EQ(comp.get_bus_count(inst.component, kEvent, kInput), c.event_in) << c.name;
    if (c.event_in) {
      BusInfo bus{};
      ASSERT_EQ(comp.get_bus_info(inst.component, kEvent, kInput, 0, &bus), kResultOk);
      // The single event bus carries all 16 MIDI channels.
      EXPECT_EQ(bus.channel_count, 16);
    }
    if (c.second_input) {
      BusInfo bus{};
      ASSERT_EQ(comp.get_bus_info(inst.component, kAudio, kInput, 1, &bus), kResultOk);
      EXPECT_EQ(hm::vst3::utf8_from_utf16(bus.name, 128), c.second_input);
      EXPECT_EQ(bus.bus_type, kAux);
      // Flags of 0 leave out the default-active bit, so a host has to switch the sidechain on
      // itself, as run_vst3 does with activate_bus.
      EXPECT_EQ(bus.flags, 0u);
      // Stereo on both inputs and on the output has to be accepted. The same array serves both
      // directions; the output count of 1 means just its first entry is read there.
      SpeakerArrangement two[2] = {speaker::kStereo, speaker::kStereo};
      EXPECT_EQ(V<IAudioProcessorVtbl>(inst.processor).set_bus_arrangements(inst.processor, two, 2, two, 1), kResultTrue);
    }
  }
}

TEST_F(InProcess, InstrumentOutputEqualsTheClapPlugin) {
  const char* id = "com.quorvane.synth";
  // Two continuous parameters are automated and notes are on. Both runs get the same script
  // object, so a difference can come only from the path through the binding.
  const auto script = mixed_blocks(continuous_params(&hm::plugin_factory, id, 2), true);
  const Outputs vst = run_vst3(factory, class_id(factory, index_of("Basic Synth")), script, false);
  const Outputs ref = run_clap(&hm::plugin_factory, id, script, false);
  // run_vst3 returns empty outputs on failure. Without this check, two failed runs would compare
  // equal and the test would pass.
  ASSERT_FALSE(vst.left.empty());
  // Exact float equality, with no tolerance: the binding may not change even the last bit of a
  // sample.
  EXPECT_EQ(vst.left, ref.left);
  EXPECT_EQ(vst.right, ref.right);
  // Guards against two silent outputs, which would also be equal.
  float peak = 0;
  for (float v : vst.left) peak = std::fmax(peak, std::fabs(v));
  EXPECT_GT(peak, 1e-3f);  // the notes sounded
}

TEST_F(InProcess, SidechainEffectOutputEqualsTheClapPlugin) {
  const char* id = "com.quorvane.compressor";
  const int sidechain_switch = param_named(&hm::plugin_factory, id, "External Sidechain");
  ASSERT_GE(sidechain_switch, 0);
  // The switch index makes the script turn the external sidechain on at the first sample of block
  // 0, so the whole run is keyed.
  const auto script = mixed_blocks(continuous_params(&hm::plugin_factory, id, 2), false, sidechain_switch);
  const auto cid = class_id(factory, index_of("Compressor"));
  const Outputs vst = run_vst3(factory, cid, script, true);
  const Outputs ref = run_clap(&hm::plugin_factory, id, script, true);
  ASSERT_FALSE(vst.left.empty());
  EXPECT_EQ(vst.left, ref.left);
  EXPECT_EQ(vst.right, ref.right);
  // The sidechain really steers it: without the key signal the output differs.
  const Outputs unkeyed = run_vst3(factory, cid, script, false);
  EXPECT_NE(vst.left, unkeyed.left);
}

}  // namespace
}  // namespace hm::test::vst3

namespace hm::test::vst3 {
namespace {

// Vocal Tune's latency follows its mode: a change made while processing reaches the host as a
// latency restart from the next main-thread call, and the next activation reports the new value.
TEST_F(InProcess, ALatencyChangeWhileRunningRestartsTheComponent) {
  // Index into the class list, while mode below is an index into the parameter list. The binding
  // lists parameters in the CLAP plug-in's order, so mode also serves for get_parameter_info.
  const int32_t index = index_of("Vocal Tune");
  ASSERT_GE(index, 0);
  const int mode = param_named(&hm::plugin_factory, "com.quorvane.tune", "Mode");
  ASSERT_GE(mode, 0);
  HostContext context;
  Handler handler;
  Instance inst;
  ASSERT_TRUE(inst.create(factory, class_id(factory, index).bytes, &context, &handler));
  auto& proc = V<IAudioProcessorVtbl>(inst.processor);
  auto& ctrl = V<IEditControllerVtbl>(inst.controller);
  ASSERT_TRUE(inst.start(48000, 256));
  const uint32_t before = proc.get_latency_samples(inst.processor);
  // Drops whatever creation and activation reported, so the counts below cover only what the mode
  // change causes.
  handler.calls.clear();

  ParameterInfo info{};
  ctrl.get_parameter_info(inst.controller, mode, &info);
  std::vector<float> in(256, 0.0f), l(256), r(256);
  float* ip[2] = {in.data(), in.data()};
  float* op[2] = {l.data(), r.data()};
  AudioBusBuffers ib{}, ob{};
  ib.num_channels = ob.num_channels = 2;
  ib.channel_buffers32 = ip;
  ob.channel_buffers32 = op;
  ParamChanges changes, out_changes;
  EventList events, out_events;
  // Picks the end of the range expected to have another latency: a latency of 0 asks for 1.0, any
  // other for 0.0. If both ends gave the same latency, no restart would come.
  changes.add(info.id, 0, before == 0 ? 1.0 : 0.0);
  for (int k = 0; k < 3; ++k) {
    ProcessData d{kRealtime, kSample32, 256, 1, 1, &ib, &ob,
                  reinterpret_cast<IParameterChanges*>(&changes), reinterpret_cast<IParameterChanges*>(&out_changes),
                  reinterpret_cast<IEventList*>(&events), reinterpret_cast<IEventList*>(&out_events), nullptr};
    ASSERT_EQ(proc.process(inst.processor, &d), kResultOk);
    // The change is sent with the first block only; the next two run without input changes, and
    // the handler must still stay silent.
    changes.clear();
  }
  EXPECT_TRUE(handler.calls.empty());  // nothing from the audio thread itself
  (void)ctrl.get_param_normalized(inst.controller, info.id);  // a main-thread call
  // Exactly one call: the three blocks after a single change must not pile up several restarts.
  ASSERT_EQ(handler.calls.size(), 1u);
  EXPECT_EQ(handler.calls[0].what, 'r');
  EXPECT_EQ(static_cast<int32_t>(handler.calls[0].value), kLatencyChanged);

  // The host restarts the component, as hosts do for that flag.
  inst.stop();
  // Same rate and block size as before, so a different latency can come only from the mode, which
  // has to survive the stop.
  ASSERT_TRUE(inst.start(48000, 256));
  EXPECT_NE(proc.get_latency_samples(inst.processor), before);
}

}  // namespace
}  // namespace hm::test::vst3
