// SFZ files as the sampled player's library imports them (preprocessor, tokenizer, regions,
// mapping, naming, licence, optional sample conversion): any file imports or says why not, an
// imported instrument's manifest reads back from its folder as written, and the player plays it
// with finite output at a sane level.
#include <variant>

#include "engine/assets/audio_file.h"
#include "engine/catalog/catalog.h"
#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_import.h"
#include "engine/dsp/sampled/sfz/sfz_preprocess.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"
#include "fuzz_support.h"

namespace {

// Every input sits beside the same two short samples it may name.
std::filesystem::path sample_folder() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d = hm::fuzz::scratch_dir() / "input";
    hm::AudioChannels tone{std::vector<float>(480, 0.25f)};
    hm::write_wav_file(d / "c4.wav", tone, 48000.0, 16);
    hm::write_wav_file(d / "samples" / "g4 soft.wav", {tone[0], tone[0]}, 44100.0, 24);
    return d;
  }();
  return dir;
}

}  // namespace

std::vector<std::string> fuzz_seeds() {
  return {
      "// a tiny piano\n<control> default_path=samples/ note_offset=0\n#define $VEL 64\n"
      "<global> ampeg_release=0.4 volume=-3\n<group> lovel=1 hivel=$VEL trigger=attack\n"
      "<region> sample=../c4.wav pitch_keycenter=60 lokey=c3 hikey=f#4 loop_mode=loop_continuous loop_start=10 loop_end=400\n"
      "<region> sample=g4 soft.wav key=67 seq_length=2 seq_position=1\n"
      "<group> lovel=65 hivel=127 <region> sample=../c4.wav pitch_keycenter=c4 sw_last=24 sw_lokey=24 sw_hikey=26\n",
      "<region> sample=c4.wav trigger=release rt_decay=3 amp_veltrack=50 tune=-12 transpose=1\n"
      "<region> sample=c4.wav lorand=0 hirand=0.5\n<region> sample=missing.wav\n",
      "/* block */ #include \"other.sfz\"\n<master> pan=10 <curve> v000=0 v127=1 <effect> type=reverb\n<region>sample=c4.wav\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::string_view text = fuzz::as_text(data, size);
  sfz::group_sfz_tokens(sfz::cut_sfz_tokens(text));
  sfz::expand_defines(text, {{"VEL", "64"}, {"V", "$VEL"}, {"", "x"}});

  const std::filesystem::path folder = sample_folder();
  const std::filesystem::path file = fuzz::write_input_file("piano.sfz", text);
  // Two libraries in turn, so that the player takes each import as a new instrument.
  static bool turn = false;
  turn = !turn;
  const std::filesystem::path library = fuzz::scratch_dir() / (turn ? "library-a" : "library-b");
  sfz::ImportOptions options;
  options.copy = size % 3 == 0;
  auto imported = sfz::import_sfz(file, library, options);
  if (auto* result = std::get_if<sfz::ImportResult>(&imported)) {
    auto reread = sampled::read_manifest(result->folder);
    fuzz::check(std::holds_alternative<sampled::Manifest>(reread), "an imported instrument does not read back");
    fuzz::check(sampled::write_manifest(std::get<sampled::Manifest>(reread)) == sampled::write_manifest(result->manifest),
                "an imported instrument reads back different");
    fuzz::check(result->folder.parent_path() == library, "an instrument imported outside the library");
    sampled::PellumState state;
    state.instrument = result->folder.string();
    fuzz::check_plays("sampled", default_param_map(device_info("sampled")->params), *state.to_json(),
                      "the imported instrument played a non-finite or absurd sample");
  }
  std::error_code ec;
  std::filesystem::remove_all(library, ec);
  (void)folder;
  return 0;
}
