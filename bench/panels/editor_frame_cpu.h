#pragma once
// The CPU side of an editor's frames as a benchmark measures them: each frame follows 16 ms of
// silence fed to the device, and only the frame's own thread CPU time counts.
#include <benchmark/benchmark.h>
#include <time.h>

#include <imgui.h>

#include <cstdint>
#include <span>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"

namespace hm {

inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// [gui-thread] Runs the benchmark's frames at w x h and reports "cpu_ms_per_frame" and the last
// frame's "vertices". With `keys`, the transport plays and they are struck on the beats.
inline void time_editor_frames(benchmark::State& state, OffscreenEditor& shot, std::uint32_t w, std::uint32_t h,
                               std::span<const std::uint8_t> keys = {}) {
  const std::vector<float> tick(768, 0.0f);
  double seconds = 0.0;
  int vertices = 0;
  for (auto _ : state) {
    shot.link->feed_audio(tick, tick, 120.0, !keys.empty(), keys);
    const double t0 = thread_cpu_seconds();
    const ImDrawData* data = build_editor_frame(*shot.editor, w, h, 1.0f);
    seconds += thread_cpu_seconds() - t0;
    vertices = data ? data->TotalVtxCount : 0;
  }
  state.counters["cpu_ms_per_frame"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["vertices"] = vertices;
}

}  // namespace hm
