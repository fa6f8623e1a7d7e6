#pragma once
// The transfer curve the generic effect panel draws for the distortion effect (parameters
// `type` 0..8 and `drive_db`); its first four types are the saturator's curves.
namespace hm {

// [gui-thread] The shaped value of x (sampled across -1..1); half of the drive in decibels is
// taken back, as the saturator does with auto gain off.
float distortion_curve_preview(unsigned type, float x, float drive_db);

}  // namespace hm
