// Hushmere.vst3 loaded as a VST 3 host loads it: its factory, the instance's interfaces, buses,
// parameters, audio against Hushmere.clap, state and latency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/host/fake_host.h"
#include "tests/vst3/binding/same_output.h"
#include "tests/vst3/host/vst3_host.h"
#include "tools/hushmere-render/plugin_library.h"
#include "vst3/class_ids.h"
#include "vst3/text16.h"

namespace hm::test::vst3 {
namespace {

using namespace hm::clap;
// Serves two purposes: the tests open the CLAP plug-in by this id, and the expected VST 3 class id
// is derived from it. Another value here no longer matches the pinned bytes below.
constexpr char kClapId[] = "com.quorvane.resonance";

// The limit of 128 matches the char16 buffers that the tests below pass to the controller.
std::string text(const char16* s) { return hm::vst3::utf8_from_utf16(s, 128); }

// Both plug-in libraries are opened once for the suite and shared by its tests, while the host
// context and handler are new for each test. An Instance local to a test body is destroyed before
// these fixture members, so the context and handler it was given outlive it.
class Bundle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module = new Vst3Module();
    ASSERT_TRUE(module->open(hushmere_vst3_path())) << module->error();
    clap = new PluginLibrary();
    ASSERT_TRUE(clap->open(hushmere_clap_path())) << clap->error();
  }
  IPluginFactory* factory() { return module->factory(); }
  // Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. Class 0 is
  // the one class the factory lists.
  void make(Instance& inst) {
    ASSERT_TRUE(inst.create(factory(), class_id(factory(), 0).bytes, &context, &handler));
  }
  static inline Vst3Module* module = nullptr;
  static inline PluginLibrary* clap = nullptr;
  HostContext context;
  Handler handler;
};

TEST_F(Bundle, ExportsOnlyTheModuleEntryPoints) {
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit"}) EXPECT_NE(module->symbol(name), nullptr) << name;
  // A CLAP host finds a plug-in by this symbol, so the VST 3 binary must not offer it.
  EXPECT_EQ(module->symbol("clap_entry"), nullptr);
}

TEST_F(Bundle, FactoryListsTheBuildsPluginUnderItsDerivedClassId) {
  // The wide class info read below belongs to the third factory interface, so the query for it is
  // checked first. A successful query adds a reference, which is given back through the returned
  // pointer.
  void* f3 = nullptr;
  ASSERT_EQ(factory()->vtbl->factory2.factory.unknown.query_interface(factory(), kIPluginFactory3Iid.bytes, &f3),
            kResultOk);
  factory()->vtbl->factory2.factory.unknown.release(f3);

  PFactoryInfo finfo{};
  ASSERT_EQ(factory()->vtbl->factory2.factory.get_factory_info(factory(), &finfo), kResultOk);
  EXPECT_STREQ(finfo.vendor, "Quorvane");
  EXPECT_EQ(finfo.flags, kUnicodeFactoryFlag);

  auto& f = *factory()->vtbl;
  ASSERT_EQ(f.factory2.factory.count_classes(factory()), 1);
  PClassInfo2 info{};
  ASSERT_EQ(f.factory2.get_class_info2(factory(), 0, &info), kResultOk);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Sothren");
  EXPECT_STREQ(info.sub_categories, "Fx|EQ");
  EXPECT_STREQ(info.vendor, "Quorvane");
  EXPECT_STREQ(info.version, "1.0.0");
  EXPECT_EQ(info.cardinality, kManyInstances);
  PClassInfoW wide{};
  ASSERT_EQ(f.get_class_info_unicode(factory(), 0, &wide), kResultOk);
  EXPECT_EQ(text(wide.name), "Sothren");
  EXPECT_EQ(text(wide.vendor), "Quorvane");
  EXPECT_EQ(std::memcmp(wide.cid, info.cid, 16), 0);
  // Index 1 is just past the single class. The checks below still read info.cid, so the refused
  // call must also leave info as it was.
  EXPECT_EQ(f.factory2.get_class_info2(factory(), 1, &info), kInvalidArgument);

  // The class id is the name-based UUID of the CLAP id; projects store it, so it is pinned here.
  const hm::vst3::Tuid expected = hm::vst3::class_id_for(kClapId);
  EXPECT_EQ(std::memcmp(info.cid, expected.bytes, 16), 0);
  // Comparing with class_id_for alone would still pass if the derivation changed in the test and
  // the plug-in together. The literal bytes catch that.
  const uint8_t pinned[16] = {0x7F, 0x76, 0x65, 0x91, 0x2F, 0xC5, 0x58, 0x92,
                              0x99, 0xD7, 0xF7, 0xD2, 0x99, 0x91, 0xE6, 0xDF};
  EXPECT_EQ(std::memcmp(info.cid, pinned, 16), 0);
  EXPECT_EQ(info.cid[6] >> 4, 5);          // version 5
  EXPECT_EQ(info.cid[8] & 0xC0, 0x80);     // RFC 4122 variant

  // Starts as a non-null dummy so that the null check proves create_instance cleared the pointer
  // on failure. The query for an unsupported interface in the next test uses the same trick.
  void* obj = reinterpret_cast<void*>(1);
  uint8_t unknown[16] = {1, 2, 3};
  EXPECT_NE(f.factory2.factory.create_instance(factory(), unknown, kIComponentIid.bytes, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(Bundle, InitializeWithAHostContextAndReachEveryFace) {
  Instance inst;
  make(inst);
  // One reference is the context's own and one is the component's; terminate at the end of the
  // test must bring the count back to 1.
  EXPECT_EQ(context.refs, 2);  // kept while initialised
  auto& unknown = V<FUnknownVtbl>(inst.component);
  for (const Tuid* iid : {&kFUnknownIid, &kIPluginBaseIid, &kIComponentIid, &kIAudioProcessorIid,
                          &kIEditControllerIid, &kIConnectionPointIid, &kIProcessContextRequirementsIid}) {
    void* face = nullptr;
    EXPECT_EQ(unknown.query_interface(inst.component, iid->bytes, &face), kResultOk);
    ASSERT_NE(face, nullptr);
    // Each successful query adds a reference, so it is released at once to keep the object's count
    // balanced.
    V<FUnknownVtbl>(face).release(face);
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(unknown.query_interface(inst.component, kIPlugViewIid.bytes, &none), kNoInterface);
  EXPECT_EQ(none, nullptr);
  // One object: the controller leads back to the same component.
  void* back = nullptr;
  ASSERT_EQ(V<FUnknownVtbl>(inst.controller).query_interface(inst.controller, kIComponentIid.bytes, &back), kResultOk);
  EXPECT_EQ(back, inst.component);
  V<FUnknownVtbl>(back).release(back);
  uint8_t cid[16];
  // The controller is a face of the component itself, so there is no separate controller class to
  // name.
  EXPECT_EQ(V<IComponentVtbl>(inst.component).get_controller_class_id(inst.component, cid), kResultFalse);
  V<IComponentVtbl>(inst.component).base.terminate(inst.component);
  EXPECT_EQ(context.refs, 1);
}

TEST_F(Bundle, BusesAndArrangements) {
  Instance inst;
  make(inst);
  auto& comp = V<IComponentVtbl>(inst.component);
  auto& proc = V<IAudioProcessorVtbl>(inst.processor);
  EXPECT_EQ(comp.get_bus_count(inst.component, kAudio, kInput), 1);
  EXPECT_EQ(comp.get_bus_count(inst.component, kAudio, kOutput), 1);
  EXPECT_EQ(comp.get_bus_count(inst.component, kEvent, kInput), 0);
  EXPECT_EQ(comp.get_bus_count(inst.component, kEvent, kOutput), 0);
  BusInfo bus{};
  ASSERT_EQ(comp.get_bus_info(inst.component, kAudio, kInput, 0, &bus), kResultOk);
  EXPECT_EQ(text(bus.name), "Input");
  EXPECT_EQ(bus.channel_count, 2);
  EXPECT_EQ(bus.bus_type, kMain);
  EXPECT_EQ(bus.flags, kDefaultActive);
  ASSERT_EQ(comp.get_bus_info(inst.component, kAudio, kOutput, 0, &bus), kResultOk);
  EXPECT_EQ(text(bus.name), "Output");
  EXPECT_EQ(comp.get_bus_info(inst.component, kAudio, kInput, 1, &bus), kInvalidArgument);

  SpeakerArrangement stereo = speaker::kStereo, mono = speaker::kMono, arr = 0;
  EXPECT_EQ(proc.set_bus_arrangements(inst.processor, &stereo, 1, &stereo, 1), kResultTrue);
  EXPECT_EQ(proc.set_bus_arrangements(inst.processor, &mono, 1, &mono, 1), kResultFalse);
  EXPECT_EQ(proc.set_bus_arrangements(inst.processor, &stereo, 1, nullptr, 0), kResultFalse);
  // Neither refused layout may have changed the bus. arr starts at 0, so the stereo value can only
  // come from this call.
  ASSERT_EQ(proc.get_bus_arrangement(inst.processor, kOutput, 0, &arr), kResultOk);
  EXPECT_EQ(arr, speaker::kStereo);
  EXPECT_EQ(proc.can_process_sample_size(inst.processor, kSample32), kResultTrue);
  EXPECT_EQ(proc.can_process_sample_size(inst.processor, kSample64), kResultFalse);
}

TEST_F(Bundle, ParametersMapOverTheClapRanges) {
  Instance inst;
  make(inst);
  auto& ctrl = V<IEditControllerVtbl>(inst.controller);
  ASSERT_EQ(ctrl.get_parameter_count(inst.controller), 11);
  // A step count of 0 means continuous, 1 a two-way switch, and 3 four values, 0 to 3. Depth's
  // default of 0.25 is 6 dB on its 0 to 24 dB range.
  struct Case {
    int32_t index;
    const char* title;
    int32_t steps, flags;
    double default_normalized;
  } cases[] = {{0, "Depth", 0, kCanAutomate, 0.25}, {7, "Stereo", 3, kCanAutomate | kIsList, 0.0},
               {8, "Delta", 1, kCanAutomate, 0.0}};
  for (const Case& c : cases) {
    ParameterInfo info{};
    ASSERT_EQ(ctrl.get_parameter_info(inst.controller, c.index, &info), kResultOk);
    EXPECT_EQ(text(info.title), c.title);
    EXPECT_EQ(info.step_count, c.steps) << c.title;
    EXPECT_EQ(info.flags, c.flags) << c.title;
    EXPECT_EQ(info.default_normalized_value, c.default_normalized) << c.title;
    EXPECT_EQ(text(info.units), "");
  }
  ParameterInfo depth{}, stereo{};
  ctrl.get_parameter_info(inst.controller, 0, &depth);
  ctrl.get_parameter_info(inst.controller, 7, &stereo);
  // Linear over 0..24 dB; stepped values snap to the nearest step.
  EXPECT_EQ(ctrl.normalized_param_to_plain(inst.controller, depth.id, 0.5), 12.0);
  EXPECT_EQ(ctrl.plain_param_to_normalized(inst.controller, depth.id, 6.0), 0.25);
  // 0.6 of three steps is 1.8, which snaps to 2.
  EXPECT_EQ(ctrl.normalized_param_to_plain(inst.controller, stereo.id, 0.6), 2.0);
  EXPECT_EQ(ctrl.plain_param_to_normalized(inst.controller, stereo.id, 3.0), 1.0);
  // Input above 1 is clamped, so 7.0 gives the top of the range, not 168.
  EXPECT_EQ(ctrl.normalized_param_to_plain(inst.controller, depth.id, 7.0), 24.0);

  // Texts are the CLAP plug-in's own, both ways.
  char16 out[128] = {};
  ASSERT_EQ(ctrl.get_param_string_by_value(inst.controller, depth.id, 0.25, out), kResultOk);
  EXPECT_EQ(text(out), "6.0 dB");
  char16 typed[128] = {};
  hm::vst3::copy_utf16("18 dB", typed, 128);
  // -1 lies outside the normalized range, so a call that reports success without writing n fails
  // the next check. "18 dB" is 18 / 24 = 0.75.
  double n = -1;
  ASSERT_EQ(ctrl.get_param_value_by_string(inst.controller, depth.id, typed, &n), kResultOk);
  EXPECT_EQ(n, 0.75);
  hm::vst3::copy_utf16("loud", typed, 128);
  EXPECT_EQ(ctrl.get_param_value_by_string(inst.controller, depth.id, typed, &n), kResultFalse);
  EXPECT_EQ(ctrl.get_param_string_by_value(inst.controller, 12345, 0.5, out), kInvalidArgument);

  // A host value outside processing goes straight to the plug-in.
  EXPECT_EQ(ctrl.set_param_normalized(inst.controller, depth.id, 0.5), kResultOk);
  EXPECT_EQ(ctrl.get_param_normalized(inst.controller, depth.id), 0.5);
}

TEST_F(Bundle, OutputEqualsTheClapPluginSampleForSample) {
  const auto* clap_factory = clap->plugin_factory();
  const auto script = mixed_blocks(continuous_params(clap_factory, kClapId, 2), false);
  const Outputs vst = run_vst3(factory(), class_id(factory(), 0), script, false);
  const Outputs ref = run_clap(clap_factory, kClapId, script, false);
  // The 45 blocks are 15 each of 1, 64 and 512 frames, 8655 samples in all. Checking the length
  // keeps two equally short outputs from passing.
  ASSERT_EQ(vst.left.size(), 45u / 3 * (1 + 64 + 512));
  EXPECT_EQ(vst.left, ref.left);
  EXPECT_EQ(vst.right, ref.right);
  // Two silent outputs would also be equal, so the peak shows that real signal came through.
  float peak = 0;
  for (float v : vst.left) peak = std::fmax(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f);
}

TEST_F(Bundle, StateRoundTripsAndABadStateIsRefused) {
  Instance inst;
  make(inst);
  auto& comp = V<IComponentVtbl>(inst.component);
  auto& ctrl = V<IEditControllerVtbl>(inst.controller);
  ParameterInfo depth{};
  ctrl.get_parameter_info(inst.controller, 0, &depth);
  ctrl.set_param_normalized(inst.controller, depth.id, 0.75);
  MemoryStream saved;
  ASSERT_EQ(comp.get_state(inst.component, reinterpret_cast<IBStream*>(&saved)), kResultOk);
  EXPECT_NE(saved.bytes.find("com.quorvane.resonance"), std::string::npos);

  // Moves the parameter away from the saved 0.75; otherwise a set_state that did nothing would
  // pass.
  ctrl.set_param_normalized(inst.controller, depth.id, 0.125);
  // Rewinds the stream so that set_state reads from the first byte.
  saved.at = 0;
  // set_state has to keep reading after a short read, since one read of 7 bytes cannot hold the
  // whole state.
  saved.max_read = 7;  // a stream that hands out a few bytes at a time
  ASSERT_EQ(comp.set_state(inst.component, reinterpret_cast<IBStream*>(&saved)), kResultOk);
  EXPECT_EQ(ctrl.get_param_normalized(inst.controller, depth.id), 0.75);

  // An empty stream, text that is not JSON, and well-formed JSON that names another plug-in.
  for (const char* bad : {"", "not json", R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.eq","params":{}})"}) {
    // 0.125 differs from both the default 0.25 and the saved 0.75, so a refused state that still
    // reset or changed the parameter would show.
    ctrl.set_param_normalized(inst.controller, depth.id, 0.125);
    MemoryStream s;
    s.bytes = bad;
    EXPECT_EQ(comp.set_state(inst.component, reinterpret_cast<IBStream*>(&s)), kResultFalse) << bad;
    EXPECT_EQ(ctrl.get_param_normalized(inst.controller, depth.id), 0.125) << bad;
  }
  EXPECT_EQ(comp.set_state(inst.component, nullptr), kInvalidArgument);
}

TEST_F(Bundle, LatencyIsTheClapPluginsAndAChangeRestartsTheComponent) {
  // Takes the reference latency from a separate CLAP instance activated at the same rate. It uses
  // EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value.
  auto clap_latency = [&](double rate) {
    FakeHost host;
    const clap_plugin* p = host.create(*clap, kClapId);
    EXPECT_TRUE(p && p->init(p) && p->activate(p, rate, 1, 512));
    auto* lat = host.extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    return lat->get(p);
  };
  Instance inst;
  make(inst);
  auto& proc = V<IAudioProcessorVtbl>(inst.processor);
  // No latency is reported until the instance has been started.
  EXPECT_EQ(proc.get_latency_samples(inst.processor), 0u);
  ASSERT_TRUE(inst.start(48000, 512));
  const uint32_t at48 = clap_latency(48000);
  ASSERT_GT(at48, 0u);
  EXPECT_EQ(proc.get_latency_samples(inst.processor), at48);
  ASSERT_FALSE(handler.calls.empty());
  // The last call the handler recorded must be the restart request, with the latency flag alone as
  // its value.
  EXPECT_EQ(handler.calls.back().what, 'r');
  EXPECT_EQ(static_cast<int32_t>(handler.calls.back().value), kLatencyChanged);

  // Another rate: the new latency, announced once more.
  inst.stop();
  // Drops the calls from the first start, so the count below covers the second start only.
  handler.calls.clear();
  ASSERT_TRUE(inst.start(96000, 512));
  const uint32_t at96 = clap_latency(96000);
  EXPECT_EQ(proc.get_latency_samples(inst.processor), at96);
  // A restart is expected only if the latency really differs between the two rates; an equal value
  // must not be announced again.
  EXPECT_EQ(handler.calls.size(), at96 != at48 ? 1u : 0u);
  EXPECT_EQ(proc.get_tail_samples(inst.processor), kInfiniteTail);
}

}  // namespace
}  // namespace hm::test::vst3
