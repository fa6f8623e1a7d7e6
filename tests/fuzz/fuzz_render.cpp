#include <cstring>
#include <iterator>
#include <map>

#include "engine/assets/audio_file.h"
#include "fuzz_support.h"
#include "support/play_check.h"

namespace hm::fuzz {

void check_plays(std::string_view device_id, const ParamMap& params, std::optional<std::string_view> state,
                 std::string_view what) {
  // One prepared device per id for the whole run: building and preparing one (Orvo's wavetables,
  // Voltarn's cabinet) costs far more than reading a text, and every input loads its own state
  // and values and starts from a reset.
  static std::map<std::string, std::optional<testing::PlayedDevice>, std::less<>> devices;
  auto it = devices.find(device_id);
  if (it == devices.end()) it = devices.emplace(std::string(device_id), testing::build_played_device(device_id)).first;
  if (!it->second) return;
  const testing::PlayReport report = testing::play_and_check(*it->second, params, state);
  if (!report.sound()) fail(std::string(what) + ": " + report.text());
}

std::filesystem::path next_document_folder(std::string_view kind) {
  static std::map<std::string, bool, std::less<>> turns;
  bool& turn = turns[std::string(kind)];
  turn = !turn;
  const std::filesystem::path folder = scratch_dir() / "documents" / (std::string(kind) + (turn ? "-a" : "-b"));
  if (!std::filesystem::exists(folder / kToneFile)) {
    std::filesystem::create_directories(folder);
    std::vector<float> tone(2400);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.9f * std::sin(0.05f * static_cast<float>(i));
    check(!write_wav_file(folder / kToneFile, AudioChannels{tone, tone}, 48000.0, 16), "cannot write the tone");
  }
  return folder;
}

void write_fuzzed_sample(const std::filesystem::path& folder, std::string_view bytes) {
  // Rates the players convert from and to, the edges of the playable ones and one beyond them.
  constexpr double kRates[] = {48000.0, 44100.0, 96000.0, 8000.0, 768000.0, 1.0};
  const double rate = kRates[bytes.size() % std::size(kRates)];
  // The bytes as floats, repeated through the check's four blocks.
  std::vector<float> values((bytes.size() + 3) / 4);
  std::string padded(bytes);
  padded.resize(values.size() * 4, '\0');
  std::memcpy(values.data(), padded.data(), padded.size());
  if (values.empty()) values.push_back(0.0f);
  AudioChannels channels(1);
  for (std::size_t i = 0; i < 1024; ++i) channels[0].push_back(values[i % values.size()]);
  check(!write_wav_file(folder / kFuzzedFile, channels, rate, 32), "cannot write the fuzzed sample");
}

}  // namespace hm::fuzz
