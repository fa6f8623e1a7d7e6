// Harlune's arpeggiator rendered by hushmere-render: the frames its steps sound at on the free
// clock and on the song's grid through a host loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/tools/hushmere-render/render_report.h"

namespace hm {
namespace {

std::vector<std::uint64_t> note_on_frames(const Json& report) {
  std::vector<std::uint64_t> frames;
  for (const Json& e : report["events_out"])
    if ((e[1].get<int>() & 0xF0) == 0x90) frames.push_back(e[0].get<std::uint64_t>());
  return frames;
}

// 1/16 at 120 bpm and 44.1 kHz is 5512.5 samples: every step is placed from the key's frame
// (441) and rounded once, so the steps alternate 5512 and 5513 apart and step 79 is at 435929.
TEST(HarluneRender, FreeClockStepsStayOnTheirGridAt44100) {
  const Json j = testing::render_report(
      "harlune", {"--rate", "44100", "--seconds", "10", "--set", "arp=1", "--note", "0.01,60,100,9.9"});
  const auto steps = note_on_frames(j);
  ASSERT_EQ(steps.size(), 80u);
  for (std::size_t w = 0; w < steps.size(); ++w)
    EXPECT_EQ(steps[w], 441 + static_cast<std::uint64_t>(std::llround(5512.5 * static_cast<double>(w)))) << w;
  EXPECT_EQ(steps[79], 435929u);
}

// A latched 1/16 arpeggio in a 2-second loop: after each locate back to the loop's start the
// clock starts again on the song's grid, so every pass plays all 16 steps, as the first pass
// plays those from its key on (song beat 0.02: steps 1 to 15).
TEST(HarluneRender, SyncedClockStartsAgainAtEachPassOfAHostLoop) {
  const Json j = testing::render_report(
      "harlune", {"--rate", "44100", "--block", "441", "--seconds", "6", "--play", "--set", "arp=1", "--set",
                  "latch=1", "--note", "0.01,60,100,0.5", "--locate", "2=0", "--locate", "4=0"});
  std::vector<std::uint64_t> want;
  for (std::uint64_t pass = 0; pass < 3; ++pass)
    for (std::uint64_t w = pass == 0 ? 1 : 0; w < 16; ++w)
      want.push_back(88200 * pass + static_cast<std::uint64_t>(std::llround(5512.5 * static_cast<double>(w))));
  EXPECT_EQ(note_on_frames(j), want);
}

}  // namespace
}  // namespace hm
