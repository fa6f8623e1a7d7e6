#pragma once
// Hours-long FLAC recordings made at test time with the ffmpeg command-line tool, yet small on
// disk and quick to make: silence is coded as constant blocks of 65535 frames, so six hours at
// 8 kHz take some 45 KB and under two seconds.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace hm::testing {

// Writes `path`: `seconds` of mono FLAC at `rate`, silent, or `sound` (an ffmpeg filter source such
// as "sine=f=440:d=2") followed by silence. False when ffmpeg is missing or failed.
inline bool make_long_flac(const std::filesystem::path& path, double seconds, int rate, const std::string& sound = {}) {
  const std::string r = std::to_string(rate);
  const std::string source = sound.empty() ? "anullsrc=r=" + r + ":cl=mono:nb_samples=65535" : sound;
  std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                "-f",     "lavfi",        "-i",        source,  "-ac",      "1",  "-ar", r};
  if (sound.empty())
    argv.insert(argv.end(), {"-t", std::to_string(seconds)});
  else
    argv.insert(argv.end(), {"-af", "apad=whole_dur=" + std::to_string(seconds) + ":packet_size=65536"});
  argv.insert(argv.end(), {"-c:a", "flac", "-frame_size", "65535", path.string()});
  return run_quietly(argv) == 0;
}

// Copies a FLAC file whose header states `frames` as its length instead of the true one (0: no
// length at all, as a stream written to a pipe has). False when it cannot.
inline bool copy_flac_stating(const std::filesystem::path& from, const std::filesystem::path& to, std::uint64_t frames) {
  std::vector<unsigned char> bytes;
  {
    std::ifstream in(from, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // STREAMINFO follows "fLaC" and its block header; its 36-bit total of samples ends at byte 25.
  if (bytes.size() < 26) return false;
  bytes[21] = static_cast<unsigned char>((bytes[21] & 0xF0) | ((frames >> 32) & 0x0F));
  for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace hm::testing
