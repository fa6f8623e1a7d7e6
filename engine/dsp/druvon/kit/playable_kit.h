#pragma once
// A kit as the audio thread plays it: every sample file decoded, pads, velocity layers and round
// robins laid out for reading without any lookup by name, and a table from MIDI note to pad.
// Immutable once built; shared between the job table, the devices' kit slots and their voices.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/pcm_buffer.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/jobs/background_jobs.h"

namespace hm {

struct KitRoundRobin {
  std::vector<std::shared_ptr<const PcmBuffer>> mics;  // one per kit mic, in its order; null: none
  std::vector<std::pair<float, float>> overview;       // (min, max) per column, 16 to 1024 columns
  double duration_s = 0.0;                             // the longest buffer; 0 without any
  float gain = 1.0f;                                   // the round robin's gain and the kit level
  float peak = 0.0f;                                   // largest magnitude in the overview
};

struct KitLayer {
  std::vector<KitRoundRobin> round_robins;
  std::uint8_t vel_lo = 1, vel_hi = 127;  // inclusive
};

struct KitPad {
  decltype(PadDef::choke) choke;
  std::string name;
  std::string group;
  std::vector<KitLayer> layers;
  std::uint8_t note = 0;
};

inline constexpr std::uint16_t kNoKitPad = 0xFFFF;

struct PlayableKit {
  std::filesystem::path dir;
  KitManifest manifest;  // as played, the user's sample assignments laid over it
  std::vector<KitPad> pads;
  std::vector<std::uint64_t> mic_keys;  // `mic_key` of each manifest mic, in order
  std::vector<std::string> warnings;    // per sample that failed to load, naming it once
  std::uint64_t key = 0;                // the load key of the job that built it
  std::array<std::uint16_t, 128> note_map{};  // index into `pads`, kNoKitPad for none
  std::uint64_t bytes = 0;                    // sample memory (each buffer once) and overviews
  double load_ms = 0.0;
  float rate = 0.0f;
};

// [any-thread] SipHash-1-3 of the name lower-cased and one 0xFF byte: mics match by it.
std::uint64_t mic_key(std::string_view mic_name);

// [any-thread] never the audio thread. The waveform overview of a round robin: the sum of its
// buffers (stereo ones as the mean of both channels) on the grid of the highest rate, as min and
// max per column.
std::vector<std::pair<float, float>> round_robin_overview(std::span<const std::shared_ptr<const PcmBuffer>> buffers,
                                                          double duration_s);

// [any-thread] never the audio thread. Decodes every sample file of the manifest once, in up to
// six threads, and lays the kit out; files that fail become warnings. `progress` goes from 0 to
// 1 as files finish. Sample paths that are absolute or leave the kit folder are refused unless
// they are among `user_files` (the files the user assigned). Throws when a decoder thread cannot
// be started, a decode throws or `stop` asks the build to stop.
PlayableKit build_playable_kit(std::uint64_t key, const std::filesystem::path& dir, const KitManifest& manifest,
                               double rate, std::span<const std::string> muted_mics,
                               std::span<const std::string> user_files, std::atomic<float>& progress,
                               const JobStop* stop = nullptr);

}  // namespace hm
