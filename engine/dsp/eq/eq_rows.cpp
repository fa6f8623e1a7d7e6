/*
 * Builds the equalizer's parameter table at compile time and hands it to the device description at
 * the bottom. Name and help strings are first spelled into a constant text table, then the row
 * builder views them while laying out the global rows followed by one block of rows per band. The
 * text table has to come before the rows, because they view its characters.
 */
#include <array>
#include <string_view>

#include "engine/dsp/eq/rows.h"

namespace hm {
namespace {

constexpr std::size_t kBands = 24;
// Must equal the number of suffixes and of entries in the per-band row list, which are matched by
// index.
constexpr std::size_t kFields = 10;
constexpr std::size_t kGlobals = 4;

// The order is the field order inside a band's block: entry p names row p of the list in
// make_rows, so reorder both together.
constexpr std::string_view kSuffixes[kFields] = {"on",    "type",  "freq",       "gain",      "q",
                                                 "slope", "place", "dyn_thresh", "dyn_range", "bypass"};
// Indexed from zero while names count from one: the first entry, 300, belongs to b1.
constexpr double kDefaultFreq[kBands] = {300,  1000, 3500, 80,   120,  8000, 18000, 200,  500,   2000,  5000, 12000,
                                         60,   150,  400,  800,  1500, 2500, 4500,  6500, 10000, 15000, 40,   100};

// Band rows share everything but their names and the on/off help, whose texts live here so the
// rows can point at them from a constant table.
struct BandTexts {
  // Sixteen characters hold the longest name, b24_dyn_thresh, at 14 plus a terminator. The zero
  // fill supplies that terminator.
  std::array<std::array<std::array<char, 16>, kFields>, kBands> names{};
  std::array<std::array<char, 16>, kBands> on_help{};
};

constexpr std::size_t put(std::array<char, 16>& out, std::size_t at, std::string_view text) {
  for (char c : text) out[at++] = c;
  return at;
}

// Handles one or two digits: 7 writes "7", 24 writes "2" then "4". From 100 up the first character
// would no longer be a digit.
constexpr std::size_t put_number(std::array<char, 16>& out, std::size_t at, std::size_t n) {
  if (n >= 10) out[at++] = static_cast<char>('0' + n / 10);
  out[at++] = static_cast<char>('0' + n % 10);
  return at;
}

constexpr BandTexts make_texts() {
  BandTexts t;
  for (std::size_t i = 0; i < kBands; ++i) {
    for (std::size_t p = 0; p < kFields; ++p) {
      auto& name = t.names[i][p];
      std::size_t at = put(name, 0, "b");
      at = put_number(name, at, i + 1);
      at = put(name, at, "_");
      put(name, at, kSuffixes[p]);
    }
    std::size_t at = put(t.on_help[i], 0, "band ");
    at = put_number(t.on_help[i], at, i + 1);
    put(t.on_help[i], at, " on/off");
  }
  return t;
}

constexpr BandTexts kTexts = make_texts();

constexpr std::array<ParamSpec, kGlobals + kBands * kFields> make_rows() {
  std::array<ParamSpec, kGlobals + kBands * kFields> rows{{
      {"output_db", "dB", "output trim", -24, 24, 0},
      {"auto_gain", "bool", "compensate the loudness change the curve causes", 0, 1, 0},
      {"scale", "", "scales every band's gain and dynamic range: 0 = flat, 1 = as set, 2 = doubled", 0, 2, 1},
      {"solo_band", "band", "listen to only what band N affects; 0 = off", 0, 24, 0},
  }};
  for (std::size_t i = 0; i < kBands; ++i) {
    // The view's length is found by scanning to the first zero, so a text must never fill its
    // whole array.
    const auto name = [&](std::size_t p) { return std::string_view(kTexts.names[i][p].data()); };
    const ParamSpec band[kFields] = {
        {name(0), "bool", std::string_view(kTexts.on_help[i].data()), 0, 1, 0},
        {name(1), "enum", "0 bell, 1 low shelf, 2 high shelf, 3 low cut, 4 high cut, 5 notch, 6 band-pass, 7 tilt",
         0, 7, 0},
        {name(2), "Hz", "frequency", 10, 30000, kDefaultFreq[i]},
        {name(3), "dB", "gain (bell, shelves, tilt)", -30, 30, 0},
        {name(4), "Q", "the band's width, or how sharply a cut peaks at its corner", 0.05, 40, 1},
        {name(5), "dB/oct", "cut steepness: 6, 12, 18, 24, 36, 48, 72 or 96", 6, 96, 12},
        {name(6), "enum", "0 stereo, 1 left, 2 right, 3 mid, 4 side", 0, 4, 0},
        {name(7), "dB", "dynamic: level inside this band where its gain starts to move", -90, 0, -30},
        {name(8), "dB",
         "dynamic: most the gain moves above the threshold. Negative compresses, positive expands, 0 = static band",
         -30, 30, 0},
        {name(9), "bool", "keep the band's settings but take it out of the signal", 0, 1, 0},
    };
    // Band blocks start after the globals: b2_freq has i = 1 and p = 2, so it lands at 4 + 10 + 2
    // = 16.
    for (std::size_t p = 0; p < kFields; ++p) rows[kGlobals + i * kFields + p] = band[p];
  }
  return rows;
}

constexpr auto kEqParams = make_rows();

}  // namespace

// Constant initialization makes this ready before any dynamic initializer in another source file
// can read it.
constinit const DeviceInfo eq_info{
    "eq", "EQ",
    "Parametric EQ with up to 24 bands (b1…b24). Each band: on, type (bell, low/high shelf, "
    "low/high cut, notch, band-pass, tilt), freq, gain, Q, slope for cuts, stereo placement "
    "(stereo/left/right/mid/side) and an optional dynamic range that compresses or expands just "
    "that band. Setting any property of a band turns it on; eq_band_add picks a free band for you. "
    "Zero latency, minimum phase.",
    kEqParams, false};

}  // namespace hm
