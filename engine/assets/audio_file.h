#pragma once
// Audio in and out of files for every device that plays recorded sound: decoding any
// supported file into float channels (whole, or streamed a run at a time), sample-rate conversion,
// WAV and FLAC writing.
// None of this may run on the audio thread; everything allocates.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hm {

using AudioChannels = std::vector<std::vector<float>>;  // planar, equal lengths

struct DecodedAudio {
  AudioChannels channels;  // one or two, at least one sample long
  double sample_rate = 0.0;
};

// What a decode answers when `stopped` said so before it ended.
inline constexpr char kDecodeStopped[] = "the decode was stopped";

// How a decode is to be read.
struct DecodeOptions {
  // Asked before each packet; once it says true the decode gives up with kDecodeStopped.
  std::function<bool()> stopped;
  // The rate the audio will be played at once converted (0: the file's own). The longest playable
  // length holds there: an hour at 8 kHz is six hours' worth of frames at 48 kHz.
  double play_rate = 0.0;
};

// Where a streamed decode delivers its audio, a run of frames at a time, so that no float copy of
// a whole long file need exist. A text from either call refuses the file and ends the decode.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Once, before the first frames: the channels kept (one or two), their rate, and the frames the
  // file states it holds at that rate, within what the decode keeps (0: it states none).
  virtual std::optional<std::string> start(std::size_t channels, double rate, std::uint64_t stated_frames) = 0;
  // The next `frames` frames, one pointer a channel.
  virtual std::optional<std::string> take(const float* const* channels, std::size_t frames) = 0;
  // True once the sink holds all it wants of the file: the decode ends there as at the file's end,
  // and reads nothing past it.
  virtual bool full() const { return false; }
};

// The default track of the file as at most two channels (the first two of a multichannel
// file), or a short text saying why not. The extension is only a hint; only a regular file is
// opened ("cannot open {path}: not a regular file" for a FIFO, device or socket). A file at a rate
// outside the playable rates, or longer than the longest playable length, is refused with the
// reason (engine/assets/audio_limits.h); a rate its header states is refused before any frame
// is decoded. `stopped`,
// when given, is asked before each packet; once it says true the decode gives up with
// kDecodeStopped and keeps nothing.
// [any-thread] never the audio thread
std::variant<DecodedAudio, std::string> decode_audio_file(const std::filesystem::path& path,
                                                          const std::function<bool()>& stopped = {});
std::variant<DecodedAudio, std::string> decode_audio_file(const std::filesystem::path& path,
                                                          const DecodeOptions& options);

// The same decode, streamed into `sink` as it goes: the refusals, the stop and the kept channels
// are those of decode_audio_file, and a file is also refused when its rate changes on the way
// ("t.ogg changes its sample rate from 48000 Hz to 8000 Hz; ..."), since no one rate would play
// it right. Nothing on success (at least one frame taken), else the text; a sink that has taken
// frames of a refused file holds them still, for its owner to drop.
// [any-thread] never the audio thread
std::optional<std::string> decode_audio_stream(const std::filesystem::path& path, AudioSink& sink,
                                               const DecodeOptions& options = {});

// Which frames of a file a part decode keeps, chosen once the file's rate is known: from `first`
// up to `end` (exclusive; none: to the file's end). An end before the first keeps nothing.
struct FrameSpan {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> end;
};

// The part kept: one or two channels of equal length (no frames when the span lies past the
// file's end), their rate, and the file's frame the part starts at (the span's first, or the
// file's length when that is shorter).
struct DecodedPart {
  AudioChannels channels;
  double sample_rate = 0.0;
  std::uint64_t from = 0;
};

// The frames `span` picks at the file's rate, decoded as decode_audio_file decodes (its refusals,
// its stop, its channels), keeping only those and reading nothing past them, so that a part of a
// long file never costs the whole file. The longest playable length, at `options.play_rate`,
// holds on the part kept rather than the whole file (judged by the length the header states
// before a frame is decoded, then by count).
// [any-thread] never the audio thread
std::variant<DecodedPart, std::string> decode_audio_part(const std::filesystem::path& path,
                                                         const std::function<FrameSpan(double rate)>& span,
                                                         const DecodeOptions& options = {});

// The channels converted from one rate to the other, exactly round(n x to / from) frames long
// and time-aligned with the input; the input itself when the rates are within 0.5 Hz or no
// converter can be made. Nothing is ever cut: the length is the caller's to judge before it
// converts, by decoding with `play_rate` set to `to_rate`, which refuses audio longer than the
// longest playable length once converted.
// [any-thread] never the audio thread
AudioChannels resample_channels(AudioChannels channels, double from_rate, double to_rate);

// Writes a RIFF/WAVE file of 8, 16 or 24-bit PCM or 32-bit float, creating missing
// folders; widths up to 16 bits are dithered. Nothing on success, else the error text.
// [any-thread] never the audio thread
std::optional<std::string> write_wav_file(const std::filesystem::path& path,
                                          const AudioChannels& channels, double sample_rate,
                                          std::uint16_t bits);

// Writes a 24-bit FLAC file of the first two channels (none given: one empty channel), the
// first channel's length in frames, creating missing folders. Samples are clamped to -1..1 and
// truncated toward zero onto 24 bits (NaN is 0), so the file decodes to exactly those integers.
// Nothing on success, else the error text; a file the encoder failed on stays as written.
// [any-thread] never the audio thread
std::optional<std::string> write_flac(const std::filesystem::path& path, const AudioChannels& channels,
                                      std::uint32_t sample_rate);

}  // namespace hm
