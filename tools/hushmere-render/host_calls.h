#pragma once
// The calls a host makes on a created plug-in, shared by hushmere-render and the shell tests:
// one audio block through stereo buffers, the params flush, state save and load through streams.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "tools/hushmere-render/event_lists.h"

namespace hm::render {

// Stereo buffers for host blocks: two input ports (main, sidechain) and one output port.
struct HostBuffers {
  explicit HostBuffers(std::uint32_t max_frames);
  std::vector<float> in[4];  // main L, R, sidechain L, R
  std::vector<float> out[2];
  float* in_main[2]{};
  float* in_side[2]{};
  float* out_ptr[2]{};
  clap::clap_audio_buffer inputs[2]{};
  clap::clap_audio_buffer outputs[1]{};
};

// Event lists with room reserved, so that a block's event traffic allocates nothing host-side.
struct HostEvents {
  HostEvents();
  test::InEvents in;
  test::OutEvents out;
};

// [audio-thread] one block of `frames` with the given in-events; out-events land in ev.out.
clap::clap_process_status process_block(const clap::clap_plugin* plugin, HostBuffers& b,
                                        std::uint32_t frames, bool sidechain, HostEvents& ev,
                                        const std::vector<test::AnyEvent>& events,
                                        const clap::clap_event_transport* transport = nullptr);
// [main-thread] or [audio-thread] the params flush with the given in-events.
void flush_params(const clap::clap_plugin* plugin, HostEvents& ev,
                  const std::vector<test::AnyEvent>& events);
// [main-thread] the saved state bytes, or none when save refuses.
std::optional<std::string> save_plugin_state(const clap::clap_plugin* plugin);
// [main-thread] load through a stream that hands out at most `chunk` bytes per read.
bool load_plugin_state(const clap::clap_plugin* plugin, const std::string& bytes,
                       std::size_t chunk = 1 << 20);

}  // namespace hm::render
