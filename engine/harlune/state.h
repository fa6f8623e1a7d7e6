#pragma once
// The chord tool's state text: which chord set it plays, how the tonic is spelled and the chords
// the user typed in place of the set's own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/harlune/theory.h"

namespace hm {

struct HarluneState {
  std::optional<std::string> set;    // a set's name or slug
  std::optional<std::string> tonic;  // spelling of the key's tonic ("Bb" rather than "A#")
  std::vector<std::optional<std::string>> custom;  // 1-7 replace the main chords, 8-12 the colour chords

  // [any-thread] an object {"set", "tonic", "custom"} or the array [set, tonic, custom]
  static Parsed<HarluneState> from_json(std::string_view text);
  // [any-thread] compact, keys in the order set, tonic, custom
  static std::string to_json(const HarluneState& state);
  // [any-thread] {"set":"deep-house","tonic":"A"}
  static std::string default_json();
  // [any-thread] never fails: no text or a broken one gives the set "deep-house" and nothing else
  // (and, with `fault`, the reader's reason there; an absent or readable text empties it)
  static HarluneState parse_or_default(std::optional<std::string_view> text,
                                       std::optional<std::string>* fault = nullptr);
  bool operator==(const HarluneState&) const = default;
};

}  // namespace hm
