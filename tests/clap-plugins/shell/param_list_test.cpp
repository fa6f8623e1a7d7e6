// Host parameter records: ids, display names, modules, enum labels, the sanitising rule, and
// that every plug-in row builds a list the host can use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "clap-plugins/device_rows.h"
#include "clap-plugins/param_list.h"
#include "clap-plugins/value_text.h"
#include "engine/catalog/catalog.h"

namespace hm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty name leaves the FNV offset basis 2166136261 untouched, and clearing the top bit takes
// off 2147483648, which gives the 18652613 below. The static_asserts also hold param_id to being
// usable at compile time. The ids are fixed numbers, so a change to the hash shows up here at
// once.
TEST(ParamId, IsFnv1aWithTheTopBitCleared) {
  static_assert(param_id("") == 18652613u);
  static_assert(param_id("sc_external") == 9333635u);
  EXPECT_EQ(param_id("depth_db") & 0x80000000u, 0u);
  // The hash sees the raw bytes, so names that differ only in case are different parameters.
  EXPECT_NE(param_id("depth_db"), param_id("depth_dB"));
}

// Known short words go to capitals as whole words: "lfo2" is one of them, while "lfo5" is not and
// just gets its first letter raised. Two underscores in a row leave two blanks, because the empty
// word between them is kept. The accented case shows that a two-byte UTF-8 letter is raised too;
// its literal is split because a hex escape would otherwise swallow the "c" that follows as one
// more digit.
TEST(ParamDisplayName, FollowsTheWordRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"depth_db", "Depth"},
      {"low_hz", "Low"},
      {"release_s", "Release"},
      {"mix_pct", "Mix"},
      {"pitch_st", "Pitch"},
      {"db", "Db"},  // a lone unit word stays
      {"osc1_table", "OSC1 Table"},
      {"fx_comp_threshold_db", "FX Comp Threshold"},
      {"fx_shimmer_pitch", "FX Shimmer Pitch"},
      {"lfo2_rate_hz", "LFO2 Rate"},
      {"eq_hpf_on", "EQ HPF On"},
      {"adsr_mode", "ADSR Mode"},
      {"lfo5_depth", "Lfo5 Depth"},
      {"a__b", "A  B"},
      {"\xc3\xa9" "clat_level", "\xc3\x89" "clat Level"},
      {"x_ms_gain", "X Ms Gain"},  // only a trailing unit word goes
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(param_display_name(name), shown) << name;
}

// Rack names take two words, joined with a slash. "fx" with no underscore stays a plain first
// word, while "fx_" already counts as a rack name whose unit is empty, hence "fx/".
TEST(ParamModule, IsTheFirstWordOrTheRackUnit) {
  const std::pair<const char*, const char*> cases[] = {
      {"fx_dist_on", "fx/dist"}, {"b3_freq", "b3"}, {"seq_s1_note", "seq"},
      {"gain", "gain"},          {"fx", "fx"},      {"fx_", "fx/"},
      {"fx_shimmer", "fx/shimmer"},
  };
  for (const auto& [name, module] : cases) EXPECT_EQ(param_module(name), module) << name;
}

// Sothren's rows, as a fixture so the list rules are tested apart from the catalog data.
constexpr ParamSpec kSothren[] = {
    {"depth_db", "dB", "", 0, 24, 6},
    {"sharpness", "", "", 0, 1, 0.6},
    {"selectivity", "", "", 0, 1, 0.5},
    {"low_hz", "Hz", "", 20, 20000, 200},
    {"high_hz", "Hz", "", 20, 20000, 16000},
    {"attack_ms", "ms", "", 1, 100, 5},
    {"release_ms", "ms", "", 10, 1000, 120},
    {"stereo", "enum",
     "0 stereo (linked), 1 mid/side (each on its own), 2 mid only, 3 side only; settable by name", 0,
     3, 0},
    {"delta", "bool", "", 0, 1, 0},
    {"mix", "", "", 0, 1, 1},
    {"output_db", "dB", "", -12, 12, 0},
};

// Eleven rows is too few for modules, so every module is empty. The fixture's enum text also
// carries remarks: what stands in brackets, and what follows the semicolon, must not reach the
// labels, so "0 stereo (linked)" yields "stereo".
TEST(BuildParamList, SothrenRecords) {
  DeviceInfo info{"resonance", "Sothren", "", kSothren, false};
  DeviceParamList list = build_param_list("resonance", info, false);
  ASSERT_EQ(list.records.size(), 11u);
  EXPECT_FALSE(list.snaps_steps);
  for (const HostParam& p : list.records) {
    EXPECT_TRUE(p.module.empty()) << p.name;
    EXPECT_FALSE(p.main_thread_only) << p.name;
  }
  EXPECT_EQ(list.records[0].display_name, "Depth");
  EXPECT_EQ(list.records[0].kind, ParamKind::Continuous);
  const HostParam& stereo = list.records[7];
  EXPECT_EQ(stereo.kind, ParamKind::Enum);
  EXPECT_EQ(stereo.enum_labels,
            (std::vector<std::string>{"stereo", "mid/side", "mid only", "side only"}));
  EXPECT_EQ(list.records[8].kind, ParamKind::Bool);
  EXPECT_EQ(list.index_of_id(param_id("delta")), std::optional<std::size_t>(8));
  EXPECT_EQ(list.index_of_name("output_db"), std::optional<std::size_t>(10));
  // The list was built without the switch, so looking up its id must come back empty instead of
  // pointing at some other row.
  EXPECT_FALSE(list.index_of_id(kSidechainParamId));
}

// Passing true adds one record behind the eleven catalog rows, so their indexes stay equal to the
// catalog's. The added record has no catalog row of its own and is marked so, and its id is the
// same hash of "sc_external" that the ParamId test pins down.
TEST(BuildParamList, SidechainSwitchComesLast) {
  DeviceInfo info{"compressor", "C", "", kSothren, false};
  DeviceParamList list = build_param_list("compressor", info, true);
  ASSERT_EQ(list.records.size(), 12u);
  const HostParam& sc = list.records.back();
  EXPECT_EQ(sc.name, "sc_external");
  EXPECT_EQ(sc.display_name, "External Sidechain");
  EXPECT_EQ(sc.id, 9333635u);
  EXPECT_EQ(sc.kind, ParamKind::Bool);
  EXPECT_FALSE(sc.catalog_row);
  EXPECT_EQ(sc.unit, "bool");
  EXPECT_EQ(sc.max, 1.0);
}

// A large list: modules and, for Orvo, the rows applied on the main thread.
struct LargeFixture {
  // All names are in place before the first spec is made, because the specs view the strings in
  // names and do not own them. Growing or changing names afterwards would leave those views
  // dangling, and a copy of the fixture would still view the names of the one it was copied from.
  explicit LargeFixture(std::size_t n) {
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) names.push_back("p" + std::to_string(i) + "_gain");
    names[0] = "osc2_table";
    names[1] = "fx_shimmer_pitch";
    for (const auto& name : names) specs.push_back({name, "", "", 0, 1, 2});
  }
  DeviceInfo info() const { return {"x", "X", "", specs, false}; }
  std::vector<std::string> names;
  std::vector<ParamSpec> specs;
};

// Both lists have the same name in row 1, so the length alone decides whether a module appears: 40
// rows give none, 41 give "fx/shimmer".
TEST(BuildParamList, ModulesOnlyAboveFortyParameters) {
  LargeFixture forty(40), forty_one(41);
  auto small = build_param_list("tubeeq", forty.info(), false);
  EXPECT_TRUE(small.records[1].module.empty());
  auto large = build_param_list("tubeeq", forty_one.info(), false);
  EXPECT_EQ(large.records[0].module, "osc2");
  EXPECT_EQ(large.records[1].module, "fx/shimmer");
  EXPECT_EQ(large.records[1].display_name, "FX Shimmer Pitch");
  EXPECT_EQ(large.records[5].module, "p5");
  EXPECT_EQ(large.records[5].default_value, 1.0);  // default clamped into the range
}

// Apart from the first two, the rows here have neutral names such as "p411_gain", so rows 411 to
// 415 and 430 to 434 must be picked out by their position. Inserting a row into the device's table
// before them therefore means moving these numbers as well. The same rows under another device id
// are not marked.
TEST(BuildParamList, OrvoTableAndRackRowsAreMainThreadOnly) {
  LargeFixture orvo(495);
  auto list = build_param_list("orvo", orvo.info(), false);
  std::set<std::size_t> expected{0, 411, 412, 413, 414, 415, 430, 431, 432, 433, 434};
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    EXPECT_EQ(list.records[i].main_thread_only, expected.count(i) == 1) << i;
  }
  auto other = build_param_list("eq", orvo.info(), false);
  EXPECT_FALSE(other.records[0].main_thread_only);
}

// Orvo's enums carry their option words (blanks for "_"), counted from the row's minimum, and
// stop at their last option.
TEST(BuildParamList, OrvoEnumsShowTheirOptionWords) {
  const DeviceInfo* info = device_info("orvo");
  ASSERT_NE(info, nullptr);
  const DeviceParamList list = build_param_list("orvo", *info, false);
  ASSERT_EQ(list.records.size(), 495u);
  auto at = [&](std::string_view name) { return *list.index_of_name(name); };
  struct Case {
    std::string_view name;
    double max, value;
    std::string_view text;
  };
  const Case cases[] = {
      {"mod1_dst", 142, 1, "osc1 pos"},       {"mod32_dst", 142, 142, "fx pump mix"},
      {"osc1_table", 162, 160, "User 1"},     {"osc2_warp", 9, 2, "bend plus"},
      {"lfo1_sync", 15, 13, "1/16"},          {"fx_gate_rate", 15, 13, "1/16"},
      {"fx_pump_rate", 15, 1, "4/1"},         {"mod3_src", 22, 21, "note pressure"},
      {"fx_shimmer_pitch", 3, 2, "two octaves"},
  };
  // Each case goes both ways, from value to text and back, so a label that stood for two values
  // would fail on the return trip. Labels are found by their distance from the row's minimum: a
  // row that starts at 1 shows its thirteenth label for the value 13.
  for (const Case& c : cases) {
    const HostParam& p = list.records[at(c.name)];
    EXPECT_EQ(p.kind, ParamKind::Enum) << c.name;
    EXPECT_EQ(p.max, c.max) << c.name;
    EXPECT_EQ(param_value_text(list, at(c.name), c.value), c.text) << c.name;
    EXPECT_EQ(param_text_value(list, at(c.name), c.text), c.value) << c.name;
  }
  // 15 labels with a maximum of 15 mean that this row counts from 1, not from 0.
  EXPECT_EQ(list.records[at("fx_gate_rate")].enum_labels->size(), 15u);
  EXPECT_EQ(list.records[at("osc1_octave")].kind, ParamKind::Stepped);
  EXPECT_EQ(list.records[at("pitch")].kind, ParamKind::Continuous);
  EXPECT_FALSE(list.records[at("level_db")].enum_labels);
  EXPECT_TRUE(list.records[at("osc3_table")].main_thread_only);
  EXPECT_TRUE(list.records[at("fx_reverb_width")].main_thread_only);
  EXPECT_FALSE(list.records[at("fx_reverb_mix")].main_thread_only);
}

// EXPECT_DEATH runs the build in a child process, so the abort does not end the test run, and it
// matches the text against what the child writes to stderr. Two rows with one name are the
// simplest collision, as equal names hash to equal ids.
TEST(BuildParamListDeathTest, FatalFaults) {
  constexpr ParamSpec twice[] = {{"gain", "", "", 0, 1, 0}, {"gain", "", "", 0, 1, 0}};
  EXPECT_DEATH(build_param_list("dev", DeviceInfo{"dev", "D", "", twice, false}, false),
               "dev: parameter id collision on 'gain'");
  constexpr ParamSpec inverted[] = {{"gain", "", "", 1, 0, 0}};
  EXPECT_DEATH(build_param_list("dev", DeviceInfo{"dev", "D", "", inverted, false}, false),
               "min > max, or either was NaN");
}

// A value that is not finite becomes the default, not the nearer bound: +infinity on the threshold
// gives -12, not 0. Finite values are clamped, and whole-number kinds are rounded with halves
// going away from zero, so 2.5 becomes 3 and -2.5 becomes -3. For the bool, 0.5 is already on.
TEST(SanitizeParamValue, DefaultsClampsRoundsAndSnaps) {
  constexpr ParamSpec rows[] = {
      {"threshold_db", "dB", "", -40, 0, -12},
      {"ratio", "", "", 1, 20, 4},
      {"attack_ms", "ms", "", 0.1, 30, 10},
      {"band", "band", "", -5, 5, 1},
      {"on", "bool", "", 0, 1, 1},
      {"mode", "enum", "0 a, 1 b, 2 c", 0, 2, 1},
  };
  // Both lists are built from the same rows, so any difference between their results comes from
  // the device id alone.
  auto bus = build_param_list("buscomp", DeviceInfo{"buscomp", "B", "", rows, false}, false);
  auto plain = build_param_list("compressor", DeviceInfo{"compressor", "C", "", rows, false}, false);
  ASSERT_TRUE(bus.snaps_steps);
  ASSERT_FALSE(plain.snaps_steps);
  struct Case {
    const DeviceParamList* list;
    std::size_t index;
    double in, out;
  };
  // Snapping goes by ratio, not by distance: 6.33 is nearer to 4 by difference, but the middle by
  // ratio is the root of 4 * 10, about 6.325, so it lands on 10. The bus threshold has no steps
  // and keeps -12.3. The results are compared exactly, so a value that needs no change must pass
  // through bit for bit.
  const Case cases[] = {
      {&plain, 0, kInf, -12},   {&plain, 0, -kInf, -12}, {&plain, 0, kNaN, -12},
      {&plain, 0, -50, -40},    {&plain, 0, 3, 0},       {&plain, 0, -12.34, -12.34},
      {&plain, 1, 3.3, 3.3},    {&bus, 1, 3.3, 4},       {&bus, 1, 6.33, 10},
      {&bus, 2, 0.17, 0.1},     {&bus, 2, 50, 30},       {&bus, 0, -12.3, -12.3},
      {&plain, 3, 2.5, 3},      {&plain, 3, -2.5, -3},   {&plain, 3, 2.49, 2},
      {&plain, 4, 0.5, 1},      {&plain, 4, 0.49, 0},    {&plain, 5, 7, 2},
      {&plain, 5, kNaN, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitize_param_value(*c.list, c.index, c.in), c.out)
        << c.list->device_id << " " << c.list->records[c.index].name << " " << c.in;
  }
}

// Calmyr's options live with its engine: the host sees them with blanks for underscores, and
// its stepped units are its own ("st" steps here, where it is continuous for other devices).
TEST(BuildParamList, CalmyrNamesItsOptions) {
  const auto row = find_row("calmyr");
  ASSERT_TRUE(row);
  const DeviceParamList& list = param_lists()[*row];
  ASSERT_EQ(list.records.size(), 195u);
  const auto at = [&](std::string_view name) -> const HostParam& { return list.records[*list.index_of_name(name)]; };
  EXPECT_EQ(at("lfo1_shape").enum_labels,
            (std::vector<std::string>{"triangle", "square", "saw up", "saw down", "sine", "sample hold",
                                      "smooth random"}));
  EXPECT_EQ(at("osc3_wave").enum_labels->size(), 6u);
  // The labels are texts, not values: "-1" is what the host shows for the value 0, and "-2" for
  // the value 1.
  EXPECT_EQ(at("sub_octave").enum_labels, (std::vector<std::string>{"-1", "-2"}));
  std::size_t enums = 0;
  for (const HostParam& p : list.records) {
    if (p.kind != ParamKind::Enum) continue;
    ++enums;
    ASSERT_TRUE(p.enum_labels) << p.name;
    // The count has to be the maximum plus one, as these enums start at 0. A missing label would
    // leave the top value without a text.
    EXPECT_EQ(p.enum_labels->size(), static_cast<std::size_t>(p.max) + 1) << p.name;
  }
  // The loop skips anything that is not an enum, so a row that lost its labels and turned into
  // another kind would slip past it. The fixed count catches that.
  EXPECT_EQ(enums, 36u);
  EXPECT_EQ(at("transpose").kind, ParamKind::Stepped);
  EXPECT_EQ(at("seq_length").kind, ParamKind::Stepped);
  EXPECT_EQ(at("tune").kind, ParamKind::Continuous);
  EXPECT_EQ(at("seq_s3_note").module, "seq");
}

// The real tables: whatever the catalog holds, no row can reach a fatal error in a host.
TEST(ParamLists, EveryRowBuildsAUsableList) {
  auto lists = param_lists();
  ASSERT_EQ(lists.size(), DEVICE_ROWS.size());
  // "vocoder" is missing here although row_has_sidechain is true for it: it has the sidechain but
  // gets no switch, so its list is as long as its catalog rows.
  const std::set<std::string_view> with_switch{"gate", "pump", "buscomp", "multiband",
                                                "compressor"};
  for (std::size_t row = 0; row < lists.size(); ++row) {
    const DeviceParamList& list = lists[row];
    const DeviceInfo* info = device_info(DEVICE_ROWS[row].id);
    ASSERT_NE(info, nullptr) << DEVICE_ROWS[row].id;
    EXPECT_EQ(list.device_id, DEVICE_ROWS[row].id);
    bool has_switch = with_switch.count(list.device_id) == 1;
    EXPECT_EQ(list.records.size(), info->params.size() + (has_switch ? 1 : 0)) << list.device_id;
    // As many index entries as records means that no id was dropped. Together with the lookup in
    // the loop below, this shows that every id leads back to its own record.
    EXPECT_EQ(list.id_index.size(), list.records.size()) << list.device_id;
    for (std::size_t i = 0; i < list.records.size(); ++i) {
      const HostParam& p = list.records[i];
      EXPECT_LE(p.min, p.max) << list.device_id << "." << p.name;
      EXPECT_GE(p.default_value, p.min) << list.device_id << "." << p.name;
      EXPECT_LE(p.default_value, p.max) << list.device_id << "." << p.name;
      EXPECT_EQ(list.index_of_id(p.id), std::optional<std::size_t>(i));
      EXPECT_FALSE(p.display_name.empty()) << list.device_id << "." << p.name;
    }
    if (has_switch) {
      EXPECT_EQ(list.records.back().name, "sc_external");
    }
  }
}

}  // namespace
}  // namespace hm
