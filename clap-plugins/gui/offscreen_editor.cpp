/*
 * Runs a device and draws its editor with no host around them. The link keeps parameter values and
 * state text from the start, but the device is built only by the first feed_audio, which then
 * hands it everything stored so far; later changes go to the device at once. OffscreenEditor::open
 * ties a link, an editor state and an offscreen renderer together, after which frame draws and
 * pixels reads the picture back.
 */
#include "clap-plugins/gui/offscreen_editor.h"

#include <algorithm>
#include <cmath>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/editor_window.h"
#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "engine/util/denormal_guard.h"

namespace hm {

// specs_ and values_ run in parallel: position i means the same parameter in both. An id without
// catalog info is accepted here and adds no catalog rows, which is why open checks the id itself.
DeviceEditorLink::DeviceEditorLink(std::string device_id) : id_(std::move(device_id)) {
  if (const DeviceInfo* info = device_info(id_)) specs_.assign(info->params.begin(), info->params.end());
  if (device_takes_sidechain(id_)) specs_.push_back({"sc_external", "bool", "External Sidechain", 0.0, 1.0, 0.0});
  for (const ParamSpec& p : specs_) values_.push_back(p.default_value);
}

// Stores the value as given; set_param runs sanitize_param first. Without a device the value waits
// in values_ for feed_audio.
void DeviceEditorLink::store_param(std::size_t pos, double value) {
  values_[pos] = value;
  if (device) apply_values();
}

// Needs a device. The whole map is sent even when one value changed, and the keeper goes first so
// that what the device looks up is already held.
void DeviceEditorLink::apply_values() {
  const ParamMap map = param_map();
  if (keeper_) keeper_->keep(map_lookup(map));
  device->apply_params(map);
}

double DeviceEditorLink::sanitize_param(std::size_t pos, double value) const {
  const ParamSpec& p = specs_[pos];
  // NaN would pass through clamp unchanged, so non-finite values take the default. In a range of 0
  // to 1, 1.7 becomes 1, but infinity becomes the default, not 1.
  return std::isfinite(value) ? std::clamp(value, p.min, p.max) : p.default_value;
}

void DeviceEditorLink::replace_state_text(std::optional<std::string> text) {
  state_ = std::move(text);
  // Counts replacements, not differences: setting the same text again also raises it.
  ++generation_;
  if (device) device->load_state(state_);
}

void DeviceEditorLink::set_offline(bool offline) {
  offline_ = offline;
  if (device) device->set_offline(offline);
}

ParamMap DeviceEditorLink::param_map() const {
  ParamMap m;
  for (std::size_t i = 0; i < specs_.size(); ++i) m.emplace(specs_[i].name, values_[i]);
  return m;
}

bool DeviceEditorLink::set_param(std::string_view name, double value) {
  auto pos = find_param(name);
  if (!pos) return false;
  store_param(*pos, sanitize_param(*pos, value));
  return true;
}

bool DeviceEditorLink::feed_audio(std::span<const float> left, std::span<const float> right, double tempo,
                                  bool playing, std::span<const std::uint8_t> keys, std::uint64_t from_frame) {
  constexpr std::size_t kBlock = kFeedBlock;
  if (!device) {
    device = create_device(id_);
    if (!device) return false;
    device->prepare(48000.0f, kBlock);
    meters_ = device->meters();
    // Comes before load_state so that the loads started by the state finish inside that call.
    if (offline_) device->set_offline(true);
    device->load_state(state_);
    // As the shell does: what the device only looks up (Orvo's wavetables) is held here.
    if (const DeviceRecord* record = find_device_record(id_); record && record->make_keeper) {
      keeper_ = record->make_keeper();
      keeper_->attach(*device);
    }
    apply_values();
  }
  // The input spans are const, so the device works in place on these copies; its output is
  // dropped.
  std::vector<float> l(kBlock), r(kBlock);
  const auto sc = find_param("sc_external");
  const bool keyed = sc && values_[*sc] >= 0.5;
  ProcessContext ctx;
  ctx.sample_rate = 48000.0f;
  ctx.tempo = tempo;
  ctx.playing = playing;
  // Frames per beat: 24000 at a tempo of 120.
  const double beat = 48000.0 * 60.0 / tempo;
  std::vector<NoteEvent> hits;
  // A note effect makes notes, not audio: the keys reach it as input events of its own pass.
  const DeviceRecord* record = find_device_record(id_);
  const bool note_effect = record && record->plugin.kind == DeviceKind::NoteEffect;
  EventBuffer made(4096);
  const DenormalGuard flushed;  // as the shell runs every process call
  for (std::size_t at = 0; at < left.size(); at += kBlock) {
    const std::uint64_t song = from_frame + at;
    ctx.position = song;
    const std::size_t n = std::min(kBlock, left.size() - at);
    hits.clear();
    // The first beat at or after this block's start, if it falls inside the block.
    const double next = std::ceil(static_cast<double>(song) / beat) * beat;
    // At tempo 120, the block starting at 23552 ends before 24576, so the beat at 24000 falls
    // inside and its notes get offset 448. The next block finds 48000 and gets none.
    if (next < static_cast<double>(song + n))
      for (const std::uint8_t k : keys)
        hits.push_back({static_cast<std::uint32_t>(next - static_cast<double>(song)), 0x90, k, 110, 3});
    ctx.events = hits;
    const auto src_r = (right.empty() ? left : right).subspan(at, n);
    std::copy_n(left.begin() + at, n, l.begin());
    std::copy_n(src_r.begin(), n, r.begin());
    // Points at the caller's audio, not at l and r, which the device overwrites.
    if (keyed) ctx.sidechain = Sidechain{left.subspan(at, n), src_r};
    if (note_effect) {
      made.clear();
      // The notes travel in hits alone; a context that also carried them would offer them twice.
      ProcessContext bare = ctx;
      bare.events = {};
      device->process_events(n, bare, hits, false, made);
      continue;
    }
    device->process(std::span(l.data(), n), std::span(r.data(), n), ctx);
  }
  return true;
}

std::unique_ptr<OffscreenEditor> OffscreenEditor::open(const std::string& device_id, std::string& error) {
  if (!device_info(device_id)) {
    error = "unknown device id '" + device_id + "'";
    return nullptr;
  }
  auto out = std::make_unique<OffscreenEditor>();
  // The caller and the editor state share the link, so values set through it are the ones the
  // editor shows. The editor member is declared after the link and is destroyed before it.
  out->link = std::make_shared<DeviceEditorLink>(device_id);
  out->editor = std::make_unique<EditorState>(out->link);
  if (!attach_offscreen_renderer(*out->editor, error)) return nullptr;
  return out;
}

void OffscreenEditor::frame(std::uint32_t w, std::uint32_t h, double scale) {
  run_editor_frame(*editor, static_cast<float>(w), static_cast<float>(h), static_cast<float>(scale));
}

std::vector<std::uint8_t> OffscreenEditor::pixels() const {
  return editor->renderer ? editor->renderer->read_rgba() : std::vector<std::uint8_t>();
}
std::uint32_t OffscreenEditor::pixel_width() const { return editor->renderer ? editor->renderer->width() : 0; }
std::uint32_t OffscreenEditor::pixel_height() const { return editor->renderer ? editor->renderer->height() : 0; }

}  // namespace hm
