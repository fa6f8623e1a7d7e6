#pragma once
// What one hushmere-render run is asked to do, and the audio it works on.
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/audio_limits.h"
#include "engine/util/json_write.h"
#include "tools/hushmere-render/audio_stream.h"

namespace hm::render {

struct Automation {
  std::string name;  // catalog parameter name
  double seconds;
  double value;
};

// The song position jumps to `to_seconds` when the output reaches `at_seconds`.
struct Locate {
  double at_seconds;
  double to_seconds;
};

struct Note {
  double seconds;
  int key;
  int velocity;
  double length_s;
};

// One raw MIDI message at a time: status and two data bytes, each 0..255.
struct Midi {
  double seconds;
  std::uint8_t status, data1, data2;
};

// What a render may ask for: the rates a file may be played at, a host's block, and the longest
// file that may be played (an hour at 48 kHz).
inline constexpr double kMinRate = kLowestPlayableRate;
inline constexpr double kMaxRate = kHighestPlayableRate;
inline constexpr std::uint32_t kMaxBlock = 65536;
inline constexpr std::uint64_t kMaxFrames = kLongestPlayableFrames;

// A time an option gave (the latest of its times), kept until the render's rate is known.
struct TimeArg {
  std::string option;  // "--note"
  std::string text;    // the option's value as given
  double seconds;
};

struct RenderJob {
  bool help = false;  // print the usage and render nothing
  std::string plugin_path;
  std::optional<std::string> device;  // render a registry device directly
  std::optional<std::string> input, sidechain, output;
  std::optional<std::string> state_in;   // plug-in: a saved state; device: its state text
  std::optional<std::string> state_out;  // plug-in: the state saved after rendering
  double sample_rate = 48000.0;
  bool rate_given = false;
  std::uint32_t block = 512;
  double seconds = 2.0;  // length of the built-in signal
  std::vector<std::pair<std::string, double>> values;  // set before rendering
  // Device commands run after the values, each answer applied as the editor applies one.
  std::vector<std::pair<std::string, std::string>> commands;
  std::vector<Automation> automation;
  std::vector<Note> notes;
  std::vector<Midi> midi;
  double tempo = 120.0;
  std::vector<Locate> locates;
  std::vector<TimeArg> times;  // every time of --note, --midi, --locate and --auto
  bool playing = false;
  bool offline = false;
};

// Why `path` cannot be opened as a file to read, or nothing when it can.
std::optional<std::string> unreadable(const std::string& path);
// A system or libsndfile error text as a plain reason: "System error : Is a directory." gives
// "is a directory".
std::string plain_reason(std::string_view text);

// The song position, in frames, of an output frame: from the song start, moved by the latest
// locate at or before the frame. Hosts report it per block, so a jump lands on a block start.
std::uint64_t song_frame(const RenderJob& job, std::uint64_t frame, double rate);

// Reads the arguments; an error text when they do not make a job.
std::optional<std::string> parse_job(int argc, char** argv, RenderJob& job);
// Once the rate is known (the input file's, when no --rate names one): an error text naming the
// first option whose time lies past the longest render at that rate.
std::optional<std::string> check_times(const RenderJob& job);
extern const char* const kUsage;

// Whole text files; an error text when they cannot be read or written.
std::optional<std::string> read_text(const std::string& path, std::string& out);
std::optional<std::string> write_text(const std::string& path, const std::string& text);

// What a render works through a block at a time: its input and sidechain, its output file
// (opened with the first block, so a render refused before it writes nothing), and what it
// learns on the way.
class RenderIo {
 public:
  RenderIo(AudioInput& in, AudioInput* side, std::optional<std::string> out_path)
      : in(in), side(side), out_path_(std::move(out_path)) {}
  AudioInput& in;
  AudioInput* side;
  std::vector<std::string> warnings;  // in the order found

  // Meters the rendered block and writes it; an error text when it cannot be written.
  std::optional<std::string> put(const float* left, const float* right, std::size_t n);
  // Finishes the output file and the input's word on how it ended; an error text when the
  // render must fail.
  std::optional<std::string> finish();
  std::uint64_t frames() const { return frames_; }
  // The report's "frames", "non_finite_samples", "meters" and "warnings"; each warning also goes
  // to standard error as a line of its own.
  void report(OrderedJson& report) const;

 private:
  std::optional<std::string> out_path_;
  std::unique_ptr<AudioOutput> out_;
  OutputMeters meters_;
  std::uint64_t frames_ = 0;
};

// Each mode prints its JSON report on stdout; an error text when it cannot run.
std::optional<std::string> render_plugin(const RenderJob& job, RenderIo& io);
std::optional<std::string> render_device(const RenderJob& job, RenderIo& io);

}  // namespace hm::render
