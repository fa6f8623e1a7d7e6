#pragma once
// Turns a factory row into one frame spectrum: the parametric rows through their kind, the
// function rows through their generator (a drawn cycle goes through the one-cycle transform).
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/dsp/fft/fft.h"

namespace hm::recipes {

// [any-thread] adds the spectrum of a parametric row of kind `kind` at position x to `bins`
// (1024, zeroed by the caller); false, with the bins untouched, when the kind is unknown.
// The kind text is matched exactly, case included.
bool run_param_recipe(std::string_view kind, const std::array<float, 6>& params, float x,
                      std::span<Complex> bins);

// [any-thread] the unnormalised spectrum of factory table `index` (0 to 159) at position x,
// into 1024 bins the caller has zeroed.
void factory_frame_spectrum(std::size_t index, float x, std::span<Complex> bins);

// [any-thread] the position of frame j of a table of `frames` frames: j / (frames - 1), 0 for one frame.
float frame_position(std::size_t j, std::size_t frames);

}  // namespace hm::recipes
