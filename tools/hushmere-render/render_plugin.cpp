// Rendering through the plug-in library, as a DAW drives it.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "clap-plugins/param_list.h"
#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"
#include "tools/hushmere-render/plugin_host.h"
#include "tools/hushmere-render/render_job.h"

namespace hm::render {
namespace {

using namespace hm::clap;

// A time below zero counts as frame 0, and the product is rounded to the nearest frame: 0.0001 s
// at 48000 is 4.8, which gives 5.
std::uint64_t frame_of(double seconds, double rate) {
  return static_cast<std::uint64_t>(std::llround(std::max(0.0, seconds) * rate));
}

// The events of frames [start, start + n) in time order.
void block_events(const RenderJob& job, std::uint64_t start, std::uint32_t n, double rate,
                  std::vector<test::AnyEvent>& out) {
  out.clear();
  for (const auto& a : job.automation) {
    const auto f = frame_of(a.seconds, rate);
    // The range is half open, so an event falls in one block only: with start 1024 and n 512,
    // frame 1100 becomes offset 76, while frame 1536 is left to the next block.
    if (f >= start && f < start + n)
      out.push_back(test::param_event(static_cast<std::uint32_t>(f - start), param_id(a.name), a.value));
  }
  for (const auto& nt : job.notes) {
    // On and off are tested apart, since a note may start in one block and end in a later one.
    const auto on = frame_of(nt.seconds, rate), off = frame_of(nt.seconds + nt.length_s, rate);
    if (on >= start && on < start + n)
      out.push_back(test::note_event(CLAP_EVENT_NOTE_ON, static_cast<std::uint32_t>(on - start),
                                     nt.key, nt.velocity / 127.0));
    if (off >= start && off < start + n)
      out.push_back(test::note_event(CLAP_EVENT_NOTE_OFF, static_cast<std::uint32_t>(off - start),
                                     nt.key, 0.0));
  }
  for (const auto& m : job.midi) {
    const auto at = frame_of(m.seconds, rate);
    if (at >= start && at < start + n)
      out.push_back(test::midi_event(static_cast<std::uint32_t>(at - start), m.status, m.data1, m.data2));
  }
  // Stable, so events on the same frame keep the order they were pushed in: automation, then
  // notes, then raw MIDI. A note too short to span a frame keeps its on ahead of its off.
  std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
    return x.header.time < y.header.time;
  });
}

}  // namespace

// Parameter names, state and activation are settled before the block loop, so a mistake in them
// ends the run before io.put is given a block. In the loop, s is the output frame at which the
// block starts, and automation, notes and the song position are all worked out from it.
std::optional<std::string> render_plugin(const RenderJob& job, RenderIo& io) {
  std::string error;
  auto host = PluginHost::load(job.plugin_path, error);
  if (!host) return error;
  if (!host->create(0)) return "the plug-in could not be created";
  for (const auto& [name, v] : job.values)
    if (!host->param_value(param_id(name))) return "unknown parameter '" + echoed_text(name) + "'";
  for (const auto& a : job.automation)
    if (!host->param_value(param_id(a.name))) return "unknown parameter '" + echoed_text(a.name) + "'";
  // The state goes in ahead of the flush below, so the job's values are applied on top of it.
  if (job.state_in) {
    std::string bytes;
    if (auto err = read_text(*job.state_in, bytes)) return err;
    if (!host->load_state(bytes)) return "the plug-in refused the state in " + *job.state_in;
  }
  if (job.offline && host->render_ext()) host->render_ext()->set(host->plugin(), CLAP_RENDER_OFFLINE);
  std::vector<test::AnyEvent> events;
  for (const auto& [name, v] : job.values) events.push_back(test::param_event(0, param_id(name), v));
  host->flush(events);
  // job.block is the largest block promised to the plug-in; the buffers have the same size and no
  // read asks for more.
  if (!host->activate(job.sample_rate, 1, job.block)) return "the plug-in refused to activate";

  const double rate = job.sample_rate;
  HostBuffers buf(job.block);
  const bool side = io.side != nullptr;
  clap_event_transport transport{};
  transport.header = {sizeof transport, 0, 0, CLAP_EVENT_TRANSPORT, 0};
  transport.tempo = job.tempo;
  transport.tsig_num = transport.tsig_denom = 4;
  int restarts_seen = 0;
  for (std::uint64_t s = 0;; s += job.block) {
    const auto n = static_cast<std::uint32_t>(io.in.read(buf.in[0].data(), buf.in[1].data(), job.block));
    if (n == 0) break;
    if (side) {
      // Past the sidechain's end, silence.
      const std::size_t got = io.side->read(buf.in[2].data(), buf.in[3].data(), n);
      // A read that gives fewer than n frames leaves the previous block's samples behind it, which
      // would be heard again.
      std::fill(buf.in[2].begin() + static_cast<std::ptrdiff_t>(got), buf.in[2].begin() + n, 0.0f);
      std::fill(buf.in[3].begin() + static_cast<std::ptrdiff_t>(got), buf.in[3].begin() + n, 0.0f);
    }
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                      CLAP_TRANSPORT_HAS_BEATS_TIMELINE | (job.playing ? CLAP_TRANSPORT_IS_PLAYING : 0u);
    // Frames to seconds to beats, then to CLAP's fixed point: song frame 24000 at 48000 Hz is 0.5
    // s, which at tempo 120 is 1 beat, or one CLAP_BEATTIME_FACTOR.
    transport.song_pos_beats = static_cast<clap_beattime>(
        std::llround(static_cast<double>(song_frame(job, s, rate)) / rate * job.tempo / 60.0 * CLAP_BEATTIME_FACTOR));
    block_events(job, s, n, rate, events);
    host->process(buf, n, side, events, &transport);
    if (auto err = io.put(buf.out[0].data(), buf.out[1].data(), n)) return err;
    // Answered between blocks, after process has returned, so main-thread work does not overlap
    // the audio call.
    host->pump();
    if (host->counters().restarts > restarts_seen) {  // a latency change: restart as a host does
      // Taking the whole count turns several requests in one block into one restart. It is read
      // before deactivate, so a request made during the restart itself is noticed after the next
      // block.
      restarts_seen = host->counters().restarts;
      host->deactivate();
      host->activate(rate, 1, job.block);
    }
  }

  if (auto err = io.finish()) return err;
  // Asked for after the last block, and only once the output has finished without an error.
  if (job.state_out) {
    auto bytes = host->save_state();
    if (!bytes) return "the plug-in could not save its state";
    if (auto err = write_text(*job.state_out, *bytes)) return err;
  }

  OrderedJson report = OrderedJson::object();
  report["plugin"] = host->plugin()->desc->id;
  report["sample_rate"] = rate;
  report["block"] = job.block;
  report["frames"] = io.frames();
  // Read after the loop, so it is the latency following any restart; a plug-in without the
  // extension is reported as 0.
  report["latency"] = host->latency() ? host->latency()->get(host->plugin()) : 0;
  report["tail"] = host->tail() ? host->tail()->get(host->plugin()) : 0;
  report["output"] = job.output ? OrderedJson(*job.output) : OrderedJson(nullptr);
  io.report(report);
  std::cout << write_json_pretty(report) << "\n";
  return std::nullopt;
}

}  // namespace hm::render
