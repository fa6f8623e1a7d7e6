#pragma once
// The audio-thread side of an active instance: takes newly published devices, merges host and
// editor events, cuts each host block into sub-blocks of at most 1024 frames where parameter
// changes fall (on 16-frame boundaries), runs the device and the tails of replaced devices, and
// reports to the main thread through the status word. Never blocks, allocates or frees.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "clap-plugins/device_rows.h"
#include "clap-plugins/engine_snapshot.h"
#include "clap-plugins/param_store.h"
#include "clap-plugins/tails.h"
#include "engine/device/editor_events.h"
#include "engine/util/rings.h"

namespace hm {

// Status word bits, raised by one side and answered by the other.
inline constexpr std::uint32_t kStatusLatency = 1;    // device latency changed: restart
inline constexpr std::uint32_t kStatusParams = 2;     // changes the main thread must act on
inline constexpr std::uint32_t kStatusApplyAll = 4;   // audio side: apply the whole map
inline constexpr std::uint32_t kStatusReturned = 8;   // objects handed back for freeing
inline constexpr std::uint32_t kStatusLibrary = 16;   // kit library changed: rebuild

inline constexpr std::uint32_t kMaxSubBlock = 1024;
inline constexpr std::uint32_t kEventGrid = 16;
inline constexpr std::uint32_t kRingSlots = 8;
inline constexpr float kSmallestNormal = 1.1754944e-38f;

struct ParamChange {
  double value;        // already sanitised
  std::uint32_t time;  // frame in the host block
  std::uint32_t record;
};

struct BlockNote {
  std::uint32_t time;  // frame in the host block
  std::uint8_t status, data1, data2, length;
};

// The audio-thread ends of the four rings of an active instance.
struct AudioRings {
  RingConsumer<SnapshotBox> snapshots;
  RingProducer<SnapshotBox> snapshot_returns;
  RingConsumer<MessageBox> messages;
  RingProducer<MessageBox> message_returns;
};

// The main-thread ends.
struct MainRings {
  RingProducer<SnapshotBox> snapshots;
  RingConsumer<SnapshotBox> snapshot_returns;
  RingProducer<MessageBox> messages;
  RingConsumer<MessageBox> message_returns;
};

// [main-thread] four rings of 8 slots, split by thread.
std::pair<MainRings, AudioRings> make_instance_rings();

struct RuntimeSetup {
  std::size_t row = 0;  // plug-in row index
  const DeviceParamList* params = nullptr;
  std::shared_ptr<ParamStore> store;
  std::shared_ptr<ParamEventQueue> editor_queue;
  const clap::clap_host* host = nullptr;
  SnapshotBox running;
  AudioRings rings;
  float sample_rate = 48000.0f;
  std::uint32_t latency = 0;
  bool takes_chord_map = false;
  std::uint64_t (*generation)() = nullptr;  // the kit library generation, for devices that watch it
};

class AudioRuntime {
 public:
  // [main-thread] allocates every list and buffer the audio thread will use.
  explicit AudioRuntime(RuntimeSetup setup);

  // [audio-thread, no alloc]
  clap::clap_process_status process(const clap::clap_process* p);
  // [audio-thread, no alloc] the device's reset; tails are handed back.
  void reset();
  // [audio-thread, no alloc] or [main-thread] while not processing: the params flush of an
  // active instance.
  void flush(const clap::clap_input_events* in, const clap::clap_output_events* out);

  // [audio-thread, no alloc] builds `changes` and `notes` for one block (or a flush).
  void merge_events(const clap::clap_input_events* in, std::uint32_t frames,
                    const clap::clap_output_events* out, bool processing);
  // [audio-thread, no alloc] true when the device refused the value.
  bool apply_change(const ParamChange& c);

  const EngineSnapshot& running() const { return *running_; }
  const TailSet& tails() const { return tails_; }
  std::uint64_t position() const { return position_; }
  std::uint32_t latency() const { return latency_; }

 private:
  void raise(std::uint32_t bits);
  void take_new_engine();
  void store_pass();
  void read_transport(const clap::clap_event_transport* t);
  bool apply_changes_until(std::size_t& c, std::uint64_t limit, bool all);
  void run_sub_block(const clap::clap_process& p, std::uint32_t s, std::uint32_t e);
  void run_note_effect(const clap::clap_process& p, std::uint32_t s, std::uint32_t n,
                       const ProcessContext& ctx);
  void end_forwarded_notes(const clap::clap_output_events* out);
  void write_output(const clap::clap_process& p, std::uint32_t s, std::uint32_t n);
  void finish_block();
  void push_out(const clap::clap_output_events* out, const clap::clap_event_header& e);
  void add_note(const BlockNote& n);

  std::size_t row_index_;
  const DeviceRow& row_;
  const DeviceParamList& params_;
  std::shared_ptr<ParamStore> store_;
  std::shared_ptr<ParamEventQueue> editor_;
  const clap::clap_host* host_;
  SnapshotBox running_;
  AudioRings rings_;
  TailSet tails_;
  std::uint64_t (*generation_source_)();
  std::uint64_t generation_ = 0;

  BoundedList<ParamChange> changes_{4096};
  BoundedList<BlockNote> notes_{4096};
  std::vector<ParamChange> change_order_ = std::vector<ParamChange>(4096);  // room to sort changes_ in
  std::vector<BlockNote> note_order_ = std::vector<BlockNote>(4096);        // and notes_
  // The notes of calls without frames, for the first frame of the next block (as many as a
  // block's list holds).
  BoundedList<BlockNote> held_notes_{4096};
  BoundedList<NoteEvent> pending_auditions_{32};
  BoundedList<NoteEvent> sub_notes_{4096};
  BoundedList<NoteEvent> tail_notes_{4096};
  EventBuffer out_events_{4096};
  // Notes the note effect sent on and not yet off, by channel: a replaced or reset device never
  // ends them itself, so the runtime does at its first block.
  std::array<std::array<std::uint64_t, 2>, 16> forwarded_on_{};
  bool end_forwarded_ = false;
  std::vector<float> work_l_, work_r_, side_l_, side_r_, tail_l_, tail_r_, dry_l_, dry_r_;

  std::uint64_t position_ = 0;
  float sample_rate_;
  std::uint32_t latency_;
  bool takes_chord_map_;
  bool report_params_ = false;
  bool sidechain_here_ = false;  // the device may take a second input
  bool carrier_input_ = false;  // a second input always in use (the vocoder's carrier)

  double tempo_ = 120.0;
  double host_tempo_ = 120.0;  // the host's last playable tempo
  TimeSignature signature_{};
  bool playing_ = false;
};

}  // namespace hm
