// Every plug-in driven as a careless host drives it: note-ons listed out of time order, and
// tempos no host should send. Each device is made through the plug-in factory and played through
// its CLAP callbacks, at the settings its record is measured at (what those settings name is
// written for the test, into folders of its own).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "clap-plugins/device_rows.h"
#include "clap-plugins/factory.h"
#include "clap-plugins/instance.h"
#include "engine/device/params.h"
#include "support/scoped_env.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

namespace fs = std::filesystem;
using namespace hm::clap;
using Json = nlohmann::json;

constexpr std::uint32_t kBlock = 512;
constexpr double kRate = 48000.0;

// Every folder a device reads from or writes to, and the temporary folder the records write
// their fixtures into, inside one folder of the test's own.
class OwnFolders {
 public:
  OwnFolders() {
    std::string name = (fs::temp_directory_path() / "hm-careless-XXXXXX").string();
    if (mkdtemp(name.data())) root_ = name;
    for (const char* var : {"TMPDIR", "HOME", "XDG_CONFIG_HOME", "XDG_MUSIC_DIR", "QUORVANE_INSTRUMENTS_DIR",
                            "QUORVANE_KITS_DIR", "QUORVANE_SNIBS_DIR", "QUORVANE_SETTINGS_DIR"}) {
      const fs::path dir = root_ / var;
      fs::create_directories(dir);
      env_.set(var, dir.string());
    }
  }
  ~OwnFolders() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool made() const { return !root_.empty(); }

 private:
  fs::path root_;
  hm::testing::ScopedEnv env_;
};

struct Setting {
  std::string label;
  ParamMap params;
  std::optional<std::string> state;
  std::vector<NoteEvent> notes;  // struck at the start
};

bool is_sync_row(const ParamSpec& p) { return p.unit == "beats" || p.name == "sync" || p.name.ends_with("_sync"); }

// The device's defaults and the settings its record benchmarks; and, when it has rows that lock a
// time to the tempo (in beats, free-running at 0, or a choice of note lengths, 0 off), each of
// those with the rows locked: one beat, or the middle choice.
std::vector<Setting> settings_of(std::size_t row) {
  const DeviceRecord& record = row_record(row);
  std::vector<Setting> out{{"defaults", default_param_map(record.info->params), std::nullopt, {}}};
  if (record.bench)
    for (BenchCase& c : record.bench()) {
      if (c.block != 1024) continue;  // the same settings at another block size
      out.push_back({c.label, std::move(c.params), std::move(c.state), std::move(c.notes)});
    }
  const std::size_t plain = out.size();
  for (std::size_t i = 0; i < plain; ++i) {
    Setting synced = out[i];
    synced.label += ", times locked to the tempo";
    bool any = false;
    for (const ParamSpec& p : record.info->params) {
      if (!is_sync_row(p)) continue;
      synced.params[std::string(p.name)] = p.unit == "beats" ? std::clamp(1.0, p.min, p.max) : std::round((p.min + p.max) / 2);
      any = true;
    }
    if (any) out.push_back(std::move(synced));
  }
  return out;
}

bool has_rows_in_beats(std::size_t row) {
  for (const ParamSpec& p : row_record(row).info->params)
    if (p.unit == "beats") return true;
  return false;
}

struct Played {
  std::vector<float> left, right;
  std::vector<std::array<std::uint32_t, 4>> sent;  // a note effect's MIDI: frame, status, data1, data2
  bool has_note_input = false;

  bool operator==(const Played& o) const { return left == o.left && right == o.right && sent == o.sent; }
  double rms() const {
    double sum = 0;
    for (std::size_t i = 0; i < left.size(); ++i) sum += left[i] * left[i] + right[i] * right[i];
    return left.empty() ? 0.0 : std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
  }
  bool finite() const {
    auto ok = [](float v) { return std::isfinite(v); };
    return std::all_of(left.begin(), left.end(), ok) && std::all_of(right.begin(), right.end(), ok);
  }
  bool audible() const { return rms() > 1e-5 || !sent.empty(); }
};

AnyEvent note_on(std::uint32_t time, int key) { return note_event(CLAP_EVENT_NOTE_ON, time, key, 0.8); }

// Plays the row at the setting for `blocks` host blocks of kBlock frames, the transport playing
// at `tempo` from the song's start; `first` is the first block's event list as the host lists it.
Played play(std::size_t row, const Setting& s, const std::vector<AnyEvent>& first, std::size_t blocks,
            double tempo) {
  FakeHost host;
  const clap_plugin* plugin = make_plugin_instance(row, &descriptor_set().descriptors[row], host.host());
  Played out;
  EXPECT_TRUE(plugin->init(plugin));
  const auto* notes = static_cast<const clap_plugin_note_ports*>(plugin->get_extension(plugin, CLAP_EXT_NOTE_PORTS));
  out.has_note_input = notes && notes->count(plugin, true) > 0;
  // Rendered offline, so that what the setting names is loaded before the first block.
  const auto* render_ext = static_cast<const clap_plugin_render*>(plugin->get_extension(plugin, CLAP_EXT_RENDER));
  EXPECT_TRUE(render_ext->set(plugin, CLAP_RENDER_OFFLINE));
  const std::optional<std::string> saved = render::save_plugin_state(plugin);
  EXPECT_TRUE(saved);
  Json doc = Json::parse(saved.value_or("{}"));
  for (const auto& [name, value] : s.params)
    if (doc["params"].contains(name)) doc["params"][name] = value;
  if (s.state) doc["state"] = *s.state;
  EXPECT_TRUE(render::load_plugin_state(plugin, doc.dump()));
  EXPECT_TRUE(plugin->activate(plugin, kRate, 1, kBlock));
  EXPECT_TRUE(plugin->start_processing(plugin));

  render::HostBuffers buf(kBlock);
  render::HostEvents ev;
  clap_event_transport transport{};
  transport.header = {sizeof transport, 0, 0, CLAP_EVENT_TRANSPORT, 0};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
                    CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
  transport.tempo = tempo;
  transport.tsig_num = transport.tsig_denom = 4;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint64_t start = b * kBlock;
    for (std::uint32_t i = 0; i < kBlock; ++i) {
      const double t = static_cast<double>(start + i) / kRate;
      buf.in[0][i] = static_cast<float>(0.3 * std::sin(6.2831853 * 220.0 * t) + 0.1 * std::sin(6.2831853 * 1870.0 * t));
      buf.in[1][i] = static_cast<float>(0.3 * std::sin(6.2831853 * 330.0 * t));
    }
    transport.song_pos_seconds =
        static_cast<clap_sectime>(static_cast<double>(start) / kRate * static_cast<double>(CLAP_SECTIME_FACTOR));
    render::process_block(plugin, buf, kBlock, false, ev, b == 0 ? first : std::vector<AnyEvent>{}, &transport);
    // The host's main thread answers the plug-in's callback requests between blocks.
    if (host.callback_requests.exchange(0) > 0) plugin->on_main_thread(plugin);
    out.left.insert(out.left.end(), buf.out[0].begin(), buf.out[0].end());
    out.right.insert(out.right.end(), buf.out[1].begin(), buf.out[1].end());
    for (const AnyEvent& e : ev.out.events)
      if (e.header.type == CLAP_EVENT_MIDI)
        out.sent.push_back({static_cast<std::uint32_t>(start) + e.header.time, e.midi.data[0], e.midi.data[1],
                            e.midi.data[2]});
  }
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  return out;
}

std::string row_name(const ::testing::TestParamInfo<std::size_t>& info) {
  return std::string(DEVICE_ROWS[info.param].id);
}

class CarelessHost : public ::testing::TestWithParam<std::size_t> {
 protected:
  OwnFolders folders;
};

// Note-ons listed in time order, reversed and shuffled in one block play the same: at their frames,
// nothing before the earliest.
TEST_P(CarelessHost, NotesListedOutOfOrderPlayAtTheirTimes) {
  ASSERT_TRUE(folders.made());
  const std::size_t row = GetParam();
  // A setting whose state names what its notes play (an instrument, a kit, slices), else the
  // defaults.
  const std::vector<Setting> settings = settings_of(row);
  const auto named = std::find_if(settings.begin(), settings.end(),
                                  [](const Setting& s) { return s.state && !s.notes.empty(); });
  const Setting& s = named != settings.end() ? *named : settings.front();
  std::vector<int> keys;
  for (const NoteEvent& n : s.notes) keys.push_back(n.data1);
  for (int k : {36, 60, 38, 64, 42}) keys.push_back(k);  // drum pads and the keyboard's middle
  const std::array<std::uint32_t, 5> frames{10, 130, 260, 400, 505};
  auto listed = [&](const std::vector<std::size_t>& order) {
    std::vector<AnyEvent> events;
    for (std::size_t i : order) events.push_back(note_on(frames[i], keys[i]));
    return events;
  };
  const Played two = play(row, s, listed({0, 3}), 4, 120);
  if (!two.has_note_input) GTEST_SKIP() << "no note input";
  const Played five = play(row, s, listed({0, 1, 2, 3, 4}), 4, 120);
  struct Case {
    const char* label;
    std::vector<std::size_t> order;
    const Played& in_order;
  } cases[] = {{"400 then 10", {3, 0}, two}, {"reversed", {4, 3, 2, 1, 0}, five}, {"shuffled", {2, 4, 0, 3, 1}, five}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Played got = play(row, s, listed(c.order), 4, 120);
    EXPECT_TRUE(got == c.in_order) << "the render differs from that of the same notes listed in order";
    EXPECT_TRUE(got.finite());
  }
  for (const Played* p : {&two, &five}) {
    EXPECT_TRUE(p->audible()) << s.label << " plays no note";
    if (!p->sent.empty()) {
      EXPECT_GE(p->sent.front()[0], frames[0]) << "a note sent before the first came in";
    }
    if (row_record(row).plugin.kind != DeviceKind::Instrument) continue;
    for (std::uint32_t i = 0; i < frames[0]; ++i) {
      ASSERT_EQ(p->left[i], 0.0f) << "frame " << i << ", before the first note";
      ASSERT_EQ(p->right[i], 0.0f) << "frame " << i << ", before the first note";
    }
  }
}

// A device whose sound follows the host tempo keeps playing, finite, when the host sends a tempo
// that is infinite, NaN, negative or absurdly fast.
TEST_P(CarelessHost, TempoSyncedDevicesPlayThroughTemposNoHostShouldSend) {
  ASSERT_TRUE(folders.made());
  const std::size_t row = GetParam();
  constexpr std::size_t kBlocks = 96;  // a second, past a time of one beat at 87 BPM
  bool follows = false;
  for (const Setting& s : settings_of(row)) {
    SCOPED_TRACE(s.label);
    std::vector<AnyEvent> notes;
    for (const NoteEvent& n : s.notes) notes.push_back(note_on(n.offset, n.data1));
    if (notes.empty())
      for (int k : {48, 60, 64, 67}) notes.push_back(note_on(0, k));
    const Played at_120 = play(row, s, notes, kBlocks, 120);
    if (at_120 == play(row, s, notes, kBlocks, 87)) continue;  // the tempo does not reach this sound
    follows = true;
    for (double tempo : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -120.0,
                         1e300}) {
      SCOPED_TRACE(tempo);
      const Played got = play(row, s, notes, kBlocks, tempo);
      EXPECT_TRUE(got.finite());
      if (at_120.rms() > 1e-5) {
        EXPECT_GT(got.rms(), 0.1 * at_120.rms()) << "at 120 BPM: rms " << at_120.rms();
      }
      EXPECT_GE(got.sent.size(), (at_120.sent.size() + 9) / 10) << "notes sent at 120 BPM: " << at_120.sent.size();
    }
  }
  EXPECT_TRUE(follows || !has_rows_in_beats(row)) << "rows in beats, yet the sound does not follow the tempo";
  if (!follows) GTEST_SKIP() << "the sound does not follow the tempo";
}

std::vector<std::size_t> all_rows() {
  std::vector<std::size_t> rows(kDeviceRowCount);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, CarelessHost, ::testing::ValuesIn(all_rows()), row_name);

}  // namespace
}  // namespace hm::test
