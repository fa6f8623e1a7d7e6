// Decoding through the FFmpeg demuxers and decoders, read from our own buffered stream.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/util/numerics.h"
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

// Turns every decoded buffer into f32 and hands the first one or two channels to the sink.
class Collector {
 public:
  // `declared_rate`: the rate the container or codec header states (0: none). `stated_frames`: the
  // length it states at that rate (0: unknown). `name`: the file as the refusals name it.
  Collector(AudioSink& sink, double declared_rate, std::uint64_t stated_frames, const DecodeOptions& options,
            std::string name)
      : sink_(sink), declared_rate_(declared_rate), stated_frames_(stated_frames), play_rate_(options.play_rate),
        name_(std::move(name)) {}

  // A buffer that cannot be converted is skipped. One at a rate that cannot be played, at another
  // rate than the first, or one that makes the file too long is refused before it is kept and
  // ends the decode; so does the sink's refusal.
  void add(const AVFrame& frame) {
    const int c = frame.ch_layout.nb_channels;
    if (c <= 0 || frame.nb_samples <= 0 || done()) return;
    const double rate = frame.sample_rate > 0 ? frame.sample_rate : (declared_rate_ > 0 ? declared_rate_ : 44100.0);
    if (kept_ == 0 && channels_ == 0) {
      if ((fault_ = playable_rate_fault(name_, rate))) return;
      rate_ = rate;
      channels_ = static_cast<std::size_t>(std::min(c, 2));
      if ((fault_ = sink_.start(channels_, rate_, stated_frames_))) return;
    } else if (rate != rate_) {
      fault_ = changed_rate_fault(name_, rate_, rate);
      return;
    }
    const auto frames = static_cast<std::uint64_t>(frame.nb_samples);
    if (!playable_length(kept_ + frames, rate_, play_rate_)) {
      fault_ = playable_length_fault(name_, play_rate_);
      return;
    }
    if (!configure(frame)) return;
    const auto need = static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(c);
    if (buffer_.size() < need) buffer_.resize(need);
    auto* out = reinterpret_cast<std::uint8_t*>(buffer_.data());
    const int got = swr_convert(swr_.get(), &out, frame.nb_samples,
                                const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (got <= 0) return;
    // A later buffer with fewer channels repeats its last one in the missing places.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(got), frames));
    const auto stride = static_cast<std::size_t>(c);
    const float* planes[2] = {};
    for (std::size_t ch = 0; ch < channels_; ++ch) {
      const std::size_t src = std::min(ch, stride - 1);
      auto& dst = planar_[ch];
      if (dst.size() < n) dst.resize(n);
      for (std::size_t i = 0; i < n; ++i) dst[i] = buffer_[i * stride + src];
      planes[ch] = dst.data();
    }
    if ((fault_ = sink_.take(planes, n))) return;
    kept_ += n;
  }

  std::uint64_t kept() const { return kept_; }
  // Once the sink holds all it wants nothing more is read.
  bool done() const { return fault_.has_value() || sink_.full(); }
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

  AudioSink& sink_;
  std::vector<float> buffer_;      // interleaved; grows to the largest buffer seen, then is reused
  std::vector<float> planar_[2];   // the kept channels of one buffer
  std::unique_ptr<SwrContext, SwrFree> swr_;
  int format_ = -1, in_channels_ = 0, swr_rate_ = 0;
  double declared_rate_;
  std::uint64_t stated_frames_;
  double play_rate_;
  double rate_ = 0.0;
  std::size_t channels_ = 0;
  std::uint64_t kept_ = 0;
  std::string name_;
  std::optional<std::string> fault_;
};

// Keeps the whole file as float channels.
class ChannelsSink final : public AudioSink {
 public:
  std::optional<std::string> start(std::size_t channels, double rate, std::uint64_t stated_frames) override {
    audio_.channels.resize(channels);
    audio_.sample_rate = rate;
    // With room for a codec's priming and padding frames past the stated length, and capped so a
    // lying header cannot reserve gigabytes.
    const auto reserve =
        static_cast<std::size_t>(stated_frames == 0 ? 0 : std::min<std::uint64_t>(stated_frames + 4096, 100'000'000));
    for (auto& c : audio_.channels) c.reserve(reserve);
    return std::nullopt;
  }
  std::optional<std::string> take(const float* const* channels, std::size_t frames) override {
    for (std::size_t c = 0; c < audio_.channels.size(); ++c)
      audio_.channels[c].insert(audio_.channels[c].end(), channels[c], channels[c] + frames);
    return std::nullopt;
  }
  DecodedAudio take_audio() { return std::move(audio_); }

 private:
  DecodedAudio audio_;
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
    if (out.done()) return Step::Stop;
  }
}

}  // namespace

std::optional<std::string> decode_audio_stream(const std::filesystem::path& path, AudioSink& sink,
                                               const DecodeOptions& options) {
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

  // The length the header states is judged before a packet is read.
  const double declared_rate = params->sample_rate > 0 ? params->sample_rate : dec->sample_rate;
  const AVStream* stream_info = format->streams[index];
  std::uint64_t stated = 0;
  if (stream_info->duration > 0 && declared_rate > 0) {
    double frames = static_cast<double>(stream_info->duration) * av_q2d(stream_info->time_base) * declared_rate;
    stated = std::isnan(frames) ? 0 : saturating_cast<std::uint64_t>(std::round(frames));
    if (!playable_length(stated, declared_rate, options.play_rate))
      return playable_length_fault(name, options.play_rate);
  }
  Collector out(sink, declared_rate, stated, options, name);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return std::string("unsupported audio file: ") + av_error_text(AVERROR(ENOMEM));

  // The reader's end of stream and its other errors both end decoding, keeping what came; a stop
  // asked before a packet keeps nothing.
  Step step = Step::Go;
  while (step == Step::Go) {
    if (options.stopped && options.stopped()) return std::string(kDecodeStopped);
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
  if (out.kept() == 0) return std::string("file decoded to zero samples");
  return std::nullopt;
}

std::variant<DecodedAudio, std::string> decode_audio_file(const std::filesystem::path& path,
                                                          const DecodeOptions& options) {
  ChannelsSink sink;
  if (auto fault = decode_audio_stream(path, sink, options)) return std::move(*fault);
  return sink.take_audio();
}

std::variant<DecodedAudio, std::string> decode_audio_file(const std::filesystem::path& path,
                                                          const std::function<bool()>& stopped) {
  DecodeOptions options;
  options.stopped = stopped;
  return decode_audio_file(path, options);
}

}  // namespace hm
