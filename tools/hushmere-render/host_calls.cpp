/*
 * Wraps a plug-in's C calls in plain functions that lend it pointers to host-owned buffers, event
 * lists and byte streams. process_block and flush_params replace the in-events and clear the
 * out-events of the HostEvents they are given, so results must be read before the next call with
 * it. The state functions look up their extension on each call and keep nothing between calls.
 */
#include "tools/hushmere-render/host_calls.h"

#include <algorithm>
#include <cstring>

namespace hm::render {

using namespace hm::clap;

// The port records point into this object's own arrays and vectors, so it must not be copied, nor
// its vectors resized, once built.
HostBuffers::HostBuffers(std::uint32_t max_frames) {
  for (auto& v : in) v.assign(max_frames, 0.0f);
  for (auto& v : out) v.assign(max_frames, 0.0f);
  in_main[0] = in[0].data(), in_main[1] = in[1].data();
  in_side[0] = in[2].data(), in_side[1] = in[3].data();
  out_ptr[0] = out[0].data(), out_ptr[1] = out[1].data();
  inputs[0] = {in_main, nullptr, 2, 0, 0};
  inputs[1] = {in_side, nullptr, 2, 0, 0};
  outputs[0] = {out_ptr, nullptr, 2, 0, 0};
}

HostEvents::HostEvents() {
  in.events.reserve(4096);
  out.events.reserve(4096);
}

clap_process_status process_block(const clap_plugin* plugin, HostBuffers& b, std::uint32_t frames,
                                  bool sidechain, HostEvents& ev,
                                  const std::vector<test::AnyEvent>& events,
                                  const clap_event_transport* transport) {
  ev.in.events.assign(events.begin(), events.end());
  ev.out.events.clear();
  clap_process p{};
  // -1 tells the plug-in that no steady sample counter is available.
  p.steady_time = -1;
  // frames must not exceed the max_frames that the buffers were built with.
  p.frames_count = frames;
  p.transport = transport;
  p.audio_inputs = b.inputs;
  p.audio_inputs_count = sidechain ? 2 : 1;
  p.audio_outputs = b.outputs;
  p.audio_outputs_count = 1;
  p.in_events = &ev.in.list;
  p.out_events = &ev.out.list;
  return plugin->process(plugin, &p);
}

void flush_params(const clap_plugin* plugin, HostEvents& ev, const std::vector<test::AnyEvent>& events) {
  ev.in.events.assign(events.begin(), events.end());
  ev.out.events.clear();
  auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  if (params) params->flush(plugin, &ev.in.list, &ev.out.list);
}

std::optional<std::string> save_plugin_state(const clap_plugin* plugin) {
  auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  std::string bytes;
  clap_ostream s{&bytes, [](const clap_ostream* st, const void* buf, std::uint64_t n) -> std::int64_t {
                   static_cast<std::string*>(st->ctx)->append(static_cast<const char*>(buf), n);
                   return static_cast<std::int64_t>(n);
                 }};
  // Bytes written before a refused save are dropped. A save that succeeds without writing gives an
  // empty string, which is not the same as none.
  if (!state || !state->save(plugin, &s)) return std::nullopt;
  return bytes;
}

bool load_plugin_state(const clap_plugin* plugin, const std::string& bytes, std::size_t chunk) {
  auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  struct Reader {
    const std::string* bytes;
    std::size_t chunk;
    std::size_t at = 0;
  } r{&bytes, chunk};
  clap_istream s{&r, [](const clap_istream* st, void* buf, std::uint64_t n) -> std::int64_t {
                   auto* rd = static_cast<Reader*>(st->ctx);
                   // Ten bytes with a chunk of 4 arrive as 4, 4 and 2, then 0, which is CLAP's end
                   // of stream.
                   const std::size_t k =
                       std::min<std::size_t>({n, rd->chunk, rd->bytes->size() - rd->at});
                   std::memcpy(buf, rd->bytes->data() + rd->at, k);
                   rd->at += k;
                   return static_cast<std::int64_t>(k);
                 }};
  return state && state->load(plugin, &s);
}

}  // namespace hm::render
