#include "engine/dsp/echo/echo_list.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/echo/delay_common.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr float kQuietestDb = -70.0f;
// Repeats (or head groups) at the most: bounds the list where the feedback or time lie outside
// the catalogue range and the repeats would never fade or never leave the span.
constexpr std::uint32_t kMostRepeats = 256;

void space_echo(const ParamMap& params, double g, float step_db, double span, std::vector<EchoTap>& out) {
  const HeadSet& set = HEAD_SETS[enum_setting(params, "heads", 6.0, 6)];
  const double period = set.longest() * g;
  const float head_db = 20.0f * std::log10(1.0f / std::sqrt(static_cast<float>(set.count)));
  for (std::uint32_t w = 0; w < kMostRepeats; ++w) {
    if (w * period > span) break;
    const float level = static_cast<float>(w) * step_db + head_db;
    if (level < kQuietestDb) break;
    for (const std::uint8_t m : set.heads()) {
      const double t = m * g + w * period;
      if (t <= span) out.push_back({t, level, w, 1, 1});
    }
  }
  // Equal times keep the order they were appended in.
  std::stable_sort(out.begin(), out.end(), [](const EchoTap& a, const EchoTap& b) { return a.time < b.time; });
}

void swung_repeats(double g, float step_db, double feel, bool ping_pong, double span, std::vector<EchoTap>& out) {
  const double s = feel / 100.0;
  double t = 0.0;
  for (std::uint32_t v = 0; v < kMostRepeats; ++v) {
    const float level = static_cast<float>(v) * step_db;
    if (level < kQuietestDb) break;
    const bool odd = v % 2 == 1;
    t += (odd ? 1.0 - s : 1.0 + s) * g;
    if (t > span) break;
    out.push_back({t, level, v, static_cast<std::uint8_t>(!(odd && ping_pong)),
                   static_cast<std::uint8_t>(odd || !ping_pong)});
  }
}

}  // namespace

std::vector<EchoTap> delay_echo_list(const ParamMap& params, double tempo, double span) {
  const auto sync = params.find("sync");
  const auto time = params.find("time_ms");
  double g = time == params.end() ? 0.35 : time->second * 0.001;
  if (sync != params.end() && sync->second > 0.0) g = sync->second * 60.0 / nan_max(tempo, 1.0);

  const auto feedback = params.find("feedback");
  const float step_db = feedback == params.end() ? -9.118639f  // the default 0.35
                                                 : amplitude_to_db(static_cast<float>(feedback->second), 1e-6f);
  const unsigned style = enum_setting(params, "style", 0.0, 4);
  std::vector<EchoTap> out;
  if (style == 3) {  // space echo: head groups on both sides
    space_echo(params, g, step_db, span, out);
  } else {
    const bool ping_pong = style == 4 /* ping-pong */ || param_or(params, "ping_pong", 0.0) > 0.5;
    swung_repeats(g, step_db, param_or(params, "feel", 0.0), ping_pong, span, out);
  }
  return out;
}

}  // namespace hm
