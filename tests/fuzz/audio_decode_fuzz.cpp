// The audio decoder every device that plays recorded sound uses (WAV, FLAC, MP3 and whatever
// FFmpeg reads), and the WAV loop-point reader of the SFZ import: any file decodes to one or two
// equal channels at a positive rate, or says why not, a part of it to the same frames, and the
// players' sample store reads finite values from whatever it decoded; decoded straight into that
// store (converted to 48 kHz on the way, within a load's budget) it is the same buffer to the bit,
// or refused with a text.
#include <algorithm>
#include <cmath>
#include <bit>
#include <variant>

#include "engine/assets/audio_file.h"
#include "engine/assets/load_budget.h"
#include "engine/assets/stored_sample.h"
#include "engine/assets/pcm_buffer.h"
#include "engine/dsp/sampled/sfz/sfz_regions.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  AudioChannels stereo{std::vector<float>(64), std::vector<float>(64)};
  for (std::size_t i = 0; i < 64; ++i) {
    stereo[0][i] = std::sin(0.3f * static_cast<float>(i));
    stereo[1][i] = 0.5f * std::cos(0.2f * static_cast<float>(i));
  }
  std::vector<std::string> seeds;
  auto keep = [&](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::filesystem::path dir = fuzz::scratch_dir() / "seeds";
  for (std::uint16_t bits : {8, 16, 24, 32}) {
    const auto path = dir / ("s" + std::to_string(bits) + ".wav");
    write_wav_file(path, bits == 8 ? AudioChannels{stereo[0]} : stereo, 44100.0, bits);
    keep(path);
  }
  write_flac(dir / "s.flac", stereo, 48000);
  keep(dir / "s.flac");
  // An MPEG-1 layer III frame header (128 kbit/s, 44.1 kHz) with silence after it.
  seeds.push_back(std::string("\xff\xfb\x90\x64", 4) + std::string(413, '\0'));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::filesystem::path file = fuzz::write_input_file("sound.wav", fuzz::as_text(data, size));
  sfz::read_wav_smpl(file);
  auto decoded = decode_audio_file(file);
  const DecodedAudio* audio = std::get_if<DecodedAudio>(&decoded);
  {
    LoadAccount account("the instrument's samples");
    StoreOptions store;
    store.decode.play_rate = 48000.0;
    store.stored_rate = [](double) { return 48000.0; };
    store.account = &account;
    auto stored = decode_stored_sample(file, store);
    if (auto* text = std::get_if<std::string>(&stored)) {
      fuzz::check(!text->empty(), "a stored load refused without a text");
    } else {
      fuzz::check(audio != nullptr, "stored a file the decoder refuses");
      const PcmBuffer& got = std::get<StoredSample>(stored).buffer;
      const PcmBuffer want = PcmBuffer::from_channels(resample_channels(audio->channels, audio->sample_rate, 48000.0), 48000.0f);
      fuzz::check(got.frames() == want.frames() && got.channels() == want.channels() && got.stereo() == want.stereo(),
                  "the stored buffer's shape is not the whole file's");
      for (std::size_t c = 0; c < 2; ++c) {
        fuzz::check(std::ranges::equal(got.samples(c), want.samples(c)), "the stored samples are not the whole file's");
        fuzz::check(std::ranges::equal(got.scales(c), want.scales(c),
                                       [](float x, float y) {
                                         return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
                                       }),
                    "the stored scales are not the whole file's");
      }
      fuzz::check(account.held() == got.bytes(), "the load holds another size than its buffer");
    }
  }
  fuzz::check(load_budget_in_use() == 0, "a load kept its budget");
  if (!audio) {
    fuzz::check(!std::get<std::string>(decoded).empty(), "a refusal without a text");
    return 0;
  }
  fuzz::check(audio->channels.size() == 1 || audio->channels.size() == 2, "not one or two channels");
  fuzz::check(!audio->channels[0].empty(), "no samples");
  fuzz::check(audio->channels.back().size() == audio->channels[0].size(), "channels of unequal length");
  fuzz::check(std::isfinite(audio->sample_rate) && audio->sample_rate > 0.0, "no usable rate");
  // A part of the file is the same frames as the whole decode holds there.
  const std::size_t whole = audio->channels[0].size();
  const FrameSpan span{whole / 3, whole / 3 + 100};
  auto part = decode_audio_part(file, [&](double) { return span; });
  const DecodedPart* got = std::get_if<DecodedPart>(&part);
  fuzz::check(got != nullptr, "a part of a file that decodes is refused");
  fuzz::check(got->channels.size() == audio->channels.size() && got->sample_rate == audio->sample_rate &&
                  got->from == span.first,
              "a part of other channels, rate or start");
  for (std::size_t c = 0; c < got->channels.size(); ++c)
    fuzz::check(std::equal(got->channels[c].begin(), got->channels[c].end(), audio->channels[c].begin() + span.first,
                           audio->channels[c].begin() + std::min<std::size_t>(*span.end, whole),
                           [](float a, float b) { return a == b || (a != a && b != b); }),
                "a part unlike the whole decode there");
  // As the players keep it: whatever the file held, every value read from the buffer is finite.
  const PcmBuffer buffer = PcmBuffer::from_channels(audio->channels, static_cast<float>(audio->sample_rate));
  const std::size_t frames = audio->channels[0].size();
  for (std::size_t i = 0; i < frames && i < 4096; ++i)
    fuzz::check(std::isfinite(buffer.read_cubic(i % 2, static_cast<double>(i) + 0.25)), "a stored sample reads non-finite");
  return 0;
}
