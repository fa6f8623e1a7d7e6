/*
 * Checks how parameter values become text and how text becomes values, calling the conversion
 * functions directly with no plug-in or host in between. The cases are tables of inputs and
 * expected results run in a loop, so one wrong row does not hide the rows after it. Most use the
 * resonance device's list; the enum test looks up several other devices. The last test changes the
 * locale of the whole process and has to put it back, as tests running later in the same process
 * would inherit it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "clap-plugins/device_rows.h"
#include "clap-plugins/value_text.h"

namespace hm {
namespace {

// Shared shorthand for the resonance row. Names passed to at() must exist in the list, since the
// lookup result is dereferenced without a check.
struct Sothren {
  const DeviceParamList& list = param_lists()[*find_row("resonance")];
  std::size_t at(std::string_view name) const { return *list.index_of_name(name); }
  std::string text(std::string_view name, double v) const { return param_value_text(list, at(name), v); }
  std::optional<double> value(std::string_view name, std::string_view t) const {
    return param_text_value(list, at(name), t);
  }
};

// The unit is chosen before rounding: 999.96 is under 1000, so it stays in ms and prints as
// "1000.0 ms", while 1000 itself becomes "1.00 s". Out-of-range input is clamped first (1e9 dB
// gives 24.0), and NaN gives the default.
TEST(ValueText, TextsByKindAndUnit) {
  Sothren s;
  struct Case {
    std::string_view name;
    double value;
    std::string_view text;
  } cases[] = {
      {"release_ms", 1000, "1.00 s"},     {"release_ms", 999.96, "1000.0 ms"},
      {"release_ms", 120, "120.0 ms"},    {"attack_ms", 5.25, "5.2 ms"},
      {"high_hz", 16000, "16.00 kHz"},    {"low_hz", 200, "200.0 Hz"},
      {"depth_db", 6, "6.0 dB"},          {"depth_db", 1e9, "24.0 dB"},
      {"output_db", -0.04, "-0.0 dB"},    {"mix", 0.6, "0.600"},
      {"stereo", 2, "mid only"},          {"stereo", 0.4, "stereo"},
      {"delta", 0.7, "On"},               {"delta", 0.2, "Off"},
      {"depth_db", std::numeric_limits<double>::quiet_NaN(), "6.0 dB"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.text(c.name, c.value), c.text) << c.name << " " << c.value;
}

// An unreadable text gives no value, but a readable number out of range is clamped: "1.5 s" is
// 1500 ms and ends at 1000. "1e400" is too big for a double and gives the default 6, not the
// maximum 24. Unknown trailing words are ignored ("12 foo"), whereas a broken number such as "1e"
// or "1.2.3" is refused.
TEST(ValueText, ReadsLabelsUnitsAndNumbers) {
  Sothren s;
  struct Case {
    std::string_view name;
    std::string_view text;
    std::optional<double> value;
  } cases[] = {
      {"stereo", "MID ONLY", 2},      {"stereo", "mid_only", 2},   {"stereo", " 2 ", 2},
      {"stereo", "side only", 3},     {"delta", "Yes", 1},         {"delta", "OFF", 0},
      {"delta", "2", 1},              {"delta", "maybe", {}},      {"high_hz", "2.5 kHz", 2500},
      {"high_hz", "2.5khz", 2500},    {"high_hz", "2500k", 2500},  {"high_hz", "abc", {}},
      {"release_ms", "0.5 s", 500},   {"release_ms", "1.5 s", 1000}, {"release_ms", "50 ms", 50},
      {"depth_db", "12 foo", 12},     {"depth_db", ".5", 0.5},     {"depth_db", "1.", 1},
      {"depth_db", "2e1", 20},        {"depth_db", "1e", {}},      {"depth_db", "1.2.3", {}},
      {"depth_db", "-", {}},          {"depth_db", "", {}},        {"depth_db", "1e400", 6},
      {"depth_db", "-3", 0},          {"depth_db", "\u00a07\u2003", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(s.value(c.name, c.text), c.value) << c.name << " '" << c.text << "'";
}

// Enum texts come from the catalog's option labels, by value from the row's minimum; a help text
// that gives no one label per value leaves the whole numbers.
TEST(ValueText, EnumTextsNameTheOptionOfEachValue) {
  struct Case {
    std::string_view device, name;
    double value;
    std::string_view text;
  } cases[] = {
      {"gater", "rate", 1, "4 bars"},       {"gater", "rate", 15, "1/32"},
      {"harlune", "bass", -1, "the set's choice"}, {"harlune", "bass", 2, "two octaves below"},
      {"pump", "trigger", 1, "sidechain"},  {"saturator", "oversample", 1, "4x"},
      {"tune", "mode", 1, "1"},             {"harlune", "top", 3, "3"},
  };
  for (const auto& c : cases) {
    const DeviceParamList& list = param_lists()[*find_row(c.device)];
    const std::size_t at = *list.index_of_name(c.name);
    EXPECT_EQ(param_value_text(list, at, c.value), c.text) << c.device << "." << c.name << " " << c.value;
  }
  // Reading goes through the labels too: "1/2T" starts with a digit, yet must give the option's
  // value 5 and not the number 1.
  const DeviceParamList& gater = param_lists()[*find_row("gater")];
  EXPECT_EQ(param_text_value(gater, *gater.index_of_name("rate"), "1/2T"), 5.0);
}

TEST(ValueText, CopyCutsOnCharacterBoundaries) {
  char buf[8];
  // The size counts the terminator, so 4 leaves room for three characters.
  copy_c_text("1000.0 ms", buf, 4);
  EXPECT_STREQ(buf, "100");
  copy_c_text("ab\u00e9cd", buf, 4);  // é is two bytes at 2..3: cut before it
  EXPECT_STREQ(buf, "ab");
  // Two letters, the two bytes of é and the terminator fill exactly 5, so the character is kept
  // whole.
  copy_c_text("ab\u00e9cd", buf, 5);
  EXPECT_STREQ(buf, "ab\u00e9");
  // With size 0 there is no room even for the terminator, so the marker must survive.
  buf[0] = 'x';
  copy_c_text("abc", buf, 0);
  EXPECT_EQ(buf[0], 'x');
}

// A host running under a German locale (decimal comma) still gets and gives decimal points.
TEST(ValueText, IndependentOfTheProcessLocale) {
  const auto dir = std::filesystem::temp_directory_path() / "hm-locale";
  std::filesystem::create_directories(dir);
  // Compiled once into the temporary folder and kept there for later runs.
  const std::string cmd = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  // localedef can return an error status for mere warnings after writing the locale, so the test
  // skips only if the folder is missing as well.
  if (!std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC") && std::system(cmd.c_str()) != 0 &&
      !std::filesystem::exists(dir / "de_DE.UTF-8"))
    GTEST_SKIP() << "no German locale can be made here";
  // Has to come before setlocale, which searches this folder for the compiled locale.
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "German locale not loadable";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 6.0);
  EXPECT_STREQ(probe, "6,0");  // the locale is really in force
  Sothren s;
  EXPECT_EQ(s.text("depth_db", 6), "6.0 dB");
  EXPECT_EQ(s.text("high_hz", 2500), "2.50 kHz");
  EXPECT_EQ(s.value("high_hz", "2.5 kHz"), 2500.0);
  EXPECT_EQ(s.value("depth_db", "1e400"), 6.0);
  // The checks above are EXPECTs, which carry on after a failure, so this reset is reached even
  // when one of them fails.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace hm
