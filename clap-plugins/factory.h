#pragma once
// The three factories the entry hands out: the CLAP plug-in factory, which counts, describes
// and creates plug-ins, and the VST3 and AUv2 information factories. All speak in plug-in
// indexes: a row of DEVICE_ROWS before a device is selected, only 0 afterwards.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "clap-plugins/device_rows.h"

namespace hm {

inline constexpr char MAKER_WEB_ADDRESS[] = "https://quorvane.com";
inline constexpr char kVendor[] = "Quorvane";
inline constexpr std::string_view kPluginVersion = "1.0.0";
inline constexpr std::string_view kPluginIdPrefix = "com.quorvane.";

// The 45 descriptors in row order and every text they point to; built once, never freed.
struct DescriptorSet {
  std::deque<std::string> texts;  // a deque keeps every interned text where it is
  std::vector<std::vector<const char*>> features;
  std::vector<clap::clap_plugin_descriptor> descriptors;
  std::vector<clap::clap_plugin_info_as_vst3> vst3_infos;

  // [any-thread] a NUL-terminated copy owned by the set; a text holding a NUL byte interns as "".
  const char* intern_c_text(std::string_view text);
};

// [any-thread] the process's set, built on first use.
const DescriptorSet& descriptor_set();

// [any-thread] the row a plug-in index names under the present selection, or none.
std::optional<std::size_t> row_for_index(std::uint32_t index);

// [any-thread] text up to and including the first ". ", else the whole text; trimmed.
std::string first_sentence(std::string_view description);

// [any-thread] the kind's main feature, then the row's own features.
std::vector<std::string_view> descriptor_features(const DeviceRow& row);

extern const clap::clap_plugin_factory plugin_factory;
extern const clap::clap_plugin_factory_as_vst3 vst3_factory;
extern const clap::clap_plugin_factory_as_auv2 auv2_factory;

// [any-thread]
std::uint32_t plugin_count(const clap::clap_plugin_factory* factory);
// [any-thread]
const clap::clap_plugin_descriptor* descriptor_by_index(const clap::clap_plugin_factory* factory,
                                                        std::uint32_t index);
// [main-thread]
const clap::clap_plugin* factory_create_plugin(const clap::clap_plugin_factory* factory,
                                               const clap::clap_host* host, const char* plugin_id);
// [any-thread]
const clap::clap_plugin_info_as_vst3* vst3_info(const clap::clap_plugin_factory_as_vst3* factory,
                                                std::uint32_t index);
// [any-thread]
bool auv2_info(const clap::clap_plugin_factory_as_auv2* factory, std::uint32_t index,
               clap::clap_plugin_info_as_auv2* info);

}  // namespace hm
