// Checks over every row of every entry, so the shell's start-up checks (range order, name and
// id collisions) can never fire inside a host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/catalog/catalog.h"

namespace hm {
namespace {

constexpr std::string_view kUnits[] = {
    "",     "enum",  "bool",  "dB",    "Hz",     "ms",     "s",    "us",    "st",
    "cents", "oct",  "oct.",  "Q",     "dB/oct", ":1",     "%",    "deg",   "beats",
    "note", "vel",   "slot",  "steps", "voices", "band",   "bands", "stages", "bits"};

// The host parameter id: 32-bit FNV-1a of the name with the top bit cleared.
std::uint32_t host_param_id(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h & 0x7fffffffu;
}

bool lower_snake(std::string_view s) {
  if (s.empty() || s.front() < 'a' || s.front() > 'z') return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The descriptor's text: up to and including the first full stop followed by a blank.
std::string_view first_sentence(std::string_view d) {
  const auto stop = d.find(". ");
  return stop == std::string_view::npos ? d : d.substr(0, stop + 1);
}

// What the generic panel splits into option labels: the help text after its first ": ".
std::string_view options_of(std::string_view help) {
  const auto colon = help.find(": ");
  return colon == std::string_view::npos ? help : help.substr(colon + 2);
}

}  // namespace

TEST(CatalogRows, RangesNamesUnitsAndIds) {
  for (const DeviceInfo* e : catalog_entries()) {
    std::set<std::string_view> names;
    std::set<std::uint32_t> ids{host_param_id("sc_external")};
    for (const ParamSpec& p : e->params) {
      SCOPED_TRACE(std::string(e->id) + "." + std::string(p.name));
      EXPECT_TRUE(std::isfinite(p.min) && std::isfinite(p.max) && std::isfinite(p.default_value));
      EXPECT_LE(p.min, p.default_value);
      EXPECT_LE(p.default_value, p.max);
      EXPECT_TRUE(lower_snake(p.name));
      EXPECT_TRUE(names.insert(p.name).second) << "name used twice";
      EXPECT_TRUE(ids.insert(host_param_id(p.name)).second) << "host id collides";
      EXPECT_NE(std::find(std::begin(kUnits), std::end(kUnits), p.unit), std::end(kUnits))
          << "unit \"" << p.unit << "\"";
      EXPECT_FALSE(p.help.empty());
      if (p.unit == "bool") {
        EXPECT_TRUE(p.min == 0 && p.max == 1);
      }
      if (p.unit == "enum") {
        EXPECT_EQ(p.min, std::round(p.min));
        EXPECT_EQ(p.max, std::round(p.max));
      }
    }
  }
}

TEST(CatalogRows, DescriptionsGiveADescriptorText) {
  for (const DeviceInfo* e : catalog_entries()) {
    if (e->description.empty()) continue;  // a placeholder still waiting for its device
    SCOPED_TRACE(std::string(e->id));
    EXPECT_GT(first_sentence(e->description).size(), 10u);
    EXPECT_NE(e->description.back(), ' ');
    EXPECT_EQ(e->description.find('\n'), std::string_view::npos);
  }
}

TEST(CatalogRows, EnumHelpTextsNameTheirOptions) {
  for (const DeviceInfo* e : catalog_entries()) {
    for (const ParamSpec& p : e->params) {
      if (p.unit != "enum") continue;
      SCOPED_TRACE(std::string(e->id) + "." + std::string(p.name));
      for (std::string_view piece : enum_option_pieces(p.help)) EXPECT_NE(enum_option_label(piece), "");
    }
  }
}

// The seven effects built on one rack unit are drawn by the generic panel, which shows an enum
// as segments only when the help text after its first ": " gives one label per value.
TEST(CatalogRows, RackEffectEnumsSplitIntoOneLabelPerValue) {
  for (std::string_view id : {"ott", "pump", "gater", "shimmer", "shifter", "autowah", "distortion"}) {
    const DeviceInfo* e = device_info(id);
    ASSERT_NE(e, nullptr) << id;
    for (const ParamSpec& p : e->params) {
      if (p.unit != "enum") continue;
      SCOPED_TRACE(std::string(id) + "." + std::string(p.name));
      const auto count = enum_option_pieces(options_of(p.help)).size();
      // pump's trigger explains its options with a comma inside a parenthesis and so gets a field.
      if (id == "pump" && p.name == "trigger") {
        EXPECT_EQ(count, 4u);
      } else {
        EXPECT_EQ(count, static_cast<std::size_t>(p.max - p.min + 1));
      }
    }
  }
  const DeviceInfo* pump = device_info("pump");
  EXPECT_EQ(enum_option_label(enum_option_pieces(options_of(pump->params[0].help)).front()), "4 bars");
  EXPECT_EQ(enum_option_label(enum_option_pieces(options_of(pump->params[1].help)).front()), "sidechain");
}

}  // namespace hm
