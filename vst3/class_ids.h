#pragma once
// The VST 3 class id of a CLAP plug-in that names no compatibility id: a name-based UUID
// (RFC 4122 version 5, SHA-1) of the CLAP plug-in id in the binding's own namespace.
#include <string_view>

#include "vst3/abi/vst3_abi.h"

namespace hm::vst3 {

// Never to change: hosts store projects by these ids.
inline constexpr Tuid kClassIdNamespace = make_tuid(0x906C5F9F, 0xB72B4A16, 0x880D4A1C, 0xF15240CD);

// [any-thread]
Tuid class_id_for(std::string_view clap_plugin_id);

}  // namespace hm::vst3
