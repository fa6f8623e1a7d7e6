#pragma once
// The VST 3 plug-in factory over a CLAP entry: one "Audio Module Class" for each plug-in the
// CLAP factory lists, its class id derived from the CLAP id, its vendor and sub-categories from
// the entry's VST 3 information factory.
#include "clap-plugins/abi/clap_abi.h"
#include "vst3/abi/vst3_abi.h"

namespace hm::vst3 {

// [main-thread] a new factory (one reference) that serves the plug-ins of `entry`, whose init
// the caller has run.
IPluginFactory* make_factory(const clap::clap_plugin_entry* entry);

}  // namespace hm::vst3
