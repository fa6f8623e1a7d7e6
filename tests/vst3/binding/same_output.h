#pragma once
// One script of host blocks played twice: through a VST 3 class of the binding and through the
// CLAP plug-in it wraps, driven directly. The outputs must match sample for sample.
#include <cstdint>
#include <string>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "tests/vst3/host/vst3_host.h"

namespace hm::test::vst3 {

struct ScriptPoint {
  uint32_t param_index;  // into the plug-in's parameter list
  int32_t offset;
  double normalized;
};

struct ScriptNote {
  bool on;
  int32_t offset;
  int16_t key;
  float velocity;
};

struct ScriptBlock {
  uint32_t frames;
  std::vector<ScriptPoint> points;
  std::vector<ScriptNote> notes;
};

// Blocks of 1, 64 and 512 frames in turn, with parameter points on two continuous parameters
// (and the named switch, if any, turned on at the start) and, for note takers, notes.
std::vector<ScriptBlock> mixed_blocks(const std::vector<uint32_t>& continuous, bool notes,
                                      int switch_index = -1);

struct Outputs {
  std::vector<float> left, right;
};

// [main-thread] plays `script` through class `cid` of `factory` (sidechain bus on when asked).
Outputs run_vst3(IPluginFactory* factory, const Tuid& cid, const std::vector<ScriptBlock>& script,
                 bool sidechain);
// [main-thread] plays `script` through CLAP plug-in `clap_id` of `factory`.
Outputs run_clap(const clap::clap_plugin_factory* factory, const char* clap_id,
                 const std::vector<ScriptBlock>& script, bool sidechain);

// The indexes of the first `n` continuous parameters of CLAP plug-in `clap_id`, and of the
// parameter named `name` (-1 when none).
std::vector<uint32_t> continuous_params(const clap::clap_plugin_factory* factory, const char* clap_id,
                                        std::size_t n);
int param_named(const clap::clap_plugin_factory* factory, const char* clap_id, const char* name);

}  // namespace hm::test::vst3
