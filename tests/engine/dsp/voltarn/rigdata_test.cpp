/*
 * Checks how the rig, report, learned-amp and capture records are read from JSON and written back.
 * Tests build text from shared key fragments, feed it through small helpers that turn success or
 * refusal into a plain value, and compare the result with an expected record or error text. Two
 * kinds of refusal meet here: Report, Learned and Capture throw RecordReadError when read alone,
 * while Rig::from_json returns a variant holding either the rig or its error text, usually with a
 * line and column. The exact strings pin key order, defaults and wording, so a change to any of
 * these in the readers or writers shows up as a failed comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::voltarn {
namespace {

// The twelve keys a report cannot do without, with no braces and no trailing comma, so a test can
// wrap them as they are or append `,"key":value` before closing the object. Several tests cut
// exact substrings out of this text, so its spelling and number format matter.
const std::string kReportRequired =
    R"("score":71.5,"confidence":0.6,"env_err_db":1.5,"dyn_err_db":2.0,"density_err_db":0.5,)"
    R"("eq_only_loss":0.3,"loss":0.2,"isolation":"model","fitted_with":"di","used_seconds":12.0,)"
    R"("source":"Song A","fit_seconds":3.5)";

// Parses and then deserializes. A parse failure is recorded without stopping, since googletest's
// fatal assertions cannot be used in a function that returns a value; deserialize then still runs
// on whatever the parser left. A record that refuses its content throws RecordReadError to the
// caller.
template <class T>
T read(const std::string& text) {
  auto parsed = read_json_strict(text, 128);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return T::deserialize(parsed.value);
}

// Gives the refusal text, or an empty string when the record was accepted, so comparing with ""
// tests acceptance. Text that is not valid JSON also fails the test inside read, so use this for
// well-formed text with wrong content.
template <class T>
std::string read_error(const std::string& text) {
  try {
    (void)read<T>(text);
  } catch (const RecordReadError& e) {
    return e.what();
  }
  return "";
}

template <class T>
std::string written(const T& v) {
  JsonText o;
  v.serialize(o);
  return o.out();
}

std::string cab_text(float v) {
  std::string s = "[";
  for (int i = 0; i < 60; ++i) {
    if (i) s += ',';
    s += std::to_string(v);
  }
  return s + "]";
}

// The keys a rig needs, again without braces. `format` must stay first with the value 1, because a
// test overwrites the first ten characters, `"format":1`. `low_clean` and `target_rms` are left
// out on purpose so that their defaults can be checked.
std::string rig_required() {
  return R"("format":1,"name":"Crunch guitar","instrument":"guitar","voicing":"crunch","gain_db":30.0,)"
         R"("tight_hz":95.0,"push_db":5.0,"sag":0.3,"cab_db":)" +
         cab_text(-1.5f) + R"(,"level_db":-4.0)";
}

// For text expected to be accepted. On refusal it records the error as a failure and returns a
// default Rig, so the calling test carries on and its later comparisons may fail too.
Rig rig_of(const std::string& text) {
  auto r = Rig::from_json(text);
  if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
  return std::get_if<Rig>(&r) ? std::get<Rig>(r) : Rig{};
}

// The counterpart for text expected to be refused: returns the error, or an empty string if the
// rig was read.
std::string rig_error(const std::string& text) {
  auto r = Rig::from_json(text);
  return std::get_if<std::string>(&r) ? std::get<std::string>(r) : "";
}

// A gru with 2 inputs and width 16 takes 945 values, and 1024 cabinet taps follow from `cab_taps`,
// so 1969 floats are packed. A non-zero `extra_values` keeps the shape but makes the count wrong,
// which decoding must refuse.
Learned gru_record(std::size_t extra_values = 0) {
  Learned l;
  l.arch = {LearnedKind::gru, 2, 16, 0, {}};
  l.in_gain = {1.0f, 0.5f};
  l.cab_taps = 1024;
  l.weights = pack_weights(std::vector<float>(945 + 1024 + extra_values, 0.25f));
  return l;
}

TEST(VoltarnReport, RequiredKeysAloneReadWithDefaults) {
  const auto r = read<Report>("{" + kReportRequired + "}");
  EXPECT_EQ(r.score, 71.5);
  EXPECT_EQ(r.source, "Song A");
  EXPECT_TRUE(r.target_env.empty() && r.result_env.empty() && r.limits.empty());
  EXPECT_TRUE(r.engine.empty() && r.learn.empty() && r.closeness.empty() && r.learn_mode.empty());
  EXPECT_EQ(r.score_learned, 0.0);
  EXPECT_EQ(r.learn_steps, 0u);
  // Unlike the other defaults checked here, which are empty or zero, a missing `scored` means
  // true.
  EXPECT_TRUE(r.scored);
  EXPECT_FALSE(read<Report>("{" + kReportRequired + R"(,"scored":false})").scored);
  // Unknown keys are skipped whatever they hold.
  EXPECT_EQ(read<Report>("{" + kReportRequired + R"(,"extra":{"a":[1,{"b":null}]}})"), r);
}

TEST(VoltarnReport, WritesAllKeysInOrderAndReadsBackEqual) {
  auto r = read<Report>("{" + kReportRequired + R"(,"limits":["too short"],"target_env":[1.5,-2.25],"learn_steps":400})");
  const std::string text = written(r);
  EXPECT_TRUE(text.starts_with(R"({"score":71.5,"confidence":0.6,"target_env":[1.5,-2.25],"result_env":[],)")) << text;
  EXPECT_NE(text.find(R"("fit_seconds":3.5,"engine":"","learn":"","score_parametric":0.0,"scored":true,)"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("learn_steps":400,"learn_seconds":0.0,"learn_mode":"","heldout_parametric":0.0,)"
                             R"("heldout_learned":0.0,"squash_db":0.0})"))
      << text;
  EXPECT_EQ(read<Report>(text), r);
  // The array form in field order reads the same report.
  const Json obj = read_json_strict(text).value;
  Json arr = Json::array();
  // These are 22 of the 27 fields, ending at `learn_steps`. The five after it may be left off the
  // array, and the result still equals r because r holds their defaults.
  for (const char* k : {"score", "confidence", "target_env", "result_env", "env_err_db", "dyn_err_db",
                        "density_err_db", "eq_only_loss", "loss", "isolation", "fitted_with", "limits",
                        "used_seconds", "source", "fit_seconds", "engine", "learn", "score_parametric",
                        "scored", "closeness", "score_learned", "learn_steps"})
    arr.push_back(obj.at(k));
  EXPECT_EQ(Report::deserialize(arr), r);
  // Three elements end before required fields such as `env_err_db`, so the defaults cannot fill
  // the gap and the length itself is reported.
  arr.erase(arr.begin() + 3, arr.end());
  EXPECT_EQ(read_error<Report>(arr.dump()), "invalid length 3, expected struct Report with 27 elements");
}

// The trip is lossy: infinity is also written as null and comes back as NaN. Since NaN never
// compares equal to itself, the fields are tested one by one instead of comparing the whole
// report.
TEST(VoltarnReport, NonFiniteFiguresWrittenAsNullReadBack) {
  auto r = read<Report>("{" + kReportRequired + "}");
  r.score = std::nan("");
  r.loss = INFINITY;
  r.target_env = {1.0f, NAN};
  const std::string text = written(r);
  EXPECT_TRUE(text.starts_with(R"({"score":null,"confidence":0.6,"target_env":[1.0,null])")) << text;
  const auto back = read<Report>(text);
  EXPECT_TRUE(std::isnan(back.score) && std::isnan(back.loss) && std::isnan(back.target_env[1]));
}

TEST(VoltarnReport, RefusalsNameTheFieldAtFault) {
  // Two required fields are removed, and the message names `score`, the earlier in field order.
  // The leading quote in the search for `"loss"` keeps it from matching inside `"eq_only_loss"`.
  std::string without = "{" + kReportRequired + "}";
  without.replace(without.find(R"("score":71.5,)"), 13, "");
  without.replace(without.find(R"("loss":0.2,)"), 11, "");
  EXPECT_EQ(read_error<Report>(without), "missing field `score`");
  EXPECT_NE(read_error<Report>("{" + kReportRequired + R"(,"learn_steps":1.5})"), "");
  EXPECT_EQ(read_error<Report>("{" + kReportRequired + R"(,"learn_steps":-1})"),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(read_error<Report>("7"), "invalid type: integer `7`, expected struct Report");
  std::string bad = "{" + kReportRequired + "}";
  bad.replace(bad.find(R"("model")"), 7, "3");
  EXPECT_EQ(read_error<Report>(bad),
            "invalid type: integer `3`, expected a string");
}

TEST(VoltarnLearned, DecodesTheSizesItsShapeNeeds) {
  Learned gru = gru_record();
  EXPECT_EQ(learned_value_count(gru.arch), 945u);
  const auto d = decode_learned(gru);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->weights.size(), 945u + 1024u);
  EXPECT_EQ(unpack_weights(gru.weights)->size() * 4, 7876u);
  EXPECT_EQ(d->cab_taps, 1024u);
  Arch tcn{LearnedKind::tcn, 2, 8, 3, {1, 2, 4, 8}};
  EXPECT_EQ(learned_value_count(tcn), 857u);
  // Trailing padding is taken; one value more is not.
  Learned padded = gru;
  // 1969 floats are 7876 bytes, or 2625 groups of three plus one byte. That last byte takes two
  // characters, so `==` is exactly the padding that completes the final group of four.
  padded.weights += "==";
  EXPECT_EQ(decode_learned(padded)->weights, d->weights);
  EXPECT_FALSE(decode_learned(gru_record(1)).has_value());
  // A gru needs no kernel; a tcn of the same shape does.
  Learned as_tcn = gru;
  as_tcn.arch.kind = LearnedKind::tcn;
  EXPECT_FALSE(decode_learned(as_tcn).has_value());
}

TEST(VoltarnLearned, EveryCheckRefuses) {
  Learned tcn;
  tcn.arch = {LearnedKind::tcn, 2, 8, 3, {1, 2, 4, 8}};
  tcn.in_gain = {1.0f, 1.0f};
  tcn.cab_taps = 16;
  tcn.weights = pack_weights(std::vector<float>(857 + 16, 0.1f));
  // This baseline has to decode, otherwise the refusals below would prove nothing about the value
  // each one changes.
  ASSERT_TRUE(decode_learned(tcn).has_value());
  // Applies a change to a fresh copy of the accepted record, so changes never add up from one
  // check to the next.
  auto with = [&](auto change) {
    Learned l = tcn;
    change(l);
    return decode_learned(l).has_value();
  };
  EXPECT_FALSE(with([](Learned& l) { l.arch.width = 65; }));
  EXPECT_FALSE(with([](Learned& l) { l.arch.width = 0; }));
  EXPECT_FALSE(with([](Learned& l) { l.arch.inputs = 9; }));
  EXPECT_FALSE(with([](Learned& l) { l.arch.kernel = 9; }));
  EXPECT_FALSE(with([](Learned& l) { l.arch.dilations.assign(17, 1); }));
  EXPECT_FALSE(with([](Learned& l) { l.arch.dilations.clear(); }));
  EXPECT_FALSE(with([](Learned& l) { l.arch.dilations[0] = 4097; }));
  EXPECT_FALSE(with([](Learned& l) { l.in_gain.push_back(1.0f); }));
  // The weights still hold 857 + 16 = 873 values while the shape now asks for 872, so a surplus of
  // one is refused here as well.
  EXPECT_FALSE(with([](Learned& l) { l.cab_taps = 15; }));
  EXPECT_FALSE(with([](Learned& l) { l.cab_taps = 8193; }));
  // 873 floats are 3492 bytes, which fill whole groups of three, so the packed text has no partial
  // group and the added character stands alone.
  EXPECT_FALSE(with([](Learned& l) { l.weights += "A"; }));      // a lone character holds no byte
  EXPECT_FALSE(with([](Learned& l) { l.weights[0] = '-'; }));    // outside the alphabet
  // The count stays at 873, so the NaN is the one thing that differs from the accepted record.
  EXPECT_FALSE(with([](Learned& l) {
    std::vector<float> w(857 + 16, 0.1f);
    w[100] = NAN;
    l.weights = pack_weights(w);
  }));
}

TEST(VoltarnLearned, ReadsBothFormsAndWritesSoloOnlyWhenSet) {
  const std::string text = written(gru_record());
  EXPECT_TRUE(text.starts_with(R"({"arch":{"kind":"gru","inputs":2,"width":16,"kernel":0,"dilations":[]},)"
                               R"("in_gain":[1.0,0.5],"cab_taps":1024,"weights":")"))
      << text.substr(0, 120);
  EXPECT_EQ(text.find("solo"), std::string::npos);
  EXPECT_EQ(read<Learned>(text), gru_record());
  // The nested arch may be an array too, and it can stop after the width, leaving out kernel and
  // dilations. `solo` is the fifth element of the outer array.
  const auto arr = read<Learned>(R"([["gru",2,16],[1.0,0.5],1024,")" + gru_record().weights + R"(",true])");
  EXPECT_TRUE(arr.solo);
  EXPECT_TRUE(written(arr).ends_with(R"(","solo":true})"));
  EXPECT_EQ(read_error<Learned>(R"({"arch":{"kind":"gru","inputs":2,"width":16},"in_gain":[],"cab_taps":16})"),
            "missing field `weights`");
  // The record also lacks `in_gain`, `cab_taps` and `weights`, yet the unknown kind is what gets
  // reported: a bad value is refused when it is met, before missing fields are looked for.
  EXPECT_EQ(read_error<Learned>(R"({"arch":{"kind":"lstm","inputs":2,"width":16}})"),
            "unknown variant `lstm`, expected `tcn` or `gru`");
  EXPECT_EQ(read_error<Learned>(R"({"arch":"gru"})"), R"(invalid type: string "gru", expected struct Arch)");
}

TEST(VoltarnCapture, OneWeightPacksAsSixCharacters) {
  // The float's four bytes go in little-endian order without padding: three bytes give four
  // characters and the last byte gives two.
  EXPECT_EQ(pack_weights({1.0f}), "AACAPw");
  EXPECT_EQ(unpack_weights("AACAPw=="), std::vector<float>{1.0f});
}

TEST(VoltarnCapture, WritesOnlyWhatItHoldsAndReadsBackEqual) {
  const auto c = read<Capture>(
      R"({"name":"Plexi","architecture":"Linear","config":{"receptive_field":2,"bias":false},)"
      R"("weights":"AACAPw","sample_rate":48000,"version":"","loudness":null,"zzz":[1]})");
  EXPECT_EQ(c.sample_rate, 48000.0);
  EXPECT_FALSE(c.loudness.has_value());
  const std::string text = written(c);
  // `file` is written even when empty, while an empty `version`, a null `loudness` and the unknown
  // key disappear. The integer sample rate comes out as a float, and the config's keys come out
  // sorted, `bias` before `receptive_field`.
  EXPECT_EQ(text, R"({"name":"Plexi","file":"","architecture":"Linear","config":{"bias":false,"receptive_field":2},)"
                  R"("weights":"AACAPw","sample_rate":48000.0})");
  EXPECT_EQ(read<Capture>(text), c);
  Capture full = c;
  full.gear = "Amp X";
  full.loudness = -12.5;
  EXPECT_EQ(read<Capture>(written(full)), full);
  // Six of the twelve elements are enough, because `sample_rate` in sixth place is the last
  // required one; with five the length is refused.
  EXPECT_EQ(read<Capture>(R"(["Plexi","a.nam","Linear",{},"AACAPw",44100.0])").file, "a.nam");
  EXPECT_EQ(read_error<Capture>(R"(["Plexi","a.nam","Linear",{},"AACAPw"])"),
            "invalid length 5, expected struct Capture with 12 elements");
  EXPECT_EQ(read_error<Capture>(R"({"name":"P","architecture":"Linear","config":{},"weights":""})"),
            "missing field `sample_rate`");
}

TEST(VoltarnRig, RequiredKeysAloneReadAndWriteBackInFieldOrder) {
  const Rig r = rig_of("{" + rig_required() + "}");
  EXPECT_EQ(r.name, "Crunch guitar");
  EXPECT_EQ(r.cab_db.size(), 60u);
  EXPECT_EQ(r.low_clean, 0.0);
  EXPECT_EQ(r.target_rms, 0.0);
  EXPECT_FALSE(r.report || r.target || r.learned || r.nam);
  const std::string text = r.to_json();
  // `low_clean` was not in the input but is written in its place between `sag` and `cab_db`, and
  // `target_rms` likewise at the end. The absent optional records leave no key behind.
  EXPECT_TRUE(text.starts_with(R"({"format":1,"name":"Crunch guitar","instrument":"guitar","voicing":"crunch",)"
                               R"("gain_db":30.0,"tight_hz":95.0,"push_db":5.0,"sag":0.3,"low_clean":0.0,)"
                               R"("cab_db":[-1.5,-1.5,)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"(-1.5],"level_db":-4.0,"target_rms":0.0})")) << text;
  EXPECT_EQ(rig_of(text), r);
}

TEST(VoltarnRig, OtherFormsAndUnknownKeys) {
  const Rig plain = rig_of("{" + rig_required() + "}");
  EXPECT_EQ(rig_of(R"(  {"x":{"deep":[1,2]},)" + rig_required() + R"(,"learned":null,"report":null,"y":[]} )"), plain);
  // The array form goes by position, so `low_clean` has to be given as 0.0 to reach `cab_db`,
  // although the object form may omit it. Elements after `level_db` may be left off.
  EXPECT_EQ(rig_of(R"([1,"Crunch guitar","guitar","crunch",30.0,95.0,5.0,0.3,0.0,)" + cab_text(-1.5f) + ",-4.0]"),
            plain);
  std::string seven = rig_required();
  // The number is kept and written back as read, so a format other than 1 is neither refused nor
  // reset.
  seven.replace(0, 10, R"("format":7)");
  const Rig r7 = rig_of("{" + seven + "}");
  EXPECT_EQ(r7.format, 7u);
  EXPECT_TRUE(r7.to_json().starts_with(R"({"format":7,)"));
}

TEST(VoltarnRig, RefusalsAsTheReaderWordsThem) {
  std::string base = rig_required();
  // Cuts one key and its value out of the required text. The value is taken to end at the next
  // `,"`, which the commas inside `cab_db` never match as numbers follow them. Removing the last
  // key leaves a dangling comma, so that is dropped before the braces go on.
  auto without = [&](const std::string& key) {
    std::string t = base;
    const auto at = t.find("\"" + key + "\":");
    const auto end = t.find(",\"", at + 1);
    t.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (t.back() == ',') t.pop_back();
    return "{" + t + "}";
  };
  // Each message carries where reading stopped: the end of the value at fault.
  auto at_end = [](const std::string& text) { return " at line 1 column " + std::to_string(text.size()); };
  EXPECT_EQ(rig_error(without("name")), "missing field `name`" + at_end(without("name")));
  EXPECT_EQ(rig_error(without("level_db")), "missing field `level_db`" + at_end(without("level_db")));
  std::string caps = base;
  // The search finds the instrument and not the name, because in "Crunch guitar" no quote stands
  // directly before `guitar`. Variant names are case-sensitive.
  caps.replace(caps.find("\"guitar\""), 8, "\"Guitar\"");
  EXPECT_EQ(rig_error("{" + caps + "}"),
            "unknown variant `Guitar`, expected `guitar` or `bass`" + at_end(R"({"format":1,"name":"Crunch guitar","instrument":"Guitar")"));
  // A repeated field is reported at the closing brace of its object, not at the second key, hence
  // the position at the end of the whole text.
  const std::string twice = "{" + base + R"(,"name":"again"})";
  EXPECT_EQ(rig_error(twice), "duplicate field `name`" + at_end(twice));
  EXPECT_TRUE(rig_error("{" + base + "} x").starts_with("trailing characters")) << rig_error("{" + base + "} x");
  EXPECT_EQ(rig_error("[true]"), "invalid type: boolean `true`, expected u32 at line 1 column 5");
  EXPECT_EQ(rig_error("\"rig\""), R"(invalid type: string "rig", expected struct Rig at line 1 column 5)");
  std::string big = without("format");
  // One past the largest u32, 4294967295. substr(1) drops the opening brace so the new key can be
  // put in front.
  big = R"({"format":4294967296,)" + big.substr(1);
  // A number ends where the reader met the character after it.
  EXPECT_EQ(rig_error(big), "invalid value: integer `4294967296`, expected u32" + at_end(R"({"format":4294967296,)"));
  // Values the writer could not write back are refused rather than turned into null.
  std::string huge = without("gain_db");
  // 1e400 is too large even for a double, and this message carries no position. The 1e39 below
  // fits a double but not the float a cabinet point is held in, and that refusal does give line
  // and column.
  huge = R"({"gain_db":1e400,)" + huge.substr(1);
  EXPECT_EQ(rig_error(huge), "number out of range");
  std::string wide = base;
  wide.replace(wide.find("-1.500000"), 9, "1e39");
  EXPECT_TRUE(rig_error("{" + wide + "}").starts_with("number out of range at line 1 column "));
}

TEST(VoltarnRig, MalformedTextIsWordedAsTheRecordReadersWordIt) {
  EXPECT_EQ(rig_error(R"({"format":1,"name":"a")"), "EOF while parsing an object at line 1 column 22");
  EXPECT_EQ(rig_error(R"({"format":1,})"), "trailing comma at line 1 column 13");
  EXPECT_EQ(rig_error("{\n} \"x\""), "trailing characters at line 2 column 3");
  // Columns count bytes from 1 and include the byte order mark: three bytes for the mark, then the
  // `1` is the eleventh byte of the rest, giving column 14.
  EXPECT_EQ(rig_error("\xEF\xBB\xBF{\"format\" 1}"), "expected `:` at line 1 column 14");
}

TEST(VoltarnRig, NestingStopsPast128Levels) {
  // The object counts as one level and levels - 1 arrays sit inside it, so nested(128) holds 127
  // arrays. The depth counts even though `deep` is an unknown key whose value is skipped.
  auto nested = [&](int levels) {  // the rig's own object is the first level
    return "{" + rig_required() + R"(,"deep":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_EQ(rig_error(nested(128)), "");
  EXPECT_EQ(rig_error(nested(129)), "recursion limit exceeded");
}

TEST(VoltarnRig, FullRigWritesAndReadsBackEqual) {
  Rig r = rig_of("{" + rig_required() + "}");
  r.format = 7;
  r.instrument = RigInstrument::bass;
  r.report = read<Report>("{" + kReportRequired + R"(,"limits":["a \"quoted\" limit"]})");
  r.target = "section-3";
  r.target_rms = 0.125;
  r.learned = gru_record();
  r.nam = read<Capture>(R"({"name":"Plexi","architecture":"Linear","config":{"receptive_field":2},)"
                        R"("weights":"AACAPw","sample_rate":48000.0,"modeled_by":"me"})");
  r.cab_levels = CabLevels{-2.5, 3.25};
  const std::string text = r.to_json();
  EXPECT_NE(text.find(R"("level_db":-4.0,"report":{"score":71.5)"), std::string::npos);
  EXPECT_NE(text.find(R"("target":"section-3","target_rms":0.125,"learned":{"arch")"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("modeled_by":"me"},"cab_levels":{"with_cab_db":-2.5,"without_cab_db":3.25}})"))
      << text;
  // The capture has no version, so the word must not appear anywhere in the text.
  EXPECT_EQ(text.find("version"), std::string::npos);
  EXPECT_EQ(rig_of(text), r);
}

TEST(VoltarnRig, CabinetLevelsReadAsTheOtherRecords) {
  const Rig plain = rig_of("{" + rig_required() + "}");
  // An explicit null equals leaving the key out. Once an object is given, both levels are
  // required, and a number in quotes is not converted.
  EXPECT_EQ(rig_of("{" + rig_required() + R"(,"cab_levels":null})"), plain);
  EXPECT_EQ(rig_of("{" + rig_required() + R"(,"cab_levels":[1.5,-2.0]})").cab_levels, (CabLevels{1.5, -2.0}));
  const std::string half = "{" + rig_required() + R"(,"cab_levels":{"with_cab_db":1.5}})";
  EXPECT_TRUE(rig_error(half).starts_with("missing field `without_cab_db` at line 1 column ")) << rig_error(half);
  EXPECT_TRUE(rig_error("{" + rig_required() + R"(,"cab_levels":{"with_cab_db":"1","without_cab_db":1}})")
                  .starts_with("invalid type: string \"1\", expected f64"))
      << rig_error("{" + rig_required() + R"(,"cab_levels":{"with_cab_db":"1","without_cab_db":1}})");
}

// A key the record does not know may repeat (it is skipped); a field of the record may not, at
// any level of the rig.
TEST(VoltarnRig, RepeatedUnknownKeysSkippedRepeatedFieldsRefusedAtEveryLevel) {
  // Fills in all the optional records, so that the opening text of each case below occurs in the
  // written rig.
  Rig r = rig_of("{" + rig_required() + "}");
  r.report = read<Report>("{" + kReportRequired + "}");
  r.learned = gru_record();
  r.nam = read<Capture>(R"({"name":"Plexi","architecture":"Linear","config":{},"weights":"AACAPw","sample_rate":48000.0})");
  r.cab_levels = CabLevels{1.0, 2.0};
  const std::string text = r.to_json();
  // `field_again` is a complete `"key":value,` with its trailing comma, because it is inserted
  // before the record's first key. Its value has the right type, so the repetition is what gets
  // refused.
  struct Case {
    const char* record;
    std::string opening;  // where the record's object starts
    const char* field_again;
    const char* field;
  };
  const Case cases[] = {
      {"Rig", "{", R"("sag":0.5,)", "sag"},
      {"Report", R"("report":{)", R"("loss":1.0,)", "loss"},
      {"Learned", R"("learned":{)", R"("weights":"",)", "weights"},
      {"Arch", R"("arch":{)", R"("width":4,)", "width"},
      {"Capture", R"("nam":{)", R"("file":"x.nam",)", "file"},
      {"CabLevels", R"("cab_levels":{)", R"("without_cab_db":0.0,)", "without_cab_db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const auto at = text.find(c.opening);
    // Stops here if the opening is absent, because adding its length to npos would wrap round to a
    // wrong insertion point.
    ASSERT_NE(at, std::string::npos);
    auto with = [&](const std::string& inserted) {
      return std::string(text).insert(at + c.opening.size(), inserted);
    };
    EXPECT_EQ(rig_of(with(R"("zz":1,"zz":{"a":[2]},)")), r);
    const std::string refusal = rig_error(with(c.field_again));
    EXPECT_TRUE(refusal.starts_with("duplicate field `" + std::string(c.field) + "` at line 1 column ")) << refusal;
  }
}

}  // namespace
}  // namespace hm::voltarn
