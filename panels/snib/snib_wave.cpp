/*
 * Reduces a recording to minimum and maximum columns and draws them with the slices, followed by
 * the grid of slice pads. update_snib_peaks fills memory.peaks either straight from the recording
 * cache or through one background job, whose result it collects on a later call. The card draws
 * whatever memory.peaks holds at that moment and shows a message while it is empty. Card and pads
 * both read the flash levels in memory and turn a left click into audition_snib_slice, so a slice
 * behaves the same in either place.
 */
#include <algorithm>
#include <cmath>

#include "engine/dsp/snib/recordings.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/snib/snib_colors.h"
#include "panels/snib/snib_panel.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

namespace col = snib_color;

// The translucent colours keep every component at or below their alpha, as premultiplied colour
// requires; a brighter component would add light instead of blending.
constexpr Rgba kSliceEven{18, 20, 25, 140};
constexpr Rgba kSliceOdd{8, 9, 11, 63};
constexpr Rgba kSelectedTint{35, 17, 8, 35};
constexpr Rgba kWaveInside = rgb(0x7F8B99);
constexpr Rgba kWaveOutside{44, 49, 53, 89};
constexpr Rgba kCardOutline = rgb(0x20252D);

// The accent at an alpha, premultiplied.
Rgba accent_at(float alpha) {
  // Only the colour factor is clamped. The alpha byte is cast from the raw argument, so callers
  // must pass 0 to 255; a full flash gives 0.22 * 255 = 56.1, stored as 56.
  const float a = std::clamp(alpha, 0.0f, 255.0f) / 255.0f;
  const Rgba c = col::accent;
  return {static_cast<std::uint8_t>(std::lround(c.r * a)), static_cast<std::uint8_t>(std::lround(c.g * a)),
          static_cast<std::uint8_t>(std::lround(c.b * a)), static_cast<std::uint8_t>(std::trunc(alpha))};
}

void clear_peaks(SnibPanelMemory& memory) { memory.peaks.reset(); }

}  // namespace

std::pair<std::size_t, std::size_t> snib_pad_grid(std::size_t n) {
  // Up to 16 slices sit in one row at least 8 wide, so few slices don't make huge pads. Beyond
  // that there are two rows: 17 slices give 12 columns, 40 give 20.
  const std::size_t cols = n <= 16 ? std::max<std::size_t>(n, 8) : std::max<std::size_t>((n + 1) / 2, 12);
  const std::size_t rows = n == 0 ? 0 : (n + cols - 1) / cols;
  return {cols, rows};
}

float snib_next_flash(float old, double dt, std::optional<float> hit) {
  // The time step is capped at 0.1 s, so a stalled frame takes off at most 0.25. A full flash
  // fades in about 0.4 s.
  const float d = static_cast<float>(std::fmin(dt, 0.1) * 2.5);
  // A hit level is tripled and capped, so 0.2 lights the slot to 0.6 and anything from a third up
  // lights it fully. No hit level means a target of 0, a plain fade.
  const float target = hit ? std::fmin(3.0f * std::fmax(*hit, 0.0f), 1.0f) : 0.0f;
  if (old < target) return target;
  return std::fmax(old - d, 0.0f);
}

std::string snib_slice_hover(const Slice& s, std::size_t index) {
  // Slices are counted from 0 in code and from 1 on screen; a first slice from 0.5 s to 0.75 s
  // starts "Cut 1" with 250 ms.
  std::string text = "Cut " + std::to_string(index + 1) + " \xC2\xB7 " +
                     format_fixed((s.e - s.s) * 1000.0, 0) + " ms";
  if (s.pitch) text += " \xC2\xB7 sung " + snib_note_name(*s.pitch);
  if (s.rev) text += " \xC2\xB7 reversed";
  if (s.tune != 0.0f) text += " \xC2\xB7 " + std::string(s.tune > 0 ? "+" : "") + format_number(s.tune) + " st";
  return text + " \xC2\xB7 click to hear";
}

RecordingPeaks peaks_of(const CachedSample& sample, std::size_t columns) {
  const PcmBuffer& pcm = sample.data;
  const std::size_t C = std::max<std::size_t>(columns, 1);
  const std::uint64_t N = pcm.frames();
  RecordingPeaks out;
  // Columns start at (0, 0), so the minimum never rises above zero nor the maximum falls below it,
  // and an empty recording comes back as a flat line.
  out.columns.assign(C, {0.0f, 0.0f});
  out.duration = pcm.rate() > 0.0f ? static_cast<double>(N) / static_cast<double>(pcm.rate()) : 0.0;
  if (N == 0) return out;
  const bool two = pcm.channels() >= 2;
  for (std::size_t i = 0; i < C; ++i) {
    const std::uint64_t start = i * N / C;
    // Each column covers at least one frame, even with more columns than frames. With 3 frames in
    // 1200 columns, column 400 starts at frame 1 and its end is raised from 1 to 2.
    const std::uint64_t stop = std::min<std::uint64_t>(std::max<std::uint64_t>(start + 1, (i + 1) * N / C), N);
    auto& [lo, hi] = out.columns[i];
    // Reads every fourth frame to keep long recordings cheap: 480000 frames in 1200 columns make
    // 400 per column, of which 100 are read. A peak between them can be missed.
    for (std::uint64_t j = start; j < stop; j += 4) {
      const float v = two ? 0.5f * (pcm.value(0, j) + pcm.value(1, j)) : pcm.value(0, j);
      if (std::isnan(v)) continue;
      lo = std::fmin(lo, v);
      hi = std::fmax(hi, v);
    }
  }
  return out;
}

std::optional<RecordingPeaks> recording_peaks(const std::string& path, std::size_t columns,
                                              const std::function<bool()>& stopped) {
  auto loaded = load_cached_sample(path, stopped);
  // Both an error result and an empty reference count as not loaded. `loaded` holds the sample
  // until the columns are made.
  const SampleRef* sample = std::get_if<SampleRef>(&loaded);
  if (!sample || !*sample) return std::nullopt;
  return peaks_of(**sample, columns);
}

void update_snib_peaks(PanelCtx& ctx, SnibPanelMemory& memory, const SnibState& state) {
  // Collects a finished job before looking at the source. The acquire load pairs with the worker's
  // release store, so `peaks` is fully written once `done` reads true.
  if (memory.peaks_load && memory.peaks_load->done.load(std::memory_order_acquire)) {
    // Moving the pointer out frees the single job slot, so a source that was waiting can start its
    // own load in this same call.
    std::shared_ptr<PeaksLoad> load = std::move(memory.peaks_load);
    if (load->peaks)
      memory.peaks.emplace(load->source, std::move(*load->peaks));
    else
      memory.unloadable.insert(load->source);
  }
  if (!state.source) return clear_peaks(memory);
  const std::string& source = *state.source;
  // The collected waveform may belong to a source that has since been replaced. The name
  // comparison catches that, and the stale peaks are dropped below.
  if (memory.peaks && memory.peaks->first == source) return;
  memory.peaks.reset();
  if (memory.unloadable.contains(source)) return;
  // A frame never decodes: a cached recording is read here, any other is loaded once on a worker.
  if (SampleRef cached = find_cached_sample(source)) {
    memory.peaks.emplace(source, peaks_of(*cached, kSnibPeakColumns));
    return;
  }
  if (memory.peaks_load) return;  // one load at a time; a new source waits for it to finish
  auto load = std::make_shared<PeaksLoad>();
  load->source = source;
  memory.peaks_load = load;
  // The job captures the shared pointer by value, so the load outlives the panel's memory if the
  // editor closes first. The worker touches only this object, never the memory itself.
  if (auto error = ctx.editor.jobs.start("snib-peaks", [load](const JobStop& stop) {
        load->peaks = recording_peaks(load->source, kSnibPeakColumns, [&stop] { return stop.stop_requested(); });
        load->done.store(true, std::memory_order_release);
      })) {
    // A job that could not start would never set `done`, so the slot is freed here. Listing the
    // source as unloadable stops a new attempt on every frame.
    memory.peaks_load.reset();
    memory.unloadable.insert(source);
  }
}

std::string snib_card_message(const SnibPanelMemory& memory, const SnibState& state) {
  // The order sets the priority: a running cut is announced even when an earlier recording is
  // still the source.
  if (memory.loading) return "Cutting " + *memory.loading + "\xE2\x80\xA6";
  if (!state.source) return "Drop a vocal (or any audio file) here, or open one above";
  if (memory.unloadable.contains(*state.source)) return "The recording could not be loaded";
  return "Loading the recording\xE2\x80\xA6";
}

void draw_snib_wave_card(PanelCtx& ctx, ImDrawList* dl, const Rect& card, const SnibView& view,
                         const CommandContext& command, SnibPanelMemory& memory, double playhead) {
  dl->AddRectFilled(card.min, card.max, im(col::card), 4.0f);
  const Rect inner = card.shrink(1, 1, 1, 1);
  ImGui::PushClipRect(inner.min, inner.max, true);
  const float x0 = card.min.x + 10, x1 = card.max.x - 10, y0 = card.min.y + 8, y1 = card.max.y - 8;
  const float w = x1 - x0;
  // Without peaks the slices are neither drawn nor clickable, since their positions need the
  // recording's duration.
  if (!memory.peaks) {
    family_text(dl, FontFamily::proportional, card.centre(), kCentre, snib_card_message(memory, view.state), 12.0f,
                col::dim);
    if (ctx.editor.files_dragged_over)
      dl->AddRect({card.min.x + 3, card.min.y + 3}, {card.max.x - 3, card.max.y - 3}, im(col::accent), 4.0f, 0, 1.5f);
  } else {
    const RecordingPeaks& peaks = memory.peaks->second;
    // The floors on D and P keep the divisions below finite for a recording of no length or pure
    // silence.
    const double D = std::fmax(peaks.duration, 1e-6);
    float P = 1e-4f;
    for (const auto& [lo, hi] : peaks.columns) P = std::fmax(P, std::fmax(hi, -lo));
    const float yc = (y0 + y1) / 2;
    // Scales the loudest peak to 46% of the height on either side of the centre: with 84 pixels
    // and a peak of 0.5, k is 77.28 and the peak reaches 38.64 pixels.
    const float k = (y1 - y0) * 0.46f / P;
    const bool shows_selection = view.keymap != 1;
    // Slices go down before the waveform so their fills stay behind it. view.n must not exceed the
    // number of slices in the state; only the flash lookup is checked.
    for (std::size_t t = 0; t < view.n; ++t) {
      const Slice& s = view.state.slices[t];
      const float xa = x0 + w * static_cast<float>(s.s / D);
      // Even the shortest slice stays 2 pixels wide, so it can be seen and clicked.
      const float xb = std::max(x0 + w * static_cast<float>(s.e / D), xa + 2);
      dl->AddRectFilled({xa, y0}, {xb, y1}, im(t % 2 == 0 ? kSliceEven : kSliceOdd));
      const bool selected = t == view.sel && shows_selection;
      if (selected) dl->AddRectFilled({xa, y0}, {xb, y1}, im(kSelectedTint));
      const float f = t < memory.flash.size() ? memory.flash[t] : 0.0f;
      if (f > 0.01f) dl->AddRectFilled({xa, y0}, {xb, y1}, im(accent_at(std::fmin(0.22f * 255.0f * f, 255.0f))));
      dl->AddLine({xa, y0}, {xa, y1}, im(selected ? col::accent : col::outline), 1.0f);
      if (xb - xa > 14) {
        const std::string label = s.name.empty() ? std::to_string(t + 1) : s.name;
        family_text(dl, FontFamily::monospace, {xa + 3, y0 + 7}, kLeftCentre, label, 8.5f,
                    selected ? col::accent : col::dim);
      }
      if (xb - xa > 34 && s.pitch)
        family_text(dl, FontFamily::monospace, {xa + 3, y1 - 7}, kLeftCentre, snib_note_name(*s.pitch), 8.5f, col::dim);
      const Response r = interact({xa, y0}, {xb, y1}, widget_id("snib_cut", view.id_track, std::to_string(t)));
      if (r.clicked) audition_snib_slice(ctx, view.track, command, t, view.mode);
      hover_text(r, snib_slice_hover(s, t));
    }
    const std::size_t C = std::max<std::size_t>(static_cast<std::size_t>(std::max(w, 0.0f)), 1);
    const std::size_t Pn = peaks.columns.size();
    for (std::size_t i = 0; i < C && Pn > 0; ++i) {
      const std::size_t a = i * Pn / C;
      // Each pixel merges its share of the stored columns: 300 pixels over 1200 columns take 4
      // each. On a card wider than that, neighbouring pixels repeat a column.
      const std::size_t b = std::min(Pn, std::max(a + 1, (i + 1) * Pn / C));
      float lo = 0.0f, hi = 0.0f;
      for (std::size_t j = a; j < b; ++j) {
        lo = std::fmin(lo, peaks.columns[j].first);
        hi = std::fmax(hi, peaks.columns[j].second);
      }
      const double time = (static_cast<double>(i) + 0.5) / static_cast<double>(C) * peaks.duration;
      bool inside = false;
      // Slice ends are exclusive, so a time on the border of two touching slices belongs to the
      // later one.
      for (const Slice& s : view.state.slices) inside = inside || (time >= s.s && time < s.e);
      const float x = x0 + static_cast<float>(i) + 0.5f;
      dl->AddLine({x, yc - hi * k}, {x, yc - lo * k}, im(inside ? kWaveInside : kWaveOutside), 1.0f);
    }
    // A negative playhead means there is none to draw.
    if (playhead >= 0.0 && !command.flags[0]) {
      const float x = x0 + w * static_cast<float>(playhead / D);
      dl->AddLine({x, y0}, {x, y1}, im(col::title), 1.5f);
    }
  }
  // Closes the clip pushed at the top, so no path may return before this. The outline comes after
  // it because the clip lies one pixel inside the card.
  ImGui::PopClipRect();
  dl->AddRect(card.min, card.max, im(kCardOutline), 4.0f, 0, 1.0f);
}

void draw_snib_pads(PanelCtx& ctx, ImDrawList* dl, const Rect& area, const SnibView& view,
                    const CommandContext& command, const SnibPanelMemory& memory) {
  const auto [cols, rows] = snib_pad_grid(view.n);
  // Must come before the sizes below: rows is unsigned, and rows - 1 would wrap to a huge number
  // at 0.
  if (rows == 0) return;
  const float W = area.width(), h = area.height();
  const float cw = (W - 4 * static_cast<float>(cols - 1)) / static_cast<float>(cols);
  const float ch = (h - 4 * static_cast<float>(rows - 1)) / static_cast<float>(rows);
  // Key names need pads of 46 pixels: 8 columns in a 400 pixel area give (400 - 28) / 8 = 46.5 and
  // just fit.
  const bool key_names = view.keymap < 2 && cw >= 46;
  const bool shows_selection = view.keymap != 1;
  const bool dimmed = command.flags[0];
  for (std::size_t i = 0; i < view.n; ++i) {
    const Slice& s = view.state.slices[i];
    const float x = area.min.x + static_cast<float>(i % cols) * (cw + 4);
    const float y = area.min.y + static_cast<float>(i / cols) * (ch + 4);
    const float f = i < memory.flash.size() ? memory.flash[i] : 0.0f;
    const float g = dimmed ? 0.0f : 0.85f * f;
    auto channel = [g](float base, float span) {
      return static_cast<std::uint8_t>(std::clamp<long>(round_to<long>(base + span * g), 0, 255));
    };
    // Blends from a dark grey at rest to roughly (219, 107, 56) at full flash, where g is 0.85.
    const Rgba fill{channel(18, 237), channel(21, 101), channel(26, 35), 255};
    dl->AddRectFilled({x, y}, {x + cw, y + ch}, im(fill), 4.0f);
    const bool selected = i == view.sel && shows_selection;
    dl->AddRect({x, y}, {x + cw, y + ch}, im(selected ? col::accent : col::outline), 4.0f, 0, selected ? 1.5f : 1.0f);
    const bool bright = f > 0.5f;
    family_text(dl, FontFamily::monospace, {x + 6, y + 9}, kLeftCentre, std::to_string(i + 1), 10.5f,
                bright ? col::on_bright : selected ? col::accent : col::title);
    if (key_names)
      family_text(dl, FontFamily::monospace, {x + cw - 5, y + 9}, kRightCentre,
                  snib_note_name(36.0 + static_cast<double>(i)), 8.5f, bright ? col::on_bright : col::dim);
    if (ch > 34) {
      const std::string label = !s.name.empty() ? s.name : s.pitch ? snib_note_name(*s.pitch) : "\xC2\xB7";
      // Leaves 28 pixels on the right of a reversed slice so its label is cut short before the REV
      // mark.
      const Rect box{{x + 6, y + ch - 16}, {x + cw - (s.rev ? 28 : 5), y + ch - 2}};
      if (box.width() > 4) elided_text(dl, box, label, 10.0f, bright ? col::on_bright : col::subtitle);
    }
    if (s.rev)
      family_text(dl, FontFamily::monospace, {x + cw - 5, y + ch - 9}, kRightCentre, "REV", 8.0f,
                  bright ? col::on_bright : col::dim);
    const Response r = interact({x, y}, {x + cw, y + ch}, widget_id("snib_pad", view.id_track, std::to_string(i)));
    if (r.clicked) audition_snib_slice(ctx, view.track, command, i, view.mode);
    // The right button is tested separately and only over this pad. Sending the opposite of s.rev
    // makes a second right-click undo the first.
    if (r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
      ctx.run_command_sync("snib_slice", Json{{"target", view.track}, {"slice", i}, {"reverse", !s.rev}});
    hover_text(r, "Click to hear (and pick it for the keys). Right-click to reverse it.");
  }
}

}  // namespace hm
