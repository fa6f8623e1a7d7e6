// Decoding through the FFmpeg demuxers and decoders, read from our own buffered stream.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace hm {

namespace {

constexpr int kStreamBuffer = 64 * 1024;

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int read_stream(void* opaque, std::uint8_t* buf, int size) {
  const std::size_t n = std::fread(buf, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(opaque));
  if (n == 0) return std::ferror(static_cast<std::FILE*>(opaque)) ? AVERROR(EIO) : AVERROR_EOF;
  return static_cast<int>(n);
}

std::int64_t seek_stream(void* opaque, std::int64_t offset, int whence) {
  auto* f = static_cast<std::FILE*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return fstat(fileno(f), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(EIO);
  }
  if (fseeko(f, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ftello(f);
}

struct StreamFree {
  void operator()(AVIOContext* pb) const {
    av_freep(&pb->buffer);
    avio_context_free(&pb);
  }
};
struct FormatFree {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

// "name.ext" so the demuxer probe may weigh the extension; empty without a usable one.
std::string format_hint(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  const std::string ext = name.substr(dot + 1);
  for (std::size_t i = 0; i < ext.size();) {
    const Utf8Char c = decode_utf8(ext, i);
    if (c.code < 0) return {};
    i += c.length;
  }
  return "hint." + ext;
}

// Turns every decoded buffer into interleaved f32 and keeps the first one or two channels.
class Collector {
 public:
  // `expected_frames`: the container's idea of the length, reserved up front (0: unknown).
  // `name`: the file as the refusals name it.
  Collector(double declared_rate, std::size_t expected_frames, std::string name)
      : expected_frames_(expected_frames), rate_(declared_rate), name_(std::move(name)) {}

  // false when the buffer cannot be converted; it is skipped. A buffer at a rate that cannot be
  // played, or one that makes the file too long, is refused before it is kept and ends the decode.
  bool add(const AVFrame& frame) {
    const int c = frame.ch_layout.nb_channels;
    if (c <= 0 || frame.nb_samples <= 0) return true;
    if (frame.sample_rate > 0) fault_ = playable_rate_fault(name_, frame.sample_rate);
    const std::size_t kept = channels_.empty() ? 0 : channels_[0].size();
    if (kept + static_cast<std::size_t>(frame.nb_samples) > kLongestPlayableFrames) fault_ = playable_length_fault(name_);
    if (fault_) return false;
    if (!configure(frame)) return false;
    if (channels_.empty()) channels_.resize(static_cast<std::size_t>(std::min(c, 2)));
    const auto need = static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(c);
    if (buffer_.size() < need) buffer_.resize(need);
    auto* out = reinterpret_cast<std::uint8_t*>(buffer_.data());
    const int got = swr_convert(swr_.get(), &out, frame.nb_samples,
                                const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (got < 0) return false;
    // A later buffer with fewer channels repeats its last one in the missing places.
    const auto frames = static_cast<std::size_t>(got);
    const auto stride = static_cast<std::size_t>(c);
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
      const std::size_t src = std::min(ch, stride - 1);
      auto& dst = channels_[ch];
      const std::size_t at = dst.size();
      if (dst.capacity() < at + frames && expected_frames_ > at + frames) dst.reserve(expected_frames_);
      dst.resize(at + frames);
      for (std::size_t i = 0; i < frames; ++i) dst[at + i] = buffer_[i * stride + src];
    }
    if (frame.sample_rate > 0) rate_ = frame.sample_rate;
    return true;
  }

  AudioChannels take() { return std::move(channels_); }
  double rate() const { return rate_; }
  // Why the file was refused; once set, nothing more is kept.
  const std::optional<std::string>& fault() const { return fault_; }

 private:
  bool configure(const AVFrame& frame) {
    const int c = frame.ch_layout.nb_channels;
    const int rate = frame.sample_rate > 0 ? frame.sample_rate : 44100;
    if (swr_ && format_ == frame.format && in_channels_ == c && swr_rate_ == rate) return true;
    swr_.reset();
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, c);
    SwrContext* s = nullptr;
    // Same layout and rate on both sides: a pure sample-format conversion.
    const int r = swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_FLT, rate, &layout,
                                      static_cast<AVSampleFormat>(frame.format), rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (r < 0 || !s) return false;
    swr_.reset(s);
    if (swr_init(s) < 0) {
      swr_.reset();
      return false;
    }
    format_ = frame.format;
    in_channels_ = c;
    swr_rate_ = rate;
    return true;
  }

  AudioChannels channels_;
  std::vector<float> buffer_;  // grows to the largest buffer seen, then is reused
  std::unique_ptr<SwrContext, SwrFree> swr_;
  std::size_t expected_frames_;
  int format_ = -1, in_channels_ = 0, swr_rate_ = 0;
  double rate_;
  std::string name_;
  std::optional<std::string> fault_;
};

// The audio stream the container marks as default, else its first audio stream. Streams
// whose rate and channels only the decoder knows (FLAC, for one) count as well.
int default_audio_stream(const AVFormatContext& format) {
  int first = -1;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream* st = format.streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (st->disposition & AV_DISPOSITION_DEFAULT) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

enum class Step { Go, Stop };

// Takes every buffer the decoder has ready. Corrupt data loses only its own buffer.
Step receive_all(AVCodecContext* dec, AVFrame* frame, Collector& out) {
  while (true) {
    const int r = avcodec_receive_frame(dec, frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return Step::Go;
    if (r == AVERROR_INVALIDDATA) continue;
    if (r < 0) return Step::Stop;
    out.add(*frame);
    av_frame_unref(frame);
    if (out.fault()) return Step::Stop;
  }
}

}  // namespace

std::variant<DecodedAudio, std::string> decode_audio_file(const std::filesystem::path& path,
                                                          const std::function<bool()>& stopped) {
  static std::once_flag quiet;
  // A damaged file is an ordinary event here, not something for the host's error stream.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

  auto opened = open_regular_file(path);
  if (auto* fault = std::get_if<std::string>(&opened)) return "cannot open " + echoed_text(path.string()) + ": " + *fault;
  File file(::fdopen(std::get<ReadableFile>(opened).fd(), "rb"));
  if (!file) return "cannot open " + echoed_text(path.string()) + ": " + std::strerror(errno);
  std::get<ReadableFile>(opened).release();  // the stream closes it now

  auto* buffer = static_cast<unsigned char*>(av_malloc(kStreamBuffer));
  if (!buffer) return std::string("unsupported audio file: ") + av_error_text(AVERROR(ENOMEM));
  std::unique_ptr<AVIOContext, StreamFree> stream(
      avio_alloc_context(buffer, kStreamBuffer, 0, file.get(), read_stream, nullptr, seek_stream));
  if (!stream) {
    av_free(buffer);
    return std::string("unsupported audio file: ") + av_error_text(AVERROR(ENOMEM));
  }

  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return std::string("unsupported audio file: ") + av_error_text(AVERROR(ENOMEM));
  raw->pb = stream.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  const std::string hint = format_hint(path);
  if (int r = avformat_open_input(&raw, hint.c_str(), nullptr, nullptr); r < 0)
    return "unsupported audio file: " + av_error_text(r);  // the context is freed on failure
  std::unique_ptr<AVFormatContext, FormatFree> format(raw);

  const int index = default_audio_stream(*format);
  if (index < 0) return std::string("no audio track in file");
  const AVCodecParameters* params = format->streams[index]->codecpar;
  // A rate the container states is refused before a decoder is made, one the codec's own header
  // states (FLAC's) before a packet is read; one that only the decoded buffers tell at the first.
  const std::string name = echoed_text(path.filename().string());
  const auto refused = [&](int rate) { return rate > 0 ? playable_rate_fault(name, rate) : std::nullopt; };
  if (auto fault = refused(params->sample_rate)) return std::move(*fault);

  const AVCodec* codec = avcodec_find_decoder(params->codec_id);
  if (!codec) return "no decoder: " + av_error_text(AVERROR_DECODER_NOT_FOUND);
  std::unique_ptr<AVCodecContext, CodecFree> dec(avcodec_alloc_context3(codec));
  if (!dec) return "no decoder: " + av_error_text(AVERROR(ENOMEM));
  if (int r = avcodec_parameters_to_context(dec.get(), params); r < 0)
    return "no decoder: " + av_error_text(r);
  if (int r = avcodec_open2(dec.get(), codec, nullptr); r < 0) return "no decoder: " + av_error_text(r);
  if (auto fault = refused(dec->sample_rate)) return std::move(*fault);

  const AVStream* stream_info = format->streams[index];
  std::size_t expected = 0;
  if (stream_info->duration > 0 && params->sample_rate > 0) {
    const double seconds = static_cast<double>(stream_info->duration) * av_q2d(stream_info->time_base);
    // Capped so a lying header cannot reserve gigabytes.
    expected = static_cast<std::size_t>(std::clamp(seconds * params->sample_rate + 4096.0, 0.0, 1e8));
  }
  Collector out(params->sample_rate > 0 ? params->sample_rate : 44100.0, expected, name);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return std::string("file decoded to zero samples");

  // The reader's end of stream and its other errors both end decoding, keeping what came; a stop
  // asked before a packet keeps nothing.
  Step step = Step::Go;
  while (step == Step::Go) {
    if (stopped && stopped()) return std::string(kDecodeStopped);
    if (av_read_frame(format.get(), packet.get()) < 0) break;
    if (packet->stream_index == index) {
      int r = avcodec_send_packet(dec.get(), packet.get());
      if (r == AVERROR(EAGAIN)) {
        step = receive_all(dec.get(), frame.get(), out);
        r = avcodec_send_packet(dec.get(), packet.get());
      }
      if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) step = Step::Stop;
      if (step == Step::Go) step = receive_all(dec.get(), frame.get(), out);
    }
    av_packet_unref(packet.get());
  }
  if (step == Step::Go && avcodec_send_packet(dec.get(), nullptr) >= 0)
    receive_all(dec.get(), frame.get(), out);
  if (out.fault()) return *out.fault();

  DecodedAudio audio{out.take(), out.rate()};
  if (audio.channels.empty() || audio.channels[0].empty())
    return std::string("file decoded to zero samples");
  return audio;
}

}  // namespace hm
