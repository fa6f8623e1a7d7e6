#include "engine/registry/registry.h"

#include <array>

#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/builtin/deesser.h"
#include "engine/dsp/builtin/gate.h"
#include "engine/dsp/builtin/limiter.h"
#include "engine/dsp/classic/buscomp.h"
#include "engine/dsp/classic/clipper.h"
#include "engine/dsp/classic/fet.h"
#include "engine/dsp/classic/opto.h"
#include "engine/dsp/click/click.h"
#include "engine/dsp/color/bassenh.h"
#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/color/saturator.h"
#include "engine/dsp/color/tubeeq.h"
#include "engine/dsp/drums/drums.h"
#include "engine/dsp/eq/equalizer.h"
#include "engine/dsp/echo/delay.h"
#include "engine/dsp/more/amp.h"
#include "engine/dsp/more/chorus.h"
#include "engine/dsp/more/imager.h"
#include "engine/dsp/more/multiband.h"
#include "engine/dsp/more/transient.h"
#include "engine/dsp/modfx/flanger.h"
#include "engine/dsp/modfx/phaser.h"
#include "engine/dsp/modfx/tremolo.h"
#include "engine/dsp/space/reverb.h"
#include "engine/dsp/synth/synth.h"
#include "engine/dsp/tune/vocal_tune.h"
#include "engine/dsp/vocal_rhythm/halftime.h"
#include "engine/dsp/vocal_rhythm/resonance.h"
#include "engine/dsp/vocal_rhythm/rider.h"
#include "engine/dsp/vocoder/vocoder.h"
#include "engine/registry/placeholder.h"

namespace hm {
namespace {

using Maker = DeviceBox (*)();

template <class T>
DeviceBox make_device() {
  return std::make_unique<T>();
}

struct Arm {
  std::string_view id;
  Maker make;  // null: placeholder until the device lands
};

// Every id the registry builds; "galdren" is the exact-case alias of calmyr.
constexpr std::array<Arm, 47> kArms{{
    {"eq", &make_device<Equalizer>}, {"amp", &make_device<Amp>},       {"fet", &make_device<FetCompressor>},
    {"gate", &make_device<Gate>},      {"orvo", nullptr},      {"snib", nullptr},
    {"tune", &make_device<VocalTune>},      {"opto", &make_device<OptoCompressor>},      {"delay", &make_device<Delay>},
    {"synth", &make_device<BasicSynth>}, {"drums", &make_device<DrumKit>},     {"calmyr", nullptr},
    {"galdren", nullptr},   {"click", &make_device<ClickDevice>},     {"reverb", &make_device<Reverb>},
    {"phaser", &make_device<Phaser>}, {"voltarn", nullptr},   {"imager", &make_device<StereoImager>},
    {"chorus", &make_device<Chorus>},    {"deesser", &make_device<DeEsser>},   {"limiter", &make_device<Limiter>},
    {"flanger", &make_device<Flanger>}, {"tremolo", &make_device<Tremolo>}, {"vocoder", &make_device<Vocoder>},
    {"druvon", nullptr},    {"sampled", nullptr},   {"harlune", nullptr},
    {"buscomp", &make_device<BusCompressor>},   {"clipper", &make_device<Clipper>},   {"saturator", &make_device<Saturator>},
    {"multiband", &make_device<MultibandCompressor>}, {"transient", &make_device<TransientShaper>}, {"compressor", &make_device<Compressor>},
    {"bassenh", &make_device<BassEnhancer>},   {"tubeeq", &make_device<TubeEq>},    {"retro", &make_device<Retro>},
    {"halftime", &make_device<Halftime>},  {"voice", nullptr},     {"rider", &make_device<VocalRider>},
    {"resonance", &SothrenDevice::create}, {"ott", nullptr},       {"pump", nullptr},
    {"gater", nullptr},     {"shimmer", nullptr},   {"shifter", nullptr},
    {"autowah", nullptr},   {"distortion", nullptr},
}};

std::array<std::string_view, kArms.size()> placeholder_list() {
  std::array<std::string_view, kArms.size()> out{};
  std::size_t n = 0;
  for (const auto& a : kArms)
    if (!a.make) out[n++] = a.id;
  return out;
}

}  // namespace

DeviceBox create_device(std::string_view id) {
  for (const auto& a : kArms) {
    if (a.id != id) continue;
    if (a.make) return a.make();
    return std::make_unique<PlaceholderDevice>(a.id);
  }
  return nullptr;
}

std::span<const std::string_view> placeholder_ids() {
  static const auto list = placeholder_list();
  std::size_t n = 0;
  while (n < list.size() && !list[n].empty()) ++n;
  return {list.data(), n};
}

}  // namespace hm
