/*
 * Gives the catalogue one pointer type for two kinds of generator, so that any of the 52 rows can
 * name either. The type cannot tell the kinds apart, so a row's time_domain flag must agree with
 * its function: the same out pointer is viewed as len complex bins by one kind and as len plain
 * floats by the other. Each call makes a single frame from x alone and keeps nothing for the next,
 * so frames can be made in any order. A buffer reused between spectral frames has to be zeroed
 * each time, or the partials of the last frame stay in the sum.
 */
#pragma once
// The generator functions of the first 52 factory tables, one per row. Each takes the frame
// position x in [0, 1] and its output: `len` complex bins (re, im interleaved, 2 * len floats)
// all zero on entry for a spectral row, which the function adds into; `len` samples of one
// cycle for a time-domain row, which the function writes.
#include <cstddef>

namespace hm::recipes {

using RecipeFunction = void (*)(float x, float* out, std::size_t len);

// [any-thread, no alloc]
void basic_shapes_recipe(float x, float* out, std::size_t len);
void saw_recipe(float x, float* out, std::size_t len);
void square_pwm_recipe(float x, float* out, std::size_t len);
// Time-domain, like the three sync sweeps and rounded_analog_recipe below; the other rows from
// saw_recipe to whisper_recipe are spectral.
void triangle_fold_recipe(float x, float* out, std::size_t len);
void sine_to_saw_recipe(float x, float* out, std::size_t len);
void saw_to_square_recipe(float x, float* out, std::size_t len);
void double_saw_recipe(float x, float* out, std::size_t len);
void saw_sync_sweep_recipe(float x, float* out, std::size_t len);
void square_sync_sweep_recipe(float x, float* out, std::size_t len);
void sine_sync_sweep_recipe(float x, float* out, std::size_t len);
void rounded_analog_recipe(float x, float* out, std::size_t len);
void acid_blend_recipe(float x, float* out, std::size_t len);
void harmonic_sweep_recipe(float x, float* out, std::size_t len);
void resonant_sweep_recipe(float x, float* out, std::size_t len);
void odd_build_recipe(float x, float* out, std::size_t len);
void even_build_recipe(float x, float* out, std::size_t len);
void octaves_recipe(float x, float* out, std::size_t len);
void fifths_stack_recipe(float x, float* out, std::size_t len);
void spectral_comb_recipe(float x, float* out, std::size_t len);
void harmonic_build_recipe(float x, float* out, std::size_t len);
void bright_tilt_recipe(float x, float* out, std::size_t len);
void vowels_recipe(float x, float* out, std::size_t len);
void formant_sweep_recipe(float x, float* out, std::size_t len);
void choir_recipe(float x, float* out, std::size_t len);
void throat_recipe(float x, float* out, std::size_t len);
void talk_recipe(float x, float* out, std::size_t len);
void whisper_recipe(float x, float* out, std::size_t len);
// The eight fm rows are time-domain: a sine inside the phase of another is one expression per
// sample, but many partials per bin set.
void fm_1_1_recipe(float x, float* out, std::size_t len);
void fm_2_1_recipe(float x, float* out, std::size_t len);
void fm_3_1_recipe(float x, float* out, std::size_t len);
void fm_1_2_recipe(float x, float* out, std::size_t len);
void fm_bell_recipe(float x, float* out, std::size_t len);
void fm_feedback_recipe(float x, float* out, std::size_t len);
void fm_keys_recipe(float x, float* out, std::size_t len);
void fm_growl_recipe(float x, float* out, std::size_t len);
void drawbar_organ_recipe(float x, float* out, std::size_t len);
void pipe_organ_recipe(float x, float* out, std::size_t len);
void bell_partials_recipe(float x, float* out, std::size_t len);
void glass_recipe(float x, float* out, std::size_t len);
void tine_recipe(float x, float* out, std::size_t len);
void mallet_recipe(float x, float* out, std::size_t len);
void strings_recipe(float x, float* out, std::size_t len);
void brass_recipe(float x, float* out, std::size_t len);
void soft_pad_recipe(float x, float* out, std::size_t len);
// This row and the five after it shape samples directly and are time-domain; the last two rows
// return to adding partials.
void bit_crush_recipe(float x, float* out, std::size_t len);
void stairs_recipe(float x, float* out, std::size_t len);
void digital_grit_recipe(float x, float* out, std::size_t len);
void shaper_recipe(float x, float* out, std::size_t len);
void wavefolder_recipe(float x, float* out, std::size_t len);
void rectified_recipe(float x, float* out, std::size_t len);
void spectral_noise_recipe(float x, float* out, std::size_t len);
void metal_clusters_recipe(float x, float* out, std::size_t len);

}  // namespace hm::recipes
