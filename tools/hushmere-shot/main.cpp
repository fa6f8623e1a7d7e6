// hushmere-shot: draws a device's editor without any display server and writes it as a PNG.
//
//   hushmere-shot <device-id> [--size WxH] [--scale S] [--frames N] [--audio FILE|sine|noise]
//                 [--seconds S] [--tempo BPM] [--play 0|1] [--notes K,K...] [--param name=value]...
//                 [--click X,Y]... [--right-click X,Y]... [--scroll X,Y,LINES]... [--type TEXT]...
//                 [--drag X,Y] [--state FILE] [--wait S] [--out FILE.png]
//
// Clicks (in logical points, in the order given) reach the editor before the last frames, so
// a selection, an open menu or a pressed button shows in the picture; --scroll turns the wheel
// there by LINES (negative scrolls down a list) and --type types TEXT into the field a click
// focused, in order with the clicks. --drag X,Y holds a drag of files at X,Y over the editor
// for the last frames, after the clicks, as a file manager's drag does. --state hands the
// device state text in FILE to the editor and the device, as a loaded project would.
// The audio (a file, a 1 kHz sine or white noise) runs through the device before the frames
// are drawn, so meters and displays show it; the transport runs at the tempo (120 unless
// given), stopped unless --play 1 plays it from the song start. --notes strikes those keys on
// every beat (silence runs through the device when no audio is given), so instruments sound.
// --wait S renders offline, as `hushmere-render --offline` does, so the device's own loads (a
// kit, an instrument) finish before any frame, and keeps drawing frames until the editor's
// background jobs (lists, scans) have answered and been shown, for at most S seconds, before
// and again after the clicks.
#include <stb_image_write.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "clap-plugins/gui/editor_sizes.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "engine/assets/audio_file.h"
#include "engine/assets/rate_converter.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "hushmere-shot: %s\n", message.c_str());
  return 1;
}

bool parse_double(const std::string& text, double& out) {
  auto v = hm::parse_number(text);
  if (!v) return false;
  out = *v;
  return true;
}

// An option's value as an error repeats it: quoted, and cut when long.
int bad(const std::string& what, const std::string& value, const std::string& why = {}) {
  return fail("bad " + what + " '" + hm::echoed_text(value) + "'" + (why.empty() ? "" : ": " + why));
}

// "WxH" in whole points, each within the device's editor limits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_size(std::string_view text, const hm::EditorSize& limits) {
  const auto whole = [](std::string_view part, std::uint32_t lo, std::uint32_t hi) -> std::optional<std::uint32_t> {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || v < lo || v > hi) return std::nullopt;
    return v;
  };
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = whole(text.substr(0, x), limits.min_width, hm::kEditorMaxWidth);
  const auto h = whole(text.substr(x + 1), limits.min_height, hm::kEditorMaxHeight);
  if (!w || !h) return std::nullopt;
  return std::pair(*w, *h);
}

constexpr double kShotRate = 48000.0;

// Takes a decoded file, converts it to the editor's rate and runs it through the device in parts
// of whole blocks, so that the song position and the beats fall as one long run would give them.
class AudioFeed final : public hm::AudioSink {
 public:
  AudioFeed(hm::DeviceEditorLink& link, double tempo, bool playing, std::span<const std::uint8_t> keys)
      : link_(link), tempo_(tempo), playing_(playing), keys_(keys), out_(*this) {}

  std::optional<std::string> start(std::size_t channels, double rate, std::uint64_t) override {
    channels_ = channels;
    converter_ = hm::RateConverter::make(channels, rate, kShotRate);
    return std::nullopt;
  }
  std::optional<std::string> take(const float* const* channels, std::size_t frames) override {
    return converter_ ? converter_->push(channels, frames, out_) : out_.take(channels, frames);
  }
  // Flushes the converter and feeds the last part.
  std::optional<std::string> finish() {
    if (converter_)
      if (auto fault = converter_->finish(out_)) return fault;
    return feed();
  }
  bool no_device() const { return no_device_; }

 private:
  static constexpr std::size_t kPart = 64 * hm::DeviceEditorLink::kFeedBlock;

  // Gathers the converted frames into parts.
  class Parts final : public hm::AudioSink {
   public:
    explicit Parts(AudioFeed& feed) : feed_(feed) {}
    std::optional<std::string> start(std::size_t, double, std::uint64_t) override { return std::nullopt; }
    std::optional<std::string> take(const float* const* channels, std::size_t frames) override {
      for (std::size_t i = 0; i < frames;) {
        const std::size_t n = std::min(frames - i, kPart - feed_.left_.size());
        feed_.left_.insert(feed_.left_.end(), channels[0] + i, channels[0] + i + n);
        const float* r = channels[feed_.channels_ > 1 ? 1 : 0] + i;
        feed_.right_.insert(feed_.right_.end(), r, r + n);
        i += n;
        if (feed_.left_.size() == kPart)
          if (auto fault = feed_.feed()) return fault;
      }
      return std::nullopt;
    }

   private:
    AudioFeed& feed_;
  };

  std::optional<std::string> feed() {
    if (left_.empty()) return std::nullopt;
    if (!link_.feed_audio(left_, right_, tempo_, playing_, keys_, fed_)) {
      no_device_ = true;
      return std::string("no device");
    }
    fed_ += left_.size();
    left_.clear();
    right_.clear();
    return std::nullopt;
  }

  hm::DeviceEditorLink& link_;
  double tempo_;
  bool playing_;
  std::span<const std::uint8_t> keys_;
  Parts out_;
  std::unique_ptr<hm::RateConverter> converter_;
  std::size_t channels_ = 1;
  std::vector<float> left_, right_;
  std::uint64_t fed_ = 0;
  bool no_device_ = false;
};

}  // namespace

int run(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: hushmere-shot <device-id> [--size WxH] [--scale S] [--frames N] "
                 "[--audio FILE|sine|noise] [--seconds S] [--tempo BPM] [--play 0|1] [--notes K,K...] [--param name=value]... "
                 "[--click X,Y]... [--right-click X,Y]... [--scroll X,Y,LINES]... [--type TEXT]... [--drag X,Y] [--state FILE] "
                 "[--wait S] [--out FILE.png]\n");
    return 2;
  }
  const std::string id = argv[1];
  const hm::EditorSize def = hm::editor_size(id);
  std::uint32_t w = def.width, h = def.height;
  double scale = 1.0, seconds = 2.0, frames = 3.0, tempo = 120.0, playing = 0.0, wait = 0.0;
  std::string audio, out = id + ".png";
  std::optional<std::string> state;
  std::vector<std::uint8_t> keys;  // struck on every beat
  std::vector<std::pair<std::string, double>> params;
  struct Click {
    float x, y;
    hm::PointerButton button;
    float wheel = 0.0f;  // lines turned instead of a click when not 0
    std::string text;    // typed instead of a click when not empty
  };
  std::vector<Click> clicks;
  std::optional<std::pair<float, float>> drag;  // where files are held over the editor
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return fail("missing value after " + hm::echoed_text(arg));
    const std::string value = argv[++i];
    if (arg == "--size") {
      // The host may size the editor only within these limits; a larger picture is no editor's.
      const auto size = parse_size(value, def);
      if (!size)
        return bad("size", value,
                   "give WxH from " + std::to_string(def.min_width) + "x" + std::to_string(def.min_height) + " to " +
                       std::to_string(hm::kEditorMaxWidth) + "x" + std::to_string(hm::kEditorMaxHeight));
      std::tie(w, h) = *size;
    } else if (arg == "--scale") {
      if (!parse_double(value, scale) || !(scale > 0.0) || scale > 4.0) return bad("scale", value);
    } else if (arg == "--frames") {
      if (!parse_double(value, frames) || frames < 1 || frames > 1000) return bad("frame count", value);
    } else if (arg == "--seconds") {
      if (!parse_double(value, seconds) || !(seconds > 0.0) || seconds > 600.0) return bad("length", value);
    } else if (arg == "--wait") {
      if (!parse_double(value, wait) || !(wait > 0.0) || wait > 600.0) return bad("wait", value);
    } else if (arg == "--tempo") {
      if (!parse_double(value, tempo) || !(tempo > 0.0) || tempo > 999.0) return bad("tempo", value);
    } else if (arg == "--play") {
      if (!parse_double(value, playing)) return bad("transport", value);
    } else if (arg == "--audio") {
      audio = value;
    } else if (arg == "--notes") {
      std::size_t from = 0;
      while (from <= value.size()) {
        const std::size_t comma = std::min(value.find(',', from), value.size());
        double k = -1;
        if (!parse_double(value.substr(from, comma - from), k) || k < 0 || k > 127 || k != std::floor(k))
          return bad("notes", value);
        keys.push_back(static_cast<std::uint8_t>(k));
        from = comma + 1;
      }
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--click" || arg == "--right-click") {
      float x = 0, y = 0;
      if (std::sscanf(value.c_str(), "%f,%f", &x, &y) != 2) return bad("point", value);
      clicks.push_back({x, y, arg == "--click" ? hm::PointerButton::primary : hm::PointerButton::secondary, 0.0f, {}});
    } else if (arg == "--drag") {
      float x = 0, y = 0;
      if (std::sscanf(value.c_str(), "%f,%f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y))
        return bad("point", value);
      drag.emplace(x, y);
    } else if (arg == "--scroll") {
      float x = 0, y = 0, lines = 0;
      if (std::sscanf(value.c_str(), "%f,%f,%f", &x, &y, &lines) != 3 || !(lines != 0.0f) || !std::isfinite(lines))
        return bad("scroll", value);
      clicks.push_back({x, y, hm::PointerButton::primary, lines, {}});
    } else if (arg == "--type") {
      if (value.empty()) return fail("nothing to type");
      clicks.push_back({0, 0, hm::PointerButton::primary, 0.0f, value});
    } else if (arg == "--state") {
      std::ifstream in(value, std::ios::binary);
      if (!in) return fail("cannot read " + hm::echoed_text(value));
      state = std::string(std::istreambuf_iterator<char>(in), {});
    } else if (arg == "--param") {
      const auto eq = value.find('=');
      double v = 0;
      if (eq == std::string::npos || !parse_double(value.substr(eq + 1), v)) return bad("parameter", value);
      params.emplace_back(value.substr(0, eq), v);
    } else {
      return fail("unknown option " + hm::echoed_text(arg));
    }
  }

  std::string error;
  auto shot = hm::OffscreenEditor::open(id, error);
  if (!shot) return fail(error);
  if (wait > 0.0) shot->link->set_offline(true);
  if (state) shot->link->replace_state_text(state);
  for (auto& [name, v] : params)
    if (!shot->link->set_param(name, v)) return fail("'" + hm::echoed_text(id) + "' has no parameter '" + hm::echoed_text(name) + "'");

  if (!audio.empty() || !keys.empty() || wait > 0.0) {
    if (!audio.empty() && audio != "sine" && audio != "noise") {
      // Streamed through the device as it is decoded and converted: a long file is never held whole.
      AudioFeed feed(*shot->link, tempo, playing >= 0.5, keys);
      hm::DecodeOptions options;
      options.play_rate = kShotRate;
      std::optional<std::string> message = hm::decode_audio_stream(audio, feed, options);
      if (!message) message = feed.finish();
      if (feed.no_device()) return fail("no device for '" + id + "'");
      if (message) return fail(audio + ": " + *message);
    } else {
      std::vector<float> left, right;
      const auto n = static_cast<std::size_t>(seconds * kShotRate);
      if (audio.empty()) {
        left.assign(n, 0.0f);
      } else {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (std::size_t i = 0; i < n; ++i)
          left.push_back(audio == "sine" ? 0.5f * std::sin(6.2831853f * 1000.0f * static_cast<float>(i) / 48000.0f)
                                         : noise(rng));
        right = left;
      }
      if (!shot->link->feed_audio(left, right, tempo, playing >= 0.5, keys)) return fail("no device for '" + id + "'");
    }
  }

  // A frame after every job had ended takes their answers; when it started none, all is shown.
  const auto settle = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    while (std::chrono::steady_clock::now() < deadline) {
      const bool ended = shot->editor->jobs.running() == 0;
      shot->frame(w, h, scale);
      if (ended && shot->editor->jobs.running() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  shot->frame(w, h, scale);
  settle();
  for (const Click& c : clicks) {
    if (!c.text.empty()) {
      for (std::size_t i = 0; i < c.text.size();) {
        const hm::Utf8Char ch = hm::decode_utf8(c.text, i);
        if (ch.code >= 0) shot->editor->pending_events.push_back(hm::InputEvent::text(static_cast<char32_t>(ch.code)));
        i += ch.length;
      }
      shot->frame(w, h, scale);
      continue;
    }
    if (c.wheel != 0.0f) {
      shot->editor->pending_events = {hm::InputEvent::moved(c.x, c.y), hm::InputEvent::wheel(0.0f, c.wheel)};
      shot->frame(w, h, scale);
      continue;
    }
    // The pointer rests a frame before pressing, as a hand does: a list opened by the click
    // before has its place on screen by then.
    shot->editor->pending_events = {hm::InputEvent::moved(c.x, c.y)};
    shot->frame(w, h, scale);
    shot->editor->pending_events = {hm::InputEvent::press(c.x, c.y, c.button, true)};
    shot->frame(w, h, scale);
    shot->editor->pending_events = {hm::InputEvent::press(c.x, c.y, c.button, false)};
    shot->frame(w, h, scale);
  }
  if (!clicks.empty()) settle();
  if (drag) {
    // The window reports the drag and moves the pointer with it; nothing is pressed.
    shot->editor->files_dragged_over = true;
    shot->editor->pending_events = {hm::InputEvent::moved(drag->first, drag->second)};
    shot->frame(w, h, scale);
  }
  for (int f = 1; f < static_cast<int>(frames); ++f) shot->frame(w, h, scale);
  const auto pixels = shot->pixels();
  const auto pw = static_cast<int>(shot->pixel_width()), ph = static_cast<int>(shot->pixel_height());
  if (pixels.empty() || !stbi_write_png(out.c_str(), pw, ph, 4, pixels.data(), pw * 4))
    return fail("could not write " + out);
  std::printf("%s %dx%d\n", out.c_str(), pw, ph);
  return 0;
}

// Whatever escapes the drawing ends as one line and a failed exit, never as an abort.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
