/*
 * Checks how the bytes of a NAM file become a Capture, or a message saying why they were refused.
 * read_nam_capture returns one or the other; import_error looks at the message and import_ok at
 * the capture. Most cases start from a small valid document and change one part, so a result can
 * be traced to that change. The last test builds captures directly and checks only their one-line
 * summaries.
 */
#include "engine/dsp/voltarn/nam/nam_file.h"

#include <gtest/gtest.h>

#include "tests/engine/dsp/voltarn/nam_fixtures.h"

namespace hm::voltarn {
namespace {

// A Linear capture of two taps, the smallest that builds.
Json linear_doc() { return test::nam_doc("Linear", Json{{"receptive_field", 2}}, {0.25, 0.75}); }

// An accepted file gives an empty string, so comparing with "" tests for success. The input is raw
// bytes because some cases are not valid JSON.
std::string import_error(const std::string& bytes, std::string_view path = "a.nam") {
  auto r = read_nam_capture(bytes, path);
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "";
}

Capture import_ok(const Json& doc, std::string_view path = "/music/caps/a.nam") {
  auto r = read_nam_capture(write_json(doc), path);
  // A refusal is recorded as a failure with its message, and the empty Capture returned lets the
  // rest of the test run on.
  if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
  return std::holds_alternative<Capture>(r) ? std::get<Capture>(r) : Capture{};
}

TEST(VoltarnNamFile, RefusalsInTheOrderOfTheirChecks) {
  EXPECT_TRUE(import_error("{\"architecture\": }").starts_with("not a NAM capture (the file is not valid JSON: "));
  EXPECT_EQ(import_error("[1, 2]"), "not a NAM capture: no \"architecture\"");
  Json d = linear_doc();
  d.erase("config");
  EXPECT_EQ(import_error(write_json(d)), "not a NAM capture: no \"config\"");
  d = linear_doc();
  d["config"] = nullptr;  // null passes the import checks; the model building decides
  EXPECT_EQ(import_error(write_json(d)),
            "this capture's layout is missing \"receptive_field\" (a newer or unknown NAM format)");
  d = linear_doc();
  d["weights"] = "0.25";
  EXPECT_EQ(import_error(write_json(d)), "not a NAM capture: no \"weights\"");
  d["weights"] = Json::array({0.25, "x"});
  EXPECT_EQ(import_error(write_json(d)), "not a NAM capture: weights are not numbers");
  // -1e39 is a valid double, but the largest float is about 3.4e38, so it could not be stored as a
  // finite weight.
  d["weights"] = Json::array({0.25, -1e39});
  EXPECT_EQ(import_error(write_json(d)), "not a NAM capture: a weight lies beyond the range of 32-bit floats");
  // An empty array passes the checks on type and range; it fails later, when the model finds no
  // weights for its two taps.
  d["weights"] = Json::array();
  EXPECT_EQ(import_error(write_json(d)), "this capture's Linear model does not match its weights");
  d = linear_doc();
  d["architecture"] = "ConvNet";
  EXPECT_TRUE(import_error(write_json(d)).starts_with("this is a NAM ConvNet capture"));
}

TEST(VoltarnNamFile, NestingPastTheRigsRoomIsNotValidJson) {
  auto nested = [](int levels) {  // the document's own object is the first level
    Json d = linear_doc();
    std::string text = write_json(d);
    // Dropping the closing brace makes room for one more member. For 127 levels the object counts
    // as one and the arrays add 126; levels must be at least 1, or the repeat count would wrap.
    text.pop_back();
    return text + ",\"extra\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_EQ(import_error(nested(127)), "");
  EXPECT_TRUE(import_error(nested(128)).starts_with("not a NAM capture (the file is not valid JSON: "));
}

TEST(VoltarnNamFile, RatesNamesAndGear) {
  // 8000 and 384000 are kept. Rates beyond them, such as 4000 and 500000, and a rate given as a
  // string fall back to 48000 without refusing the file.
  const std::pair<Json, double> rates[] = {{96000, 96000}, {4000, 48000}, {500000, 48000}, {"48000", 48000},
                                           {8000, 8000},   {384000, 384000}};
  for (const auto& [given, kept] : rates) {
    Json d = linear_doc();
    d["sample_rate"] = given;
    EXPECT_EQ(import_ok(d).sample_rate, kept) << given;
  }
  Json d = linear_doc();
  d.erase("sample_rate");
  EXPECT_EQ(import_ok(d).sample_rate, 48000);

  d = linear_doc();
  // Text is trimmed, an empty model leaves no trailing space after the make, and a field of the
  // wrong type, like modeled_by here, reads as empty.
  d["metadata"] = {{"name", "  Plexi Lead  "}, {"gear_make", "Marshall "}, {"gear_model", ""},
                   {"gear_type", " amp"}, {"loudness", -18.5}, {"modeled_by", 3}};
  Capture c = import_ok(d, "/x/Crunch 2.nam");
  EXPECT_EQ(c.name, "Plexi Lead");
  EXPECT_EQ(c.file, "Crunch 2.nam");
  EXPECT_EQ(c.gear, "Marshall");
  EXPECT_EQ(c.gear_type, "amp");
  EXPECT_EQ(c.modeled_by, "");
  EXPECT_EQ(c.loudness, -18.5);
  EXPECT_EQ(c.version, "0.5.4");
  EXPECT_EQ(c.architecture, "Linear");
  EXPECT_EQ(c.config, (Json{{"receptive_field", 2}}));
  // A name of blanks counts as missing, so the file name without its extension takes its place.
  d["metadata"] = {{"name", "   "}, {"gear_make", "A"}, {"gear_model", "B"}};
  c = import_ok(d, "/x/Crunch 2.nam");
  EXPECT_EQ(c.name, "Crunch 2");
  EXPECT_EQ(c.gear, "A B");
  EXPECT_FALSE(c.loudness.has_value());
  // Metadata that is not an object is ignored as a whole; the import still succeeds and names the
  // capture after its file.
  d["metadata"] = "not an object";
  d["version"] = 5;
  c = import_ok(d, "a.b.nam");
  EXPECT_EQ(c.name, "a.b");
  EXPECT_EQ(c.version, "");
  // Removing the extension here would leave nothing, so the whole file name is kept.
  EXPECT_EQ(import_ok(d, "/x/.nam").name, ".nam");
  EXPECT_EQ(import_ok(d, "").name, "NAM capture");
  EXPECT_EQ(import_ok(d, "").file, "");
  // The byte 0xff cannot occur in UTF-8, so this file name is not used and the general name stands
  // in.
  EXPECT_EQ(import_ok(d, "/x/\xff.nam").name, "NAM capture");
  // Weights travel packed; one float 1.0 is six characters.
  d = test::nam_doc("Linear", Json{{"receptive_field", 1}}, {1.0});
  // Four bytes are 32 bits, which at 6 bits a character need six characters when no padding is
  // added.
  EXPECT_EQ(import_ok(d).weights, "AACAPw");
}

TEST(VoltarnNamFile, ModelSummaries) {
  // The arguments a and b set how many dilations each of the two layer arrays has, which the
  // summary prints as layer counts. The channel count shown is the first array's; the second stays
  // at 8 throughout.
  auto wavenet = [](int channels, std::size_t a, std::size_t b) {
    Capture c;
    c.architecture = "WaveNet";
    c.config = {{"layers", {{{"channels", channels}, {"dilations", std::vector<int>(a, 1)}},
                            {{"channels", 8}, {"dilations", std::vector<int>(b, 1)}}}}};
    return nam_model_summary(c);
  };
  EXPECT_EQ(wavenet(16, 10, 10), "WaveNet (standard), 16 channels, 10 + 10 layers");
  EXPECT_EQ(wavenet(12, 10, 10), "WaveNet (lite), 12 channels, 10 + 10 layers");
  // A channel count without a known size name leaves out the brackets.
  EXPECT_EQ(wavenet(24, 10, 10), "WaveNet, 24 channels, 10 + 10 layers");
  EXPECT_EQ(wavenet(4, 3, 0), "WaveNet (nano), 4 channels, 3 + 0 layers");
  Capture c;
  c.architecture = "LSTM";
  c.config = {{"num_layers", 1}, {"hidden_size", 16}};
  EXPECT_EQ(nam_model_summary(c), "LSTM, 1 x 16 hidden");
  // A null config must not throw: numbers read as 0, and in the WaveNet case below the list of
  // layer counts is empty, which leaves two spaces in a row.
  c.config = nullptr;
  EXPECT_EQ(nam_model_summary(c), "LSTM, 0 x 0 hidden");
  c.architecture = "Linear";
  c.config = {{"receptive_field", 128}};
  EXPECT_EQ(nam_model_summary(c), "Linear, 128 taps");
  c.architecture = "ConvNet";
  EXPECT_EQ(nam_model_summary(c), "ConvNet");
  c.architecture = "WaveNet";
  c.config = nullptr;
  EXPECT_EQ(nam_model_summary(c), "WaveNet, 0 channels,  layers");
}

}  // namespace
}  // namespace hm::voltarn
