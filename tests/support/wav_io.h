#pragma once
// Stereo 32-bit float WAV files for tests that drive the tools through files.
#include <sndfile.h>

#include <string>
#include <vector>

namespace hm::testing {

struct Wav {
  int rate = 0;
  std::vector<float> left, right;
};

// False when the file cannot be written.
inline bool write_wav(const std::string& path, const Wav& w) {
  SF_INFO info{};
  info.samplerate = w.rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> inter;
  for (std::size_t i = 0; i < w.left.size(); ++i) inter.insert(inter.end(), {w.left[i], w.right[i]});
  sf_writef_float(f, inter.data(), static_cast<sf_count_t>(w.left.size()));
  sf_close(f);
  return true;
}

// Empty (rate 0) when the file cannot be read; a mono file reads the same on both sides.
inline Wav read_wav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  Wav w;
  if (!f) return w;
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<float> inter(static_cast<std::size_t>(info.frames) * channels);
  sf_readf_float(f, inter.data(), info.frames);
  sf_close(f);
  w.rate = info.samplerate;
  for (std::size_t i = 0; i < inter.size(); i += channels) {
    w.left.push_back(inter[i]);
    w.right.push_back(inter[i + (channels > 1 ? 1 : 0)]);
  }
  return w;
}

}  // namespace hm::testing
