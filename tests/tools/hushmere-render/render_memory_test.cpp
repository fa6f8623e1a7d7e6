// An hour's render, the longest hushmere-render allows, holds a few blocks of audio, not the hour:
// the tool's peak resident size stays far below the 1.4 GB that an hour of stereo floats takes.
// About half a minute: the input is a sparse file of silence, the output goes to /dev/null.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/hushmere-render/render_report.h"

namespace hm {
namespace {

// The tool's exit status and peak resident size in bytes; its report goes to `report`, its error
// stream nowhere.
struct Peak {
  int status = -1;
  std::uint64_t max_rss = 0;
};

Peak run_measured(const std::vector<std::string>& args, const std::string& report) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Peak peak;
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    peak.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    peak.max_rss = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux gives kilobytes
  }
  return peak;
}

// An hour of 48 kHz mono 16-bit silence as a sparse WAV file: 345 MB long, no disk taken.
std::string hour_of_silence(const testing::ScratchDir& dir) {
  const std::string path = dir.file("hour.wav");
  const std::uint32_t frames = 3600u * 48000u, bytes = frames * 2;
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream(path, std::ios::binary) << "RIFF" << u32(36 + bytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1)
                                        << u32(48000) << u32(96000) << u16(2) << u16(16) << "data" << u32(bytes);
  std::filesystem::resize_file(path, 44 + static_cast<std::uintmax_t>(bytes));
  return path;
}

TEST(RenderMemory, AnHourRendersInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own shadow memory and quarantine are not the tool's, and it plays the hour several times slower";
#endif
  testing::ScratchDir dir("render-memory");
  const std::string hour = hour_of_silence(dir);
  constexpr std::uint64_t kLimit = 300ull << 20;
  const std::vector<std::string> cases[] = {
      // The note effect, one chord held for the hour.
      {HUSHMERE_RENDER_PATH, "--device", "harlune", "--in", hour, "--note", "0,60,100,3599", "--block", "1024",
       "--out", "/dev/null"},
      // Sothren through the plug-in, in a host's largest blocks.
      {HUSHMERE_RENDER_PATH, "--in", hour, "--block", "65536", "--out", "/dev/null"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const std::string report = dir.file("report.json");
    const Peak peak = run_measured(args, report);
    ASSERT_EQ(peak.status, 0);
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const JsonReadResult j = read_json_strict(text);
    ASSERT_TRUE(j.ok()) << text;
    EXPECT_EQ(j.value["frames"], 3600u * 48000u);
    EXPECT_GT(peak.max_rss, 0u);
    EXPECT_LT(peak.max_rss, kLimit);
  }
}

}  // namespace
}  // namespace hm
