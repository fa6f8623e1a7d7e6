#pragma once
// The EQ keeps its whole configuration in named parameters: four globals, then ten per band for
// 24 bands. Every reader (device, panel, commands) turns a band's ten values into one record.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/device/params.h"
#include "engine/dsp/eq/rows.h"

namespace hm {

inline constexpr std::size_t kEqBands = 24;
inline constexpr std::size_t kEqBandFields = 10;
inline constexpr std::size_t kEqGlobalRows = 4;

// Field positions within a band's ten rows.
enum EqField : std::size_t {
  kEqOn, kEqType, kEqFreq, kEqGain, kEqQ, kEqSlope, kEqPlace, kEqDynThresh, kEqDynRange, kEqBypass
};

enum EqBandType : std::uint8_t {
  kEqBell, kEqLowShelf, kEqHighShelf, kEqLowCut, kEqHighCut, kEqNotch, kEqBandPass, kEqTilt
};
inline constexpr std::uint8_t kEqMaxType = 7;
inline constexpr std::uint8_t kEqMaxPlace = 4;  // 0 stereo, 1 left, 2 right, 3 mid, 4 side

// The names the panel and the band-add answer use, by type and by placement.
inline constexpr std::array<std::string_view, 8> kEqTypeNames = {
    "bell", "low_shelf", "high_shelf", "low_cut", "high_cut", "notch", "band_pass", "tilt"};
inline constexpr std::array<std::string_view, 5> kEqPlaceNames = {"stereo", "left", "right", "mid", "side"};

// The Q a band of each type starts with when it is created or reset.
inline constexpr std::array<double, 8> kEqDefaultQ = {
    1.0, 0.7071067811865476, 0.7071067811865476, 0.7071067811865476, 0.7071067811865476, 4.0, 1.0, 0.5};

struct EqBandParams {
  double freq = 1000;
  double gain = 0;
  double q = 1;
  double slope = 12;
  double dyn_thresh = -30;
  double dyn_range = 0;
  std::uint8_t type = 0;
  std::uint8_t place = 0;
  bool on = false;
  bool bypass = false;
};

// Cuts, notch and band-pass have no gain, so they can never be dynamic either.
constexpr bool eq_type_has_gain(std::uint8_t type) { return type < kEqLowCut || type > kEqBandPass; }

// [any-thread, no alloc] a band whose gain follows the level inside its own region.
inline bool eq_band_is_dynamic(const EqBandParams& band) {
  return eq_type_has_gain(band.type) && std::fabs(band.dyn_range) > 0.05;
}

// Catalog row of band i's field (both from 0).
constexpr std::size_t eq_band_row(std::size_t band, std::size_t field) {
  return kEqGlobalRows + kEqBandFields * band + field;
}

// [any-thread, no alloc] the catalog row of band i's field.
inline const ParamSpec& eq_band_spec(std::size_t band, std::size_t field) {
  return eq_info.params[eq_band_row(band, field)];
}

// [any-thread, no alloc] the nearest of 6, 12, 18, 24, 36, 48, 72 and 96; ties go to the smaller.
double snap_eq_slope(double slope);

// [any-thread, no alloc] an enum value rounded half away from zero; below 0 or NaN gives 0.
std::uint8_t eq_enum_index(double value, std::uint8_t max);

// [any-thread, no alloc] band i (0..23) of a parameter map; missing names take their row's default.
EqBandParams read_eq_band(const ParamMap& map, std::size_t band);

}  // namespace hm
