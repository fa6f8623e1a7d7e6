#pragma once
// The Orvo synthesizer as the registry builds it.
#include "engine/dsp/orvo/synth/orvo_synth.h"
#include "engine/dsp/orvo/voice/voice.h"

namespace hm {

using OrvoSynth = OrvoSynthT<OrvoVoice>;
extern template class OrvoSynthT<OrvoVoice>;

// [main-thread]
DeviceBox make_orvo_synth();

}  // namespace hm
