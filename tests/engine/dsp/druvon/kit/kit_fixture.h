#pragma once
// Kit folders made at test time: generated WAV files and kit.json texts in a private folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/audio_file.h"

namespace hm::testing {

class KitFolder {
 public:
  KitFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hm-kit-XXXXXX").string();
    if (mkdtemp(tmpl.data())) root_ = tmpl;
  }
  ~KitFolder() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  KitFolder(const KitFolder&) = delete;
  KitFolder& operator=(const KitFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // A decaying sine of `seconds` at `rate` as 32-bit float, `channels` equal channels unless
  // `stereo_offset` moves the second one.
  std::filesystem::path wav(const std::string& name, double rate, double seconds, int channels = 1,
                            float amplitude = 0.5f, float stereo_offset = 0.0f) const {
    const auto frames = static_cast<std::size_t>(std::llround(rate * seconds));
    AudioChannels ch(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / rate;
      const float v = amplitude * static_cast<float>(std::exp(-3.0 * t) * std::sin(2.0 * M_PI * 220.0 * t));
      for (int c = 0; c < channels; ++c) ch[static_cast<std::size_t>(c)][i] = v + (c == 1 ? stereo_offset : 0.0f);
    }
    const auto path = root_ / name;
    EXPECT_FALSE(write_wav_file(path, ch, rate, 32)) << path;
    return path;
  }

  std::filesystem::path text(const std::string& name, const std::string& content) const {
    const auto path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace hm::testing
