/*
 * Collects frame times in a probe the caller owns and prints a summary for each full batch of 240,
 * then starts the next batch.
 */
#include "panels/orvo/page/frame_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "engine/util/number_text.h"

namespace hm {

std::string orvo_frame_report(const std::vector<float>& sorted_ms, std::uint64_t built, std::uint64_t reused) {
  const std::size_t n = sorted_ms.size();
  if (n == 0) return {};
  // The input must already be sorted, since the median, 95th percentile and maximum are read by
  // position: for 240 entries, indices 120, 228 and 239.
  const double sum = std::accumulate(sorted_ms.begin(), sorted_ms.end(), 0.0);
  return "orvo panel: " + std::to_string(n) + " frames  mean " + format_fixed(sum / static_cast<double>(n), 3) +
         " ms  median " + format_fixed(sorted_ms[n / 2], 3) + " ms  p95 " + format_fixed(sorted_ms[n * 95 / 100], 3) +
         " ms  max " + format_fixed(sorted_ms.back(), 3) + " ms  (layers built " + std::to_string(built) + " reused " +
         std::to_string(reused) + ")";
}

bool orvo_frame_probe(FrameProbe& probe, float frame_ms, bool record, std::uint64_t built, std::uint64_t reused) {
  // The environment is read on the first call only; later changes to the variable have no effect
  // on this probe.
  if (probe.enable == FrameProbe::Enable::Unread)
    probe.enable = std::getenv("QUORVANE_ORVO_TIMING") ? FrameProbe::Enable::On : FrameProbe::Enable::Off;
  if (probe.enable == FrameProbe::Enable::Off) return false;
  if (!record) return true;
  if (probe.times.capacity() < 240) probe.times.reserve(240);
  probe.times.push_back(frame_ms);
  if (probe.times.size() >= 240) {
    std::sort(probe.times.begin(), probe.times.end());
    std::printf("%s\n", orvo_frame_report(probe.times, built, reused).c_str());
    std::fflush(stdout);
    // Clearing keeps the capacity, so later batches do not allocate again.
    probe.times.clear();
  }
  return true;
}

}  // namespace hm
