#pragma once
// The fifteen parametric recipe kinds, each turning six parameters and a frame position x in
// [0, 1] into one frame spectrum. Spectral kinds write the 1024 bins directly; time-domain
// kinds draw one cycle and transform it. Called only through run_param_recipe.
#include <array>
#include <span>

#include "engine/dsp/fft/fft.h"

namespace hm::recipes {

using RecipeParams = std::array<float, 6>;
using KindFunction = void (*)(const RecipeParams& p, float x, std::span<Complex> bins);

// [any-thread] spectral kinds ("morph" and "growl" allocate their scratch spectra).
void additive(const RecipeParams& p, float x, std::span<Complex> bins);
void vocal(const RecipeParams& p, float x, std::span<Complex> bins);
void morph(const RecipeParams& p, float x, std::span<Complex> bins);
void comb(const RecipeParams& p, float x, std::span<Complex> bins);
void walk(const RecipeParams& p, float x, std::span<Complex> bins);
void band(const RecipeParams& p, float x, std::span<Complex> bins);
void metal(const RecipeParams& p, float x, std::span<Complex> bins);
void organ(const RecipeParams& p, float x, std::span<Complex> bins);
void growl(const RecipeParams& p, float x, std::span<Complex> bins);

// [any-thread] rewrites bins 1..1023 with the spectrum folded through a triangle folder in the
// time domain; the fold's aliases above harmonic 699 are cut.
void growl_fold(std::span<Complex> bins, float drive, float amount);

// [any-thread] time-domain kinds: one cycle of 16384 samples each (allocates it).
void fm(const RecipeParams& p, float x, std::span<Complex> bins);
void sync(const RecipeParams& p, float x, std::span<Complex> bins);
void pd(const RecipeParams& p, float x, std::span<Complex> bins);
void fold(const RecipeParams& p, float x, std::span<Complex> bins);
void crush(const RecipeParams& p, float x, std::span<Complex> bins);
void chip(const RecipeParams& p, float x, std::span<Complex> bins);
// [any-thread, no alloc] the cycle "chip" transforms: 16384 samples of the generator trunc(p0)
// chooses (1 stepped triangle, 2 octave pulse, 3 shift register, 4 stepped saw, else pulse).
void chip_cycle(const RecipeParams& p, float x, std::span<float> cycle);

}  // namespace hm::recipes
