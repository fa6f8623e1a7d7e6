#pragma once
// The method tables of the plug-in object's faces.
#include "vst3/abi/vst3_abi.h"

namespace hm::vst3 {

extern const IComponentVtbl kComponentVtbl;
extern const IAudioProcessorVtbl kProcessorVtbl;
extern const IEditControllerVtbl kControllerVtbl;
extern const IConnectionPointVtbl kConnectionVtbl;
extern const IProcessContextRequirementsVtbl kRequirementsVtbl;

}  // namespace hm::vst3
