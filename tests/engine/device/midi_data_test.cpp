// Raw MIDI with data bytes that are no data bytes (128..255), after every status byte, sent to every
// device of the registry that plays or follows notes: each takes them as 7-bit data, so its output
// stays finite and within the sound check's bound, and a note effect sends only MIDI.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/device/events.h"
#include "support/play_check.h"

namespace hm {
namespace {

constexpr std::size_t kBlock = 256;

TEST(SevenBitData, TheTopBitOfEachDataByteGoes) {
  constexpr NoteEvent e = seven_bit_data({7, 0x93, 200, 255, 3});
  static_assert(e.offset == 7 && e.status == 0x93 && e.data1 == 72 && e.data2 == 127 && e.length == 3);
  static_assert(seven_bit_data({0, 0x80, 127, 0, 3}).data1 == 127);
}

// Every status byte, each with its data bytes over 128..255: both high, one high beside an ordinary
// key or velocity.
std::vector<NoteEvent> junk_messages() {
  std::vector<NoteEvent> out;
  for (int status = 0; status < 256; ++status)
    for (int d = 128; d < 256; ++d) {
      const auto s = static_cast<std::uint8_t>(status), high = static_cast<std::uint8_t>(d);
      out.push_back({0, s, high, static_cast<std::uint8_t>(383 - d), 3});
      out.push_back({0, s, high, 100, 3});
      out.push_back({0, s, 60, high, 3});
    }
  return out;
}

TEST(SevenBitData, NoDeviceTakesADataByteAbove127) {
  const std::vector<NoteEvent> junk = junk_messages();
  std::size_t checked = 0;
  for (const DeviceRecord* record : device_records()) {
    const bool note_effect = record->plugin.kind == DeviceKind::NoteEffect;
    if (record->plugin.kind != DeviceKind::Instrument && !note_effect && !record->takes_notes) continue;
    const std::string id(record->id());
    auto played = testing::build_played_device(id);
    ASSERT_TRUE(played) << id;
    Device& device = *played->device;
    const ParamMap params = default_param_map(record->info->params);
    // A device that plays what its state names plays its benchmark's content (a generated kit,
    // instrument or recording), else its first state.
    std::optional<std::string> state = record->default_state ? record->default_state() : std::nullopt;
    if (record->bench)
      for (const BenchCase& c : record->bench())
        if (c.state) {
          state = c.state;
          break;
        }
    // As the sound check starts a device: whatever its state names loaded before the first block.
    testing::play_and_check(*played, params, state, 1);

    std::vector<float> left(kBlock), right(kBlock);
    EventBuffer events_out(4096);
    ProcessContext ctx;
    ctx.sample_rate = 48000.0f;
    ctx.playing = true;
    testing::PlayReport report;
    std::vector<NoteEvent> block;
    // An ordinary chord first, so that junk meets sounding voices too; then 512 messages a block.
    const std::vector<NoteEvent> chord = {{0, 0x90, 36, 110, 3}, {0, 0x90, 60, 100, 3}, {0, 0x90, 64, 90, 3}};
    for (std::size_t at = 0, b = 0; at < junk.size() + chord.size(); ++b) {
      block.clear();
      if (b == 0) block = chord;
      for (std::size_t k = 0; b > 0 && k < 512 && at - chord.size() + k < junk.size(); ++k) {
        NoteEvent e = junk[at - chord.size() + k];
        e.offset = static_cast<std::uint32_t>(k / 2);
        block.push_back(e);
      }
      at += block.size();
      for (std::size_t i = 0; i < kBlock; ++i) {
        left[i] = 0.5f * std::sin(0.03f * static_cast<float>(b * kBlock + i));
        right[i] = left[i];
      }
      ctx.position = b * kBlock;
      if (note_effect) {
        events_out.clear();
        ctx.events = {};
        device.process_events(kBlock, ctx, block, false, events_out);
        for (const NoteEvent& e : events_out.events())
          ASSERT_TRUE(e.offset < kBlock && (e.status & 0x80) && e.data1 < 128 && e.data2 < 128)
              << id << " sent " << int(e.status) << " " << int(e.data1) << " " << int(e.data2);
      } else {
        ctx.events = block;
        device.process(left, right, ctx);
        for (float x : left) report.non_finite += !std::isfinite(x), report.peak = std::fmax(report.peak, std::fabs(x));
        for (float x : right) report.non_finite += !std::isfinite(x), report.peak = std::fmax(report.peak, std::fabs(x));
      }
    }
    EXPECT_TRUE(report.sound()) << id << ": " << report.text();
    ++checked;
  }
  EXPECT_GE(checked, 10u);  // the seven instruments, the chord tool, the vocoder and the vocal tune at least
}

}  // namespace
}  // namespace hm
