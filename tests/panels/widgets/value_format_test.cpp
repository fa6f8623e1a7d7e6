/*
 * Pins down how parameter values become text, step sizes and knob positions by comparing the
 * formatting and mapping functions with literal results. The tests share no state and can run in
 * any order. Display strings come first, then step sizes and the unit strings that map to a kind,
 * and last the knob curves together with their inverses. Strings are matched exactly, so a change
 * of precision, sign or spacing in a formatter fails here.
 */
#include "panels/widgets/value_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hm {
namespace {

struct FormatCase {
  UnitKind kind;
  double value;
  const char* text;
};

TEST(ValueFormat, FormatValueTable) {
  // A value that rounds to zero loses its minus sign: -0.04 dB prints 0.0, while -0.06 prints
  // -0.1. At 0.5 cents the plus sign already appears though the digit is still 0. Notes are
  // rounded and held to 0..127, so 59.5 is C4 and 200 is G9. The Hz form is picked from the
  // unrounded value: 99.96 keeps its one decimal and reads 100.0 Hz.
  const FormatCase cases[] = {
      {UnitKind::Db, 6, "+6.0 dB"},       {UnitKind::Db, -12.34, "-12.3 dB"},
      {UnitKind::Db, -0.04, "0.0 dB"},    {UnitKind::Db, 0, "0.0 dB"},
      {UnitKind::Db, -0.06, "-0.1 dB"},   {UnitKind::Plain, 0.7071, "0.71"},
      {UnitKind::Percent, 0.5, "50 %"},   {UnitKind::Ms, 5, "5.0 ms"},
      {UnitKind::Ms, 100, "100 ms"},      {UnitKind::Ms, 99.94, "99.9 ms"},
      {UnitKind::Ratio, 4, "4.0:1"},      {UnitKind::Cents, -7, "-7 ct"},
      {UnitKind::Cents, 0.49, "0 ct"},    {UnitKind::Cents, 0.5, "+0 ct"},
      {UnitKind::Cents, 1.5, "+2 ct"},    {UnitKind::Semitones, 12, "+12.0 st"},
      {UnitKind::Semitones, 0.04, "0.0 st"}, {UnitKind::Note, 60, "C4"},
      {UnitKind::Note, 61, "C#4"},        {UnitKind::Note, 0, "C-1"},
      {UnitKind::Note, 127, "G9"},        {UnitKind::Note, -5, "C-1"},
      {UnitKind::Note, 200, "G9"},        {UnitKind::Note, 59.5, "C4"},
      {UnitKind::Hz, 12000, "12.0 kHz"},  {UnitKind::Hz, 1500, "1.50 kHz"},
      {UnitKind::Hz, 440, "440 Hz"},      {UnitKind::Hz, 50, "50.0 Hz"},
      {UnitKind::Hz, 99.96, "100.0 Hz"},  {UnitKind::Hz, 999.6, "1000 Hz"},
      {UnitKind::Hz, 9999, "10.00 kHz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_value(c.kind, c.value), c.text) << static_cast<int>(c.kind) << " " << c.value;
  }
}

TEST(ValueFormat, UnitValueBeatsAndDivisions) {
  EXPECT_EQ(format_unit_value(0, "beats"), "free");
  EXPECT_EQ(format_unit_value(-1, "beats"), "free");
  EXPECT_EQ(format_unit_value(0.5, "beats"), "0.50 bt");
  EXPECT_EQ(format_unit_value(0.25, ""), "25 %");
  EXPECT_EQ(format_unit_value(0.7, "Q"), "0.70");
  EXPECT_EQ(format_unit_value(3, "x"), "3.00 x");
  // This unit string has no kind (see unit_kind_of below), so it gets two decimals and no
  // plus-sign form, unlike UnitKind::Semitones.
  EXPECT_EQ(format_unit_value(-3, "st"), "-3.00 st");

  // A beat is a quarter note, so a plain 1/n lasts 4/n beats and a dotted one 6/n: 1.5 is 6/4 and
  // 0.3 is 6/20. 0.7 fits neither and falls back to decimals.
  const std::pair<double, const char*> beats[] = {
      {8, "2 bars"}, {4, "1 bar"}, {1, "1/4"}, {0.25, "1/16"}, {1.0 / 3.0, "1/12"},
      {1.5, "1/4."}, {3, "1/2."}, {6, "1/1."}, {0, "0.00 beats"}, {0.3, "1/20."}, {0.7, "0.70 beats"},
  };
  for (auto [b, text] : beats) EXPECT_EQ(format_beats(b), text) << b;

  // Labels tolerate a small error: 0.3345 lies about 0.001 from a triplet eighth (1/3) and
  // matches, while 0.34 is about 0.007 away and does not.
  const std::pair<double, const char*> divisions[] = {
      {0.3345, "1/8 T"}, {0.34, "0.34 beats"}, {0.125, "1/32"}, {2.0 / 3.0, "1/4 T"},
      {16.003, "4 bars"}, {0.754, "0.75 beats"}, {1.5, "1/4 D"},
  };
  for (auto [b, text] : divisions) EXPECT_EQ(sync_division_label(b), text) << b;
}

TEST(ValueFormat, StepsAndUnitKinds) {
  EXPECT_EQ(value_step(UnitKind::Hz, 999), 1);
  EXPECT_EQ(value_step(UnitKind::Hz, 1000), 10);
  EXPECT_EQ(value_step(UnitKind::Hz, 10000), 100);
  EXPECT_EQ(value_step(UnitKind::Hz, 99), 0.1);
  EXPECT_EQ(value_step(UnitKind::Ms, 100), 1);
  EXPECT_EQ(value_step(UnitKind::Ms, 99), 0.1);
  EXPECT_EQ(value_step(UnitKind::Percent, 0.5), 0.01);
  EXPECT_EQ(value_step(UnitKind::Note, 60), 1);
  EXPECT_DOUBLE_EQ(snap_to_step(UnitKind::Db, 17.96), 18.0);
  // Halves snap away from zero on both sides.
  EXPECT_DOUBLE_EQ(snap_to_step(UnitKind::Cents, 2.5), 3.0);
  EXPECT_DOUBLE_EQ(snap_to_step(UnitKind::Cents, -2.5), -3.0);

  EXPECT_EQ(unit_kind_of(""), UnitKind::Percent);
  EXPECT_EQ(unit_kind_of("Q"), UnitKind::Plain);
  EXPECT_EQ(unit_kind_of(":1"), UnitKind::Ratio);
  EXPECT_FALSE(unit_kind_of("st").has_value());
  EXPECT_FALSE(unit_kind_of("hz").has_value());
}

TEST(ValueFormat, KnobMappings) {
  const ParamSpec depth{"depth_db", "dB", "", 0, 24, 6};
  const ParamSpec freq{"freq", "Hz", "", 20, 20000, 1000};
  const ParamSpec flat{"same", "", "", 3, 3, 3};
  const ParamSpec ratio{"ratio", ":1", "", 1, 20, 4};
  const ParamSpec bipolar_hz{"shift", "Hz", "", -100, 100, 0};

  EXPECT_DOUBLE_EQ(to_norm(depth, 6), 0.25);
  EXPECT_DOUBLE_EQ(to_norm(depth, -5), 0.0);
  EXPECT_DOUBLE_EQ(to_norm(depth, 30), 1.0);
  EXPECT_DOUBLE_EQ(from_norm(depth, -0.5), 0.0);
  EXPECT_DOUBLE_EQ(from_norm(depth, 2), 24.0);
  EXPECT_NEAR(to_norm(freq, 632.4555320336759), 0.5, 1e-12);  // geometric middle
  // On the logarithmic curve a third of the travel is 20 * 1000^(1/3) = 200.
  EXPECT_NEAR(from_norm(freq, 1.0 / 3.0), 200.0, 1e-9);
  // A range of zero width has no span to divide by, so the position is 0 whatever the value.
  EXPECT_DOUBLE_EQ(to_norm(flat, 3), 0.0);
  EXPECT_DOUBLE_EQ(to_norm(flat, 99), 0.0);
  EXPECT_DOUBLE_EQ(to_norm(bipolar_hz, 0), 0.5);  // min not above 0: linear
  for (double v : {1.0, 2.5, 4.0, 19.9}) EXPECT_NEAR(from_norm(ratio, to_norm(ratio, v)), v, 1e-9);

  const ParamSpec attack{"attack", "ms", "", 0, 1000, 10};
  const ParamSpec release{"release", "ms", "", 10, 1000, 100};
  const ParamSpec q{"q", "Q", "", 0.1, 10, 1};
  EXPECT_NEAR(to_norm_ms_curve(attack, 125), 0.5, 1e-12);  // cube root
  EXPECT_NEAR(from_norm_ms_curve(attack, 0.5), 125, 1e-9);
  EXPECT_NEAR(to_norm_ms_curve(freq, 632.4555320336759), 0.5, 1e-12);
  EXPECT_NEAR(to_norm_ms_curve(q, 5.05), 0.5, 1e-12);  // Q maps linearly here
  // The square-root curve: sqrt(250 / 1000) = 0.5.
  EXPECT_NEAR(to_norm_ms_sqrt(attack, 250), 0.5, 1e-12);
  EXPECT_NEAR(from_norm_ms_sqrt(attack, 0.5), 250, 1e-9);
  // log(100 / 10) / log(1000 / 10) = 1/2.
  EXPECT_NEAR(to_norm_ms_sqrt(release, 100), 0.5, 1e-12);  // min above 0: log
  EXPECT_NEAR(from_norm_ms_sqrt(release, 0.5), 100, 1e-9);
  EXPECT_DOUBLE_EQ(from_norm_ms_sqrt(release, 7), 1000);
  // A dB range stays linear here, 12 / 24; a square root would give about 0.71.
  EXPECT_DOUBLE_EQ(to_norm_ms_sqrt(depth, 12), 0.5);
}

}  // namespace
}  // namespace hm
