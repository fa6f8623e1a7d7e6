/*
 * Instantiates the synthesizer for OrvoVoice once, matching the header's extern template, and
 * creates instances.
 */
#include "engine/dsp/orvo/synth/orvo_device.h"
#include "engine/dsp/orvo/synth/synth_control_impl.h"
#include "engine/dsp/orvo/synth/synth_notes_impl.h"

namespace hm {

template class OrvoSynthT<OrvoVoice>;

DeviceBox make_orvo_synth() { return std::make_unique<OrvoSynth>(); }

}  // namespace hm
