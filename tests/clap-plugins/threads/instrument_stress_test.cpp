// Each instrument and Sothren driven from three threads at once, as a host and its user would:
//   - the audio thread plays notes, automates a parameter and runs the transport;
//   - the editor thread writes a parameter through the instance's link in gestures and draws
//     the editor offscreen;
//   - the main thread loads and saves state, switches the render mode, rebuilds and serves
//     on_main_thread.
// CLAP runs the editor on the host's main thread, so the editor's frames and the main thread's
// work take turns on one lock, as they would on a host's one main thread; the gestures and the
// whole audio thread run freely against both. Meant to be run under ThreadSanitizer too
// (scripts/test-sanitizers.sh --tsan), where it is repeated for each device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clap-plugins/factory.h"
#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/editor_window.h"
#include "clap-plugins/instance.h"
#include "engine/util/json_strict.h"
#include "panels/widgets/panel_ctx.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

using namespace hm::clap;
using namespace std::chrono_literals;

constexpr std::uint32_t kBlock = 256;
constexpr int kMainRounds = 24;

// Three continuous parameters the audio side may take: one for each thread to own.
struct OwnedParams {
  std::size_t automated = 0, edited = 0, loaded = 0;
};

std::optional<OwnedParams> pick_params(const DeviceParamList& list) {
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < list.records.size() && free.size() < 3; ++i) {
    const HostParam& r = list.records[i];
    if (r.catalog_row && !r.main_thread_only && r.kind == ParamKind::Continuous && r.max > r.min) free.push_back(i);
  }
  if (free.size() < 3) return std::nullopt;
  return OwnedParams{free[0], free[1], free[2]};
}

// A value inside the record's range with few digits, so that it survives the state text as is.
double value_at(const HostParam& r, int step) {
  const double f = 0.1 + 0.8 * ((step * 37) % 100) / 100.0;
  return std::round((r.min + (r.max - r.min) * f) * 100.0) / 100.0;
}

// Waits (at most a few seconds) until the audio thread has run `count` more blocks.
void wait_for_blocks(const std::atomic<int>& blocks, int count) {
  const int target = blocks.load() + count;
  for (int i = 0; i < 5000 && blocks.load() < target; ++i) std::this_thread::sleep_for(1ms);
}

class InstrumentStress : public ::testing::TestWithParam<const char*> {};

TEST_P(InstrumentStress, NothingIsLostAndTheOutputStaysFinite) {
  FakeHost host;
  const std::size_t row = *find_row(GetParam());
  const clap_plugin* plugin = make_plugin_instance(row, &descriptor_set().descriptors[row], host.host());
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, kBlock));
  PluginInstance& p = *instance_of(plugin);
  const auto owned = pick_params(p.params);
  ASSERT_TRUE(owned) << "no three free parameters";
  const HostParam& automated = p.params.records[owned->automated];
  const HostParam& edited = p.params.records[owned->edited];
  const HostParam& loaded = p.params.records[owned->loaded];
  const auto* render = static_cast<const clap_plugin_render*>(plugin->get_extension(plugin, CLAP_EXT_RENDER));
  const auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  const bool instrument = p.row.kind == DeviceKind::Instrument;

  const auto first_state = render::save_plugin_state(plugin);
  ASSERT_TRUE(first_state);
  const Json first = Json::parse(*first_state);

  std::mutex host_main;  // the host's one main thread, shared by the editor and the main work
  std::atomic<bool> main_done{false}, editor_done{false}, audio_error{false};
  std::atomic<int> blocks{0}, frames{0};
  const double automated_last = value_at(automated, 101), edited_last = value_at(edited, 202);
  std::optional<double> edited_seen;  // the last value the host was sent for the edited row

  std::thread audio([&] {
    render::HostBuffers buf(kBlock);
    render::HostEvents ev;
    for (std::uint32_t i = 0; i < kBlock; ++i) buf.in[0][i] = buf.in[1][i] = 0.2f * std::sin(0.05f * static_cast<float>(i));
    clap_event_transport transport{};
    transport.header = {sizeof transport, 0, 0, CLAP_EVENT_TRANSPORT, 0};
    transport.tsig_num = transport.tsig_denom = 4;
    bool final_sent = false;
    int after_editor = 0;
    std::vector<AnyEvent> events;
    for (int n = 0; after_editor < 3; ++n) {
      events.clear();
      if (instrument) {
        const int key = 48 + n % 24;
        events.push_back(note_event(CLAP_EVENT_NOTE_ON, 0, key, 0.8));
        events.push_back(note_event(CLAP_EVENT_NOTE_OFF, kBlock / 2, key, 0.0));
      }
      if (main_done.load() && !final_sent) {
        events.push_back(param_event(kBlock - 1, automated.id, automated_last));
        final_sent = true;
      } else if (!final_sent && n % 2) {
        events.push_back(param_event(static_cast<std::uint32_t>(n % kBlock), automated.id, value_at(automated, n)));
      }
      transport.flags = CLAP_TRANSPORT_HAS_TEMPO | (n % 64 < 48 ? CLAP_TRANSPORT_IS_PLAYING : 0u);
      transport.tempo = 90.0 + n % 60;
      transport.song_pos_seconds = static_cast<clap_sectime>(n) * kBlock;
      render::process_block(plugin, buf, kBlock, false, ev, events, &transport);
      for (const AnyEvent& e : ev.out.events)
        if (e.header.type == CLAP_EVENT_PARAM_VALUE && e.param.param_id == edited.id) edited_seen = e.param.value;
      for (int c = 0; c < 2; ++c)
        for (std::uint32_t i = 0; i < kBlock; ++i)
          if (!std::isfinite(buf.out[c][i])) audio_error = true;
      ++blocks;
      if (editor_done.load() && final_sent) ++after_editor;
    }
  });

  std::thread editor([&] {
    std::unique_ptr<EditorState> state;
    {
      std::lock_guard lock(host_main);
      state = std::make_unique<EditorState>(p.editor.link);
      std::string error;
      attach_offscreen_renderer(*state, error);  // without one the frames still run, undrawn
    }
    for (int n = 0;; ++n) {
      const bool last = main_done.load();
      {
        PanelCtx ctx(*p.editor.link, *state, nullptr, state->now());
        ctx.set_param_value(edited.name, last ? edited_last : value_at(edited, n));
        ctx.close_open_gestures();
      }
      if (last) break;
      {
        std::lock_guard lock(host_main);
        run_editor_frame(*state, 640.0f + static_cast<float>(n % 3) * 80.0f, 420.0f, 1.0f);
        ++frames;
      }
      std::this_thread::sleep_for(1ms);
    }
    std::lock_guard lock(host_main);
    state.reset();
    editor_done = true;
  });

  double loaded_last = 0;
  for (int round = 0; round < kMainRounds; ++round) {
    {
      std::lock_guard lock(host_main);
      Json next = first;
      loaded_last = value_at(loaded, round);
      next["params"][std::string(loaded.name)] = loaded_last;
      ASSERT_TRUE(render::load_plugin_state(plugin, next.dump(), 100));
      if (round % 2) {
        render->set(plugin, round % 4 == 1 ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
      } else {
        p.rebuild_pending = true;
        p.maybe_rebuild_engine(round % 4 == 0);
      }
      EXPECT_TRUE(render::save_plugin_state(plugin));
    }
    // A burst of rebuilds faster than the audio thread hands the old devices back overflows the
    // return ring, which then keeps them for good (the audio thread never frees): a host's main
    // thread serves its callbacks between rebuilds, and so does this one.
    wait_for_blocks(blocks, 2);
    std::lock_guard lock(host_main);
    host.pump();
    plugin->on_main_thread(plugin);
  }
  // Let the other two threads see some rounds before they end.
  for (int i = 0; i < 2000 && (blocks.load() < 8 || frames.load() < 2); ++i) std::this_thread::sleep_for(1ms);
  main_done = true;
  editor.join();
  audio.join();
  plugin->on_main_thread(plugin);

  EXPECT_FALSE(audio_error.load());
  EXPECT_GE(blocks.load(), 8);
  EXPECT_GE(frames.load(), 2);
  double v = 0;
  ASSERT_TRUE(params->get_value(plugin, automated.id, &v));
  EXPECT_EQ(v, automated_last) << automated.name;
  ASSERT_TRUE(params->get_value(plugin, edited.id, &v));
  EXPECT_EQ(v, edited_last) << edited.name;
  ASSERT_TRUE(params->get_value(plugin, loaded.id, &v));
  EXPECT_EQ(v, loaded_last) << loaded.name;
  ASSERT_TRUE(edited_seen);
  EXPECT_EQ(*edited_seen, edited_last) << "the host was not sent the editor's last value";
  EXPECT_EQ(p.store->dropped_events.load(), 0u);

  const auto saved = render::save_plugin_state(plugin);
  ASSERT_TRUE(saved);
  const Json last = Json::parse(*saved);
  EXPECT_EQ(last["params"][std::string(automated.name)], automated_last);
  EXPECT_EQ(last["params"][std::string(edited.name)], edited_last);
  EXPECT_EQ(last["params"][std::string(loaded.name)], loaded_last);
  EXPECT_EQ(last.value("state", Json()), first.value("state", Json()));

  plugin->deactivate(plugin);
  plugin->destroy(plugin);
}

INSTANTIATE_TEST_SUITE_P(Devices, InstrumentStress,
                         ::testing::Values("orvo", "calmyr", "druvon", "snib", "sampled", "synth", "drums",
                                           "resonance"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace hm::test
