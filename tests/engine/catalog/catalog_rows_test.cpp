// Checks over every row of every entry, so the shell's start-up checks (range order, name and
// id collisions) can never fire inside a host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// Every enum row through the one option reader: one distinct, non-empty label per value, or no
// labels at all (the host then shows whole numbers, the generic panel a numeric field); never a
// list of another length. Rows read as no labels are listed in the log by name.
TEST(CatalogRows, EnumHelpTextsGiveOneLabelPerValueOrNone) {
  std::vector<std::string> unread;
  for (const DeviceInfo* e : catalog_entries()) {
    for (const ParamSpec& p : e->params) {
      if (p.unit != "enum") continue;
      const std::string row = std::string(e->id) + "." + std::string(p.name);
      const auto labels = enum_option_labels(p.help, p.min, p.max);
      if (!labels) {
        unread.push_back(row);
        continue;
      }
      EXPECT_EQ(labels->size(), static_cast<std::size_t>(p.max - p.min + 1)) << row;
      std::set<std::string> seen;
      for (const std::string& label : *labels) {
        EXPECT_FALSE(label.empty()) << row;
        std::string lower = label;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(lower).second) << row << ": \"" << label << "\" twice";
      }
    }
  }
  for (const std::string& row : unread)
    std::cout << "[   NOTE   ] " << row << ": help text gives no one option per value; shown as numbers\n";
}

// The seven effects built on one rack unit are drawn by the generic panel, which shows an enum
// as segments when its help text reads as one label per value: every one of theirs does.
TEST(CatalogRows, RackEffectEnumsReadAsOneLabelPerValue) {
  for (std::string_view id : {"ott", "pump", "gater", "shimmer", "shifter", "autowah", "distortion"}) {
    const DeviceInfo* e = device_info(id);
    ASSERT_NE(e, nullptr) << id;
    for (const ParamSpec& p : e->params) {
      if (p.unit != "enum") continue;
      EXPECT_TRUE(enum_option_labels(p.help, p.min, p.max)) << id << "." << p.name;
    }
  }
  const DeviceInfo* pump = device_info("pump");
  const auto first_label = [](const ParamSpec& p) { return enum_option_labels(p.help, p.min, p.max)->front(); };
  EXPECT_EQ(first_label(pump->params[0]), "4 bars");
  EXPECT_EQ(first_label(pump->params[1]), "sidechain");
}

}  // namespace hm
