// Voltarn rendered by hushmere-render from rig state texts as a user runs it: latency by the
// rig's model rate against the host's, the readouts and the scope.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/dsp/voltarn/rigdata/rig.h"
#include "tests/tools/hushmere-render/render_report.h"
#include "tests/tools/hushmere-render/voltarn_rigs.h"

namespace hm {
namespace {

using voltarn::Rig;
using voltarn::RigInstrument;

using testing::capture_rig;

TEST(VoltarnRender, LatencyAndReadoutsByRig) {
  testing::ScratchDir dir("voltarn-render");
  auto state = [&](const std::string& name, const std::string& text) {
    const std::string p = dir.file(name);
    std::ofstream(p) << text;
    return p;
  };
  const std::string crunch = state("crunch.json", Rig::from_voicing(RigInstrument::guitar, "crunch").to_json());
  const std::string eq = state("eq.json", Rig::from_voicing(RigInstrument::guitar, "linear").to_json());
  const std::string cap48 = state("cap48.json", capture_rig(48000));
  const std::string cap441 = state("cap441.json", capture_rig(44100));
  struct Case {
    std::string state;
    const char* rate;
    int latency;
  } cases[] = {{crunch, "48000", 0}, {cap48, "48000", 0}, {cap48, "44100", 34}, {cap441, "44100", 0},
               {eq, "48000", 0}};
  for (const auto& c : cases) {
    const Json j = testing::render_report("voltarn", {"--state", c.state, "--rate", c.rate, "--seconds", "1"});
    EXPECT_EQ(j["latency"], c.latency) << c.state << " " << c.rate;
    EXPECT_GT(j["values"][0].get<double>(), 0.1) << c.state;  // input peak
    EXPECT_GT(j["values"][2].get<double>(), 0.0) << c.state;  // output peak
    EXPECT_EQ(j["values"][5], 0.0) << c.state;                // no A/B
  }
  const Json e = testing::render_report("voltarn", {"--state", eq, "--seconds", "1"});
  EXPECT_EQ(e["values"][3], 120.0);  // EQ only: no stage, no sag gain
  const Json k = testing::render_report("voltarn", {"--state", crunch, "--seconds", "1"});
  EXPECT_GT(k["values"][1].get<double>(), 1.0);  // drive into the first stage
  EXPECT_LT(k["values"][3].get<double>(), 120.0);
  // The scope receives every output frame, (left + right) / 2.
  ASSERT_EQ(k["taps"].size(), 1u);
  EXPECT_EQ(k["taps"][0]["length"], 8192);
  EXPECT_EQ(k["taps"][0]["count"], k["frames"]);
}

}  // namespace
}  // namespace hm
