// The SFZ import: licence detection, sample conversion and the import driver with its report, on
// libraries the tests write.
#include "engine/dsp/sampled/sfz/sfz_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>

#include "engine/assets/audio_file.h"
#include "engine/dsp/sampled/sfz/sfz_convert.h"
#include "engine/dsp/sampled/sfz/sfz_license.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"
#include "engine/dsp/sampled/sfz/sfz_test_folder.h"
#include "support/fifo_reader.h"
#include "support/long_flac.h"
#include "support/sfz_overlaps.h"
#include "support/stopped_job.h"

namespace hm::sfz {
namespace {

namespace fs = std::filesystem;
using test::SfzFolder;
using namespace std::string_literals;

// The same sine at 0.4 of full scale goes to each channel, written as 16-bit. write_wav_file gives
// back something false on success. A failed ASSERT returns from this helper alone, so the calling
// test is marked failed but runs on.
void wav(const fs::path& path, double rate, std::size_t frames, int channels = 1) {
  AudioChannels ch(static_cast<std::size_t>(channels), std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i)
    for (auto& c : ch) c[i] = 0.4f * static_cast<float>(std::sin(0.03 * static_cast<double>(i)));
  ASSERT_FALSE(write_wav_file(path, ch, rate, 16));
}

// Binary mode keeps the bytes as they are, so two reads can be compared exactly. A file that
// cannot be opened reads as an empty string. The extra parentheses keep the line from being parsed
// as a function declaration.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SfzLicense, FilesAndTheirLicences) {
  SfzFolder f;
  // Each case gets a folder of its own, so the files of one cannot decide the next. The search
  // also looks in the folders above, so no licence or readme may be put straight into the root
  // here.
  const auto licence = [&](const std::string& dir, std::vector<std::pair<std::string, std::string>> files) {
    for (const auto& [name, text] : files) f.write(dir + "/" + name, text);
    return detect_library_license(f.root() / dir);
  };
  // In these three cases the licence file decides and the readme loses, whichever of the two names
  // the freer or the newer licence.
  EXPECT_EQ(licence("a", {{"LICENSE.txt", "Creative Commons CC0 1.0 Universal"}, {"readme.md", "cc by 4.0"}}).license,
            "CC0-1.0");
  EXPECT_EQ(licence("b", {{"readme.md", "CC BY 4.0"}, {"licence", "Public Domain Dedication"}}).license, "CC0-1.0");
  EXPECT_EQ(licence("c", {{"readme", "CC-BY 3.0"}, {"license.txt", "Attribution 4.0 International"}}).license,
            "CC-BY-4.0");
  EXPECT_EQ(licence("d", {{"COPYING", "CC-BY-4.0"}}).license, std::nullopt);  // two hyphens: not a form
  // "read.me" is no candidate name: its CC0 is not seen and it is missing from the files found,
  // which hold readme.txt alone.
  const LicenseFinding only_readme = licence("e", {{"readme.txt", "nothing"}, {"read.me", "CC0"}});
  EXPECT_EQ(only_readme.license, std::nullopt);
  EXPECT_EQ(only_readme.files.size(), 1u);
  // UTF-16 text counts as empty.
  EXPECT_EQ(licence("g", {{"license", std::string("\xFF\xFE" "C\0C\0" "0\0", 8)}}).license, std::nullopt);
  // Two folders up is found, three is not; a stray readme below stops the search.
  f.write("lib/LICENSE", "CC0");
  fs::create_directories(f.root() / "lib/x/y/z");
  // From y the search passes x and reaches lib, two steps up. From z the same licence lies three
  // steps up and stays out of reach.
  EXPECT_EQ(detect_library_license(f.root() / "lib/x/y").license, "CC0-1.0");
  EXPECT_EQ(detect_library_license(f.root() / "lib/x/y/z").license, std::nullopt);
  fs::create_directories(f.root() / "lib/x/licenses");  // a folder: no candidate
  EXPECT_EQ(detect_library_license(f.root() / "lib/x").license, "CC0-1.0");
  f.write("lib/x/readme.txt", "about the samples");
  EXPECT_EQ(detect_library_license(f.root() / "lib/x").license, std::nullopt);
}

// A sample at a rate that cannot be played fails its job with the reason and writes nothing (at
// 1 Hz, 2,000 frames would have become 96 M frames of FLAC).
TEST(SfzConvert, SamplesAtRatesThatCannotBePlayedFailWithTheReason) {
  SfzFolder f;
  wav(f.root() / "src/t.wav", 1, 2000);
  // The folder has to exist beforehand: fs::is_empty below throws on a missing path, and an empty
  // folder shows that the failed job left nothing behind.
  fs::create_directories(f.root() / "into");
  const JobOutcome out = convert_sample_job(0, SampleJob{(f.root() / "src/t.wav").string(), {}, {}}, f.root() / "into");
  EXPECT_EQ(out.state, JobOutcome::State::Failed);
  EXPECT_EQ(out.error, "t.wav has a sample rate of 1 Hz; 8000 to 768000 Hz can be played");
  EXPECT_TRUE(fs::is_empty(f.root() / "into"));
}

// Five round robins go through one conversion, which rewrites the manifest it is given. Equal
// source and cut share a job, so the jobs are numbered 0, 0, 1, 2, 3 in order of first use, and
// the checks below follow those numbers.
TEST(SfzConvert, OneFilePerPieceLoopsScaledAndNames) {
  SfzFolder f;
  wav(f.root() / "src/Piano C4.wav", 44100, 100000);
  // The same file name in another folder: the job number in the converted name is what keeps the
  // two apart.
  wav(f.root() / "other/Piano C4.wav", 48000, 3000, 2);
  sampled::Manifest m;
  sampled::Articulation a;
  a.id = "s";
  a.kind = "sustain";
  sampled::Zone z;
  sampled::Layer l;
  const auto sample = [](const fs::path& file, std::optional<std::uint64_t> offset, std::optional<std::uint64_t> end,
                         std::optional<std::pair<std::uint64_t, std::uint64_t>> loop) {
    sampled::Sample s;
    s.files["main"] = file.string();
    s.offset = offset;
    s.end = end;
    s.loop_frames = loop;
    return s;
  };
  const fs::path piano = f.root() / "src/Piano C4.wav", other = f.root() / "other/Piano C4.wav";
  // Loop points are in source frames and are scaled by 48000/44100: 44100 becomes 48000 and 88200
  // becomes 96000.
  l.rr.push_back(sample(piano, {}, {}, std::pair<std::uint64_t, std::uint64_t>{44100, 88200}));
  l.rr.push_back(sample(piano, {}, {}, {}));                                                       // same job
  // The loop is moved to the start of the cut, then clamped and scaled: 500 lies before 1000 and
  // becomes 0, while 1300 - 1000 = 300 frames become 326.5, rounded to 327.
  l.rr.push_back(sample(piano, 1000, 1500, std::pair<std::uint64_t, std::uint64_t>{500, 1300}));  // clamped at the cut
  l.rr.push_back(sample(piano, 1000, 1001, std::pair<std::uint64_t, std::uint64_t>{1100, 1100}));  // loop gone
  // The cut starts at frame 5000 of a file with 3000 frames. It still counts as a job and gets a
  // file name rather than failing the conversion.
  l.rr.push_back(sample(other, 5000, {}, {}));                                                     // empty cut
  z.layers.push_back(l);
  a.zones.push_back(z);
  m.articulations.push_back(a);
  const fs::path into = f.root() / "inst/staging";
  auto r = convert_samples(m, into);
  // The text after << is evaluated only when the assertion fails. That matters because std::get
  // would throw on a variant holding the count.
  ASSERT_TRUE(std::holds_alternative<std::size_t>(r)) << std::get<std::string>(r);
  EXPECT_EQ(std::get<std::size_t>(r), 4u);
  const auto& rr = m.articulations[0].zones[0].layers[0].rr;
  // The manifest already names the final "samples/" folder although the files were written
  // straight into the staging folder, so whoever calls this has to move that folder to "samples"
  // for the paths to hold.
  EXPECT_EQ(rr[0].files.at("main"), "samples/0000-piano-c4.flac");
  EXPECT_EQ(rr[0].loop_frames, (std::pair<std::uint64_t, std::uint64_t>{48000, 96000}));
  EXPECT_EQ(rr[1].files.at("main"), "samples/0000-piano-c4.flac");
  EXPECT_EQ(rr[2].files.at("main"), "samples/0001-piano-c4.flac");
  EXPECT_EQ(rr[2].loop_frames, (std::pair<std::uint64_t, std::uint64_t>{0, 327}));
  // The written file holds just the cut, so offset and end must go; kept, they would cut the
  // converted file a second time.
  EXPECT_FALSE(rr[2].offset);
  EXPECT_FALSE(rr[2].end);
  EXPECT_FALSE(rr[3].loop_frames);
  EXPECT_EQ(rr[4].files.at("main"), "samples/0003-piano-c4.flac");
  auto whole = decode_audio_file(into / "0000-piano-c4.flac");
  ASSERT_TRUE(std::holds_alternative<DecodedAudio>(whole));
  EXPECT_EQ(std::get<DecodedAudio>(whole).sample_rate, 48000.0);
  // 100000 frames at 44.1 kHz come to about 108843.5 at 48 kHz; the tolerance of 2 leaves room for
  // how the resampler rounds its ends.
  EXPECT_NEAR(static_cast<double>(std::get<DecodedAudio>(whole).channels[0].size()), 100000 * 48000.0 / 44100, 2);

  // The number is padded to four digits and grows past them when needed. The stem is lower-cased
  // with spaces as hyphens; a stem with nothing usable leaves just the number, which still makes
  // the name unique.
  EXPECT_EQ(converted_file_name(12, "/x/Piano C4.wav"), "samples/0012-piano-c4.flac");
  EXPECT_EQ(converted_file_name(3, "/x/¿¿.wav"), "samples/0003-.flac");
  EXPECT_EQ(converted_file_name(12345, "a.wav"), "samples/12345-a.flac");

  // A missing source fails the conversion with its name.
  sampled::Manifest gone = m;
  // The first sample is good and the second is missing, so one bad source is enough to fail the
  // whole conversion.
  gone.articulations[0].zones[0].layers[0].rr = {sample(piano, {}, {}, {}), sample(f.root() / "gone.wav", {}, {}, {})};
  auto failed = convert_samples(gone, into);
  ASSERT_TRUE(std::holds_alternative<std::string>(failed));
  // rfind with position 0 tests for a prefix: the message must start with the path, while the
  // reason after it is left open.
  EXPECT_EQ(std::get<std::string>(failed).rfind((f.root() / "gone.wav").string() + ": ", 0), 0u)
      << std::get<std::string>(failed);

  // Inside a job told to stop (an import whose editor went) no sample is started.
  std::optional<std::variant<std::size_t, std::string>> stopped;
  // A fresh folder is needed, because the earlier conversions already left a 0000-piano-c4.flac in
  // the other one and the last check would find it.
  const fs::path elsewhere = f.root() / "inst/stopped";
  testing::run_in_stopped_job([&] { stopped = convert_samples(gone, elsewhere); });
  // The optional is filled by the lambda, so an empty one means that the lambda never ran to its
  // end.
  ASSERT_TRUE(stopped && std::holds_alternative<std::string>(*stopped));
  // The manifest still has a missing source, yet the stop is what gets reported: it is noticed
  // before the samples are tried.
  EXPECT_EQ(std::get<std::string>(*stopped), kImportStopped);
  EXPECT_FALSE(fs::exists(elsewhere / "0000-piano-c4.flac"));
}

// Each test gets a new fixture and so a new temporary folder. The library path is only named here,
// not created, which lets tests of refused imports check that it still does not exist.
class SfzImport : public ::testing::Test {
 protected:
  SfzFolder f_;
  fs::path library() const { return f_.root() / "library"; }
  // A piano of two velocity layers on two notes, 44.1 kHz samples.
  fs::path piano(const std::string& dir = "src", const std::string& file = "Piano.sfz") {
    wav(f_.root() / dir / "c4-soft.wav", 44100, 20000);
    wav(f_.root() / dir / "c4-hard.wav", 44100, 20000);
    wav(f_.root() / dir / "e4.wav", 48000, 20000, 2);
    // The loop on the soft sample is there for the rescaling checks of copy mode. "wobble" is an
    // opcode the import does not use, and it gives the report its one ignored entry.
    return f_.write(dir + "/" + file,
                    "<region> sample=c4-soft.wav key=60 lovel=1 hivel=64 loop_mode=loop_continuous loop_start=4410 loop_end=8820\n"
                    "<region> sample=c4-hard.wav key=60 lovel=65 hivel=127 wobble=3\n"
                    "<region> sample=e4.wav key=64\n");
  }
  // With default options the import is in place: the manifest points at the source files and
  // nothing is converted.
  std::variant<ImportResult, std::string> import(const fs::path& sfz, ImportOptions o = {}) {
    return import_sfz(sfz, library(), o);
  }
};

TEST_F(SfzImport, ErrorsAndTheNoPlayableReasons) {
  EXPECT_EQ(std::get<std::string>(import(f_.root() / "none.sfz")), (f_.root() / "none.sfz").string() + " is not an SFZ file");
  // A folder is refused with the same words as a missing file.
  EXPECT_EQ(std::get<std::string>(import(f_.root())), f_.root().string() + " is not an SFZ file");
  const fs::path fragment = f_.write("frag.sfz", "<group> volume=3\n");
  EXPECT_EQ(std::get<std::string>(import(fragment)),
            fragment.string() + " gave no playable instrument: it has no <region>s (an #include fragment?)");
  const fs::path skipped = f_.write("skip.sfz", "<region> sample=a.wav\n<region> sample=b.wav\n<region> sample=*sine\n"
                                                "<region> sample=c.wav\n<region>\n");
  // The reasons are listed in alphabetical order, not by count or first appearance. The three
  // missing files share one entry, and the counts 1 + 1 + 3 add up to the 5 regions.
  EXPECT_EQ(std::get<std::string>(import(skipped)),
            skipped.string() + " gave no playable instrument: none of its 5 regions could be used "
                               "({\"built-in generator sample (*sine, *noise ...)\": 1, \"no sample\": 1, "
                               "\"sample file not found\": 3})");
  // Greek letters leave nothing to build an id from. x.wav does not exist yet either, so the
  // missing id is reported ahead of the missing sample.
  const fs::path greek = f_.write("ΠΙΑΝΟ.sfz", "<region> sample=x.wav\n");
  EXPECT_EQ(std::get<std::string>(import(greek)), "give the instrument an id");
  EXPECT_FALSE(fs::exists(library()));  // nothing written
  // A library below a file: the folder cannot be made.
  wav(f_.root() / "x.wav", 48000, 4800);
  const fs::path ok = f_.write("Ok.sfz", "<region> sample=x.wav\n");
  f_.write("blocker", "a file");
  // "blocker" is a regular file, so no folder can be made below it. The id "ok" in the message
  // comes from the stem of Ok.sfz.
  const auto blocked = import_sfz(ok, f_.root() / "blocker" / "lib", {});
  ASSERT_TRUE(std::holds_alternative<std::string>(blocked));
  EXPECT_EQ(std::get<std::string>(blocked).rfind("cannot make " + (f_.root() / "blocker/lib/ok").string() + ": ", 0), 0u)
      << std::get<std::string>(blocked);
}

// Regions piled on random key and velocity ranges would be copied into almost every key and
// velocity cell: the import says so from the ranges alone, before any folder, sample or manifest.
TEST_F(SfzImport, RegionsOverlappingPastTheZoneTableAreRefusedBeforeAnythingIsWritten) {
  wav(f_.root() / "src/hit.wav", 48000, 4800);
  const fs::path dense = f_.write("src/Dense.sfz", testing::random_overlap_sfz(1000, 1000, "hit.wav"));
  // Copy mode is the case with the most to write, so the missing library folder afterwards shows
  // that the refusal came before any conversion.
  ImportOptions copy;
  copy.copy = true;
  // The exact count depends on the regions the generator produces as well as on how overlaps are
  // counted, so a change to either moves this number.
  EXPECT_EQ(std::get<std::string>(import(dense, copy)),
            echoed_text(dense.string()) + ": its regions overlap into 1825204 zone samples; at most 1000000 can be imported");
  EXPECT_FALSE(fs::exists(library()));
}

TEST_F(SfzImport, InPlaceNamesLicenceAboutAndReport) {
  const fs::path sfz = piano();
  // The licence sits one folder above the SFZ file, so finding it also relies on the upward
  // search.
  f_.write("LICENSE", "Attribution 4.0");
  ImportOptions o;
  // A name or id of nothing but white space counts as not given and falls back to the file's stem:
  // "Piano", and "piano" as the id.
  o.name = "   ";
  o.id = " \t";
  o.credit = "";
  auto r = import(sfz, o);
  ASSERT_TRUE(std::holds_alternative<ImportResult>(r)) << std::get<std::string>(r);
  const ImportResult& res = std::get<ImportResult>(r);
  EXPECT_EQ(res.manifest.name, "Piano");
  EXPECT_EQ(res.manifest.id, "piano");
  EXPECT_EQ(res.folder, library() / "piano");
  EXPECT_EQ(res.manifest.license, "CC-BY-4.0");
  EXPECT_EQ(res.manifest.credit, "");
  EXPECT_EQ(res.manifest.source, sfz.string());
  EXPECT_EQ(res.manifest.made.at("samples"), "in place");
  EXPECT_EQ(res.manifest.made.at("tool"), "sfz import");
  EXPECT_EQ(res.manifest.about,
            "Sampled piano: 2 velocity layers. Imported from Piano.sfz (3 regions; 1 SFZ opcodes not used, "
            "listed in sfz-import.json).");
  // In place, neither samples nor licence files are brought into the instrument's folder; copy
  // mode brings both.
  EXPECT_FALSE(fs::exists(res.folder / "samples"));
  EXPECT_FALSE(fs::exists(res.folder / "LICENSE"));
  const std::string report = read(res.folder / "sfz-import.json");
  // The file on disk must be exactly the text made from the returned report, with no line break
  // after the closing brace.
  EXPECT_EQ(report, write_import_report(res.report));
  EXPECT_EQ(report.back(), '}');
  const std::vector<std::string> keys = {"sfz", "regions", "imported_regions", "skipped", "profile", "family", "range",
                                         "articulations", "used", "ignored", "ignored_control", "skipped_headers",
                                         "notes", "missing_files", "files"};
  std::size_t at = 0;
  for (const std::string& k : keys) {
    // The line break and two spaces match keys at the top level alone, so a nested key of the same
    // name is not taken for it. The first key is found at index 1, after the brace, and so passes
    // the test against 0.
    const std::size_t found = report.find("\n  \"" + k + "\":");
    ASSERT_NE(found, std::string::npos) << k;
    EXPECT_GT(found, at) << k;
    at = found;
  }
  // The key is left out when the instrument has no keyswitch, rather than written as null.
  EXPECT_EQ(report.find("\"keyswitch\""), std::string::npos);

  // An explicit empty licence wins over the detected one; a manifest re-read matches.
  o.license = "";
  const auto again = std::get<ImportResult>(import(sfz, o));
  EXPECT_EQ(again.manifest.license, "");
  auto reread = sampled::read_manifest(again.folder);
  ASSERT_TRUE(std::holds_alternative<sampled::Manifest>(reread));
  EXPECT_EQ(std::get<sampled::Manifest>(reread).about, again.manifest.about);
}

TEST_F(SfzImport, OneLayerAndNoPlayableSummaries) {
  wav(f_.root() / "x.wav", 48000, 4800);
  const fs::path one = f_.write("One.sfz", "<region> sample=x.wav key=60\n");
  EXPECT_EQ(std::get<ImportResult>(import(one)).manifest.about,
            "Sampled instrument: 1 velocity layer. Imported from One.sfz (1 regions).");
  // Without playable articulations; round robins of 1 and a release's keyswitch are not counted.
  ImportReport report;
  report.imported_regions = 4;
  report.articulations.push_back({"rel", "Release", "release", 30, std::nullopt, 1, 3, 5});
  report.articulations.push_back({"leg", "Legato", "legato", std::nullopt, std::nullopt, 1, 2, 1});
  sampled::Manifest m;
  m.family = "guitar";
  // Neither articulation counts as playable, hence 0 layers, but the release one still adds
  // "release samples". Of the path just the file name is used.
  EXPECT_EQ(import_about_text(m, report, "/x/G.sfz"),
            "Sampled guitar: 0 velocity layers, release samples. Imported from G.sfz (4 regions).");
  // With two playable articulations the text takes the larger round robin count, 3 rather than 1,
  // and counts the keyswitches 24 and 25. The release's 5 round robins and its keyswitch 30 stay
  // out.
  report.articulations.push_back({"a", "A", "sustain", 24, std::nullopt, 1, 1, 1});
  report.articulations.push_back({"b", "B", "oneshot", 25, std::nullopt, 1, 1, 3});
  // The summary counts distinct opcodes, not their uses: "wobble" seen twice still gives 1.
  report.ignored["wobble"] = 2;
  EXPECT_EQ(import_about_text(m, report, "/x/G.sfz"),
            "Sampled guitar: 1 velocity layer, 3 round robins, release samples, 2 keyswitched articulations. "
            "Imported from G.sfz (4 regions; 1 SFZ opcodes not used, listed in sfz-import.json).");
}

TEST_F(SfzImport, CopyModeConvertsSwapsAndKeepsTheOldOnFailure) {
  const fs::path sfz = piano();
  f_.write("src/readme.txt", "CC0");
  ImportOptions o;
  o.copy = true;
  const ImportResult first = std::get<ImportResult>(import(sfz, o));
  EXPECT_EQ(first.manifest.made.at("samples"), "copied");
  EXPECT_EQ(first.manifest.license, "CC0-1.0");
  EXPECT_TRUE(fs::exists(first.folder / "readme.txt"));
  EXPECT_EQ(first.report.notes.back(), "copied 3 samples into the instrument folder as 48 kHz 24-bit FLAC");
  const auto& soft = first.manifest.articulations.at(0).zones.at(0).layers.at(0).rr.at(0);
  EXPECT_EQ(soft.files.at("main"), "samples/0000-c4-soft.flac");
  // 4410 × 48000/44100 is 4800. The inclusive end 8820 becomes the exclusive 8821 before scaling,
  // which gives 9601 instead of 9600.
  EXPECT_EQ(soft.loop_frames, (std::pair<std::uint64_t, std::uint64_t>{4800, 9601}));  // SFZ's end is inclusive
  EXPECT_TRUE(fs::exists(first.folder / "samples/0002-e4.flac"));
  EXPECT_TRUE(sampled::validate_manifest(first.manifest, first.folder).empty());

  // A stale file goes with the next copy import.
  f_.write("library/piano/samples/9999-stale.flac", "x");
  // The result is not used, but std::get throws if the import failed, so a failure here cannot go
  // unnoticed.
  std::get<ImportResult>(import(sfz, o));
  EXPECT_FALSE(fs::exists(first.folder / "samples/9999-stale.flac"));
  EXPECT_TRUE(fs::exists(first.folder / "samples/0000-c4-soft.flac"));

  // A re-import whose conversion fails leaves the old manifest and its samples in place.
  const std::string before = read(first.folder / "instrument.json");
  fs::remove(f_.root() / "src/e4.wav");
  // The file exists, so the region is not skipped as missing; the import gets as far as decoding
  // it and fails there, after staging may have begun.
  f_.write("src/e4.wav", "not audio");
  const auto failed = import(sfz, o);
  ASSERT_TRUE(std::holds_alternative<std::string>(failed));
  EXPECT_EQ(read(first.folder / "instrument.json"), before);
  EXPECT_TRUE(fs::exists(first.folder / "samples/0002-e4.flac"));
  // The staging folder carries ".samples-import" in its name and must be gone after a failure too.
  for (const auto& e : fs::directory_iterator(first.folder))
    EXPECT_EQ(e.path().filename().string().find(".samples-import"), std::string::npos);

  // In place afterwards keeps the copied samples folder.
  wav(f_.root() / "src/e4.wav", 48000, 20000, 2);
  const ImportResult in_place = std::get<ImportResult>(import(sfz));
  EXPECT_TRUE(fs::exists(in_place.folder / "samples/0000-c4-soft.flac"));
}

// A sample within the longest length at its own rate but past it once converted to 48 kHz (six
// hours at 8 kHz) fails the copy import with the reason rather than being copied in part, and the
// instrument is not written; so does one whose header states no length, refused by count. A
// region playing a part of it within the limit converts that part.
TEST_F(SfzImport, CopyModeRefusesASampleLongerThanTheLimitOnceConverted) {
  const fs::path six = f_.root() / "src/six.flac";
  fs::create_directories(six.parent_path());
  // Six hours at 8 kHz are 172,800,000 frames, exactly the limit; at 48 kHz they become six times
  // as many.
  ASSERT_TRUE(hm::testing::make_long_flac(six, 6 * 3600, 8000)) << "ffmpeg is needed (scripts/setup.sh installs it)";
  EXPECT_LT(fs::file_size(six), 100'000u);
  const std::string too_long = " is longer than 172800000 frames at 48000 Hz, the most that can be played";
  const fs::path sfz = f_.write("src/Long.sfz", "<region> sample=six.flac key=60\n");
  ImportOptions o;
  o.copy = true;
  const auto failed = import(sfz, o);
  ASSERT_TRUE(std::holds_alternative<std::string>(failed));
  // The import puts the full path in front of the job's own message, which starts with the bare
  // file name.
  EXPECT_EQ(std::get<std::string>(failed), six.string() + ": six.flac" + too_long);
  EXPECT_FALSE(fs::exists(library() / "long/instrument.json"));
  EXPECT_FALSE(fs::exists(library() / "long/samples"));

  const fs::path into = f_.root() / "into";
  fs::create_directories(into);
  const fs::path unstated = f_.root() / "src/unstated.flac";
  // A total of 0 in a FLAC header means that the length is unknown, so the limit can be noticed
  // only while the frames are being decoded.
  ASSERT_TRUE(hm::testing::copy_flac_stating(six, unstated, 0));
  const JobOutcome counted = convert_sample_job(0, SampleJob{unstated.string(), {}, {}}, into);
  EXPECT_EQ(counted.state, JobOutcome::State::Failed);
  EXPECT_EQ(counted.error, "unstated.flac" + too_long);
  EXPECT_TRUE(fs::is_empty(into));

  // A minute from two hours in: the frames before the part do not count.
  const std::uint64_t from = 2 * 3600 * 8000;
  // The part runs from source frame 57,600,000 to 58,080,000, both at 8 kHz. Job number 1 gives
  // the file name 0001-six.flac.
  const JobOutcome part = convert_sample_job(1, SampleJob{six.string(), from, from + 60 * 8000}, into);
  ASSERT_EQ(part.state, JobOutcome::State::Converted) << part.error;
  // The trim is given in frames of the source's own rate, not in converted ones.
  EXPECT_EQ(part.trim, from);
  auto minute = decode_audio_file(into / "0001-six.flac");
  ASSERT_TRUE(std::holds_alternative<DecodedAudio>(minute));
  EXPECT_EQ(std::get<DecodedAudio>(minute).channels.at(0).size(), 60u * 48000u);
}

TEST_F(SfzImport, TakenIdsAndForeignInstrumentsGetTheNextFreeId) {
  const fs::path sfz = piano();
  // A recorded instrument (not made by the import) owns the folder "piano".
  f_.write("library/piano/instrument.json", R"({"id": "piano", "name": "Recorded", "articulations": []})");
  const ImportResult first = std::get<ImportResult>(import(sfz));
  EXPECT_EQ(first.manifest.id, "piano-2");
  EXPECT_EQ(first.report.notes.back(), "the folder piano holds an instrument not made by the SFZ import: imported as piano-2");
  EXPECT_NE(read(library() / "piano/instrument.json").find("Recorded"), std::string::npos);
  // Its own earlier import is replaced in place.
  EXPECT_EQ(std::get<ImportResult>(import(sfz)).manifest.id, "piano-2");
  // Another file of the same command took "piano-2": the next one.
  ImportOptions o;
  o.id = "Piano 2";
  // The "piano-2" in the library came from this same file and could be replaced, but an id listed
  // as taken is passed over all the same. The suffix goes onto the whole id, so the result is
  // piano-2-2, not piano-3.
  o.taken_ids = {"piano-2"};
  const ImportResult second = std::get<ImportResult>(import(sfz, o));
  EXPECT_EQ(second.manifest.id, "piano-2-2");
  EXPECT_EQ(second.report.notes.back(), "another file of this import took the id piano-2: imported as piano-2-2");
}

// A NUL ends no name early: the text before it may name a file, the whole text names none.
TEST_F(SfzImport, ANulNamesNoFile) {
  const fs::path sfz = piano();
  // The s suffix makes a std::string that keeps the NUL and what follows; a plain literal would
  // end there and name the existing Piano.sfz.
  const fs::path nul_sfz(sfz.string() + "\0.txt"s);
  EXPECT_EQ(std::get<std::string>(import(nul_sfz)), nul_sfz.string() + " is not an SFZ file");

  wav(f_.root() / "src/e5.wav", 48000, 4800);
  // Both wrong readings would find a file: cut at the NUL the name is e4.wav, and with "/.."
  // folded away it is e5.wav. The include, cut short, would likewise pull in Piano.sfz.
  const fs::path names = f_.write("src/Names.sfz", "<region> sample=e4.wav\0/../e5.wav key=64\n"
                                                   "<region> sample=e5.wav key=76\n"
                                                   "#include \"Piano.sfz\0.sfz\"\n"s);
  const ImportResult r = std::get<ImportResult>(import(names));
  EXPECT_EQ(r.report.skipped, (SfzCounts{{"sample file not found", 1}}));
  EXPECT_EQ(r.report.missing_files, std::vector<std::string>{"e4.wav\0/../e5.wav"s});
  // An include that is not found leaves a note and the import goes on.
  EXPECT_EQ(r.report.notes.front(), "#include \"Piano.sfz\0.sfz\" not found"s);
  ASSERT_EQ(r.manifest.articulations.size(), 1u);
  for (const auto& zone : r.manifest.articulations[0].zones)
    for (const auto& layer : zone.layers)
      for (const auto& rr : layer.rr) EXPECT_FALSE(holds_nul(rr.files.at("main"))) << rr.files.at("main");
}

// A FIFO would block the import for ever, a device gives no file: both are missing samples
// with their reason, and an include of either cannot be read.
TEST_F(SfzImport, SamplesAndIncludesThatAreNoRegularFiles) {
  wav(f_.root() / "src/e4.wav", 48000, 4800);
  const fs::path fifo = f_.root() / "src/pipe.wav";
  ASSERT_TRUE(testing::make_fifo(fifo));
  const fs::path sfz = f_.write("src/Odd.sfz", "<region> sample=pipe.wav key=60\n<region> sample=/dev/null key=62\n"
                                               "<region> sample=e4.wav key=64\n");
  const auto imported = testing::read_beside_fifo(fifo, [&] { return import(sfz); });
  ASSERT_TRUE(std::holds_alternative<ImportResult>(imported)) << std::get<std::string>(imported);
  const ImportResult& r = std::get<ImportResult>(imported);
  EXPECT_EQ(r.report.skipped, (SfzCounts{{"sample is not a regular file", 2}}));
  // The missing files are listed in sorted order, not in that of the regions: pipe.wav comes first
  // in the SFZ file.
  EXPECT_EQ(r.report.missing_files, (std::vector<std::string>{"/dev/null", "pipe.wav"}));
  EXPECT_EQ(r.report.imported_regions, 1u);

  const fs::path pipe_sfz = f_.root() / "src/pipe.sfz";
  ASSERT_TRUE(testing::make_fifo(pipe_sfz));
  const fs::path includes = f_.write("src/Includes.sfz", "#include \"pipe.sfz\"\n<region> sample=e4.wav\n");
  const auto refused = testing::read_beside_fifo(pipe_sfz, [&] { return import(includes); });
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  // Unlike an include that is not found, one that exists but is no regular file fails the whole
  // import, even though the region after it is usable.
  EXPECT_EQ(std::get<std::string>(refused), "cannot read " + pipe_sfz.string() + ": not a regular file");
  EXPECT_EQ(std::get<std::string>(testing::read_beside_fifo(pipe_sfz, [&] { return import(pipe_sfz); })),
            pipe_sfz.string() + " is not an SFZ file");
}

}  // namespace
}  // namespace hm::sfz
