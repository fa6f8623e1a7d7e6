// Descriptor texts, the factory-id lookup and the plug-in table, none of which depend on the
// device selection.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "clap-plugins/device_rows.h"
#include "clap-plugins/entry.h"
#include "clap-plugins/factory.h"

namespace hm {
namespace {

// The cut needs a full stop with a blank right behind it. The stop in "1.5" is followed by a
// digit, so that text runs on to "sounds.", and a newline does not count as a blank, so
// "Stop.\nNext line" comes back whole. Outer blanks are trimmed, and an empty text stays empty.
TEST(FirstSentence, CutsAfterTheFirstFullStopAndBlank) {
  const std::pair<const char*, const char*> cases[] = {
      {"Finds resonances. Pulls them down.", "Finds resonances."},
      {"  No stop here  ", "No stop here"},
      {"Version 1.5 sounds. More.", "Version 1.5 sounds."},
      {"Ends with a stop.", "Ends with a stop."},
      {"Stop.\nNext line", "Stop.\nNext line"},
      {"", ""},
  };
  for (const auto& [text, first] : cases) EXPECT_EQ(first_sentence(text), first) << text;
}

TEST(InternCText, KeepsTextsAndRefusesInnerNul) {
  DescriptorSet set;
  const char* a = set.intern_c_text("abc");
  for (int i = 0; i < 100; ++i) set.intern_c_text(std::to_string(i));
  EXPECT_STREQ(a, "abc");  // earlier texts stay where they are
  // The view is given its length of 3, because one built from the bare literal would end at the
  // NUL and pass just "a". A refused text comes back as an empty string, not as a null pointer.
  EXPECT_STREQ(set.intern_c_text(std::string_view("a\0b", 3)), "");
}

TEST(EntryGetFactory, ComparesTheWholeId) {
  EXPECT_EQ(entry_get_factory("clap.plugin-factory"), &plugin_factory);
  EXPECT_EQ(entry_get_factory("clap.plugin-factory-info-as-vst3/0"), &vst3_factory);
  EXPECT_EQ(entry_get_factory("clap.plugin-factory-info-as-auv2.draft0"), &auv2_factory);
  // Near misses: a trailing blank, one letter short, another case, another number at the end, and
  // nothing at all. A prefix match or a case-blind one would let some of them through.
  for (const char* id : {"clap.plugin-factory ", "clap.plugin-factor", "CLAP.PLUGIN-FACTORY",
                         "clap.plugin-factory-info-as-vst3/1", ""}) {
    EXPECT_EQ(entry_get_factory(id), nullptr) << id;
  }
  EXPECT_EQ(entry_get_factory(nullptr), nullptr);
  EXPECT_EQ(vst3_factory.email_contact, nullptr);
  EXPECT_STREQ(auv2_factory.manufacturer_code, "Qvrn");
  EXPECT_STREQ(auv2_factory.manufacturer_name, "Quorvane");
}

TEST(DeviceRows, TableShape) {
  std::set<std::string_view> ids, codes;
  for (const DeviceRow& row : DEVICE_ROWS) {
    EXPECT_EQ(row.code.size(), 4u) << row.id;
    ids.insert(row.id);
    codes.insert(row.code);
  }
  // Sets drop duplicates, so 45 entries after the loop mean that 45 different ids and codes were
  // seen.
  EXPECT_EQ(ids.size(), 45u);
  EXPECT_EQ(codes.size(), 45u);
  EXPECT_EQ(DEVICE_ROWS[12].id, "resonance");
  EXPECT_EQ(DEVICE_ROWS[44].id, "pump");
  EXPECT_EQ(find_row("galdren"), std::nullopt);
  EXPECT_EQ(find_row("click"), std::nullopt);

  std::set<std::string_view> sidechained;
  for (std::size_t i = 0; i < DEVICE_ROWS.size(); ++i) {
    if (row_has_sidechain(i)) sidechained.insert(DEVICE_ROWS[i].id);
  }
  EXPECT_EQ(sidechained, (std::set<std::string_view>{"gate", "pump", "buscomp", "vocoder",
                                                     "multiband", "compressor"}));
  // 45 is one past the last row, and the answer there is a plain false.
  EXPECT_FALSE(row_has_sidechain(45));
}

TEST(Descriptors, BuiltForEveryRow) {
  const DescriptorSet& set = descriptor_set();
  ASSERT_EQ(set.descriptors.size(), 45u);
  const auto& d = set.descriptors[12];
  EXPECT_STREQ(d.id, "com.quorvane.resonance");
  EXPECT_STREQ(d.vendor, "Quorvane");
  EXPECT_STREQ(d.version, "1.0.0");
  // This compares addresses, not text: the three links have to share one string.
  EXPECT_EQ(d.url, d.manual_url);
  EXPECT_EQ(d.url, d.support_url);
  EXPECT_EQ(d.clap_version.minor, 2u);
  EXPECT_EQ(d.clap_version.revision, 10u);
  std::vector<std::string> features;
  // The feature list carries no length; a null pointer marks its end.
  for (auto f = d.features; *f; ++f) features.emplace_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "equalizer", "mixing", "stereo"}));
  EXPECT_STREQ(set.descriptors[0].features[0], "instrument");
  EXPECT_STREQ(set.descriptors[8].features[0], "note-effect");
  EXPECT_STREQ(set.vst3_infos[8].features, "Fx|Tools");
  EXPECT_EQ(set.vst3_infos[8].componentId, nullptr);
  EXPECT_EQ(&descriptor_set(), &set);  // built once
}

}  // namespace
}  // namespace hm
