/*
 * Draws one hit of a pad and lets its start point be dragged. Each frame it looks up the loaded
 * hit, works out the span from the pad's stored values and places the marker's grab area there.
 * The drag may send a new start value; the span is then worked out again with the dragged value,
 * and waveform, envelope, marker and ticks are drawn from that second span. The loaded kit
 * supplies the peaks and length, while the pad's manifest entry supplies the layer and hit counts
 * and the file name.
 */
#include "panels/druvon/pad_sample_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/util/number_text.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/pad_controls.h"
#include "panels/druvon/pad_curves.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Indices into the pad's values; the start row must stay the one `pad_sample_span` reads as the
// start point, in milliseconds.
constexpr std::size_t kStartRow = 4, kReverseRow = 15;
constexpr float kStartMaxMs = 500.0f;

// Goes from note to pad index to layer to hit, and gives null as soon as one of them is absent.
// The pointer refers into the kit, so it must not outlive it.
const KitRoundRobin* shown_round_robin(const PlayableKit* kit, std::uint8_t note, std::size_t layer, std::size_t hit) {
  if (!kit || kit->note_map[note] == kNoKitPad || kit->note_map[note] >= kit->pads.size()) return nullptr;
  const KitPad& pad = kit->pads[kit->note_map[note]];
  if (layer >= pad.layers.size() || hit >= pad.layers[layer].round_robins.size()) return nullptr;
  return &pad.layers[layer].round_robins[hit];
}

void outline_box(ImDrawList* dl, const Rect& box) {
  dl->AddRect(box.min, box.max, im(rgb(0x0A0B0C)), 4.0f, 0, 1.0f);
  const Rect out = box.expand(1.0f);
  dl->AddRect(out.min, out.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);
}

// The file a hit of the kit names first, by mic name; empty when the kit has no such hit.
std::string hit_file_name(const PadDef& pad, std::size_t layer, std::size_t hit) {
  if (layer >= pad.layers.size() || hit >= pad.layers[layer].rr.size() || pad.layers[layer].rr[hit].files.empty())
    return {};
  return std::filesystem::path(pad.layers[layer].rr[hit].files.begin()->second).filename().string();
}

}  // namespace

void draw_pad_sample_view(PanelCtx& ctx, ImDrawList* dl, const Rect& box,
                          std::string_view track, const PadDef& pad, const PadValues& values,
                          const PlayableKit* kit, std::size_t layer, std::size_t hit, bool kit_loading) {
  const float x0 = box.min.x, x1 = box.max.x, top = box.min.y, bottom = box.max.y;
  const float mid = (top + bottom) / 2.0f;
  dl->AddRectFilled(box.min, box.max, im(druvon_color::well), 4.0f);
  const Rect inner{{x0 + 10.0f, top + 16.0f}, {x1 - 10.0f, bottom - 16.0f}};
  const float iw = inner.width();
  dl->AddLine({x0 + 10.0f, mid}, {x1 - 10.0f, mid}, im(rgb(0x25282D)), 1.0f);

  // Everything after this branch reads through `rr`, so a hit that isn't loaded ends here, with no
  // marker to grab.
  const KitRoundRobin* rr = shown_round_robin(kit, pad.note, layer, hit);
  if (!rr) {
    family_text(dl, FontFamily::proportional, {(x0 + x1) / 2.0f, mid}, kCentre,
                kit_loading ? "Loading samples\xE2\x80\xA6" : "No sample", 12.0f, druvon_color::grey);
    outline_box(dl, box);
    return;
  }

  // The start marker's drag, placed where the pad's own start point is.
  const PadSampleSpan now = pad_sample_span(values, rr->duration_s, rr->overview.size());
  const float marker_now = x0 + 10.0f + now.envelope.start_frac * iw;
  // The grab area is 14 px wide over the box's full height. The note is part of the id, so the
  // markers of different pads are told apart.
  const Response resp = interact({marker_now - 7.0f, top}, {marker_now + 7.0f, bottom},
                                 widget_id("dru_start", "druvon", std::to_string(pad.note)));
  const float shown_s = now.envelope.shown_s;
  // The inner width stands for the shown seconds: with 0.5 s over 400 px, a 40 px drag moves the
  // start by 50 ms. The result is held to 0 to 500 ms, and the fine flag has no effect here.
  const DragOutcome outcome = DragState::step(resp, values[kStartRow], [&](double start, float dx, float, bool) {
    const double travel = iw > 0.0f ? static_cast<double>(dx) / iw : 0.0;
    return std::clamp(start + shown_s * travel * 1000.0, 0.0, static_cast<double>(kStartMaxMs));
  });
  // A commit takes precedence over an interim value, so at most one change goes out per frame.
  if (const auto sent = outcome.commit ? outcome.commit : outcome.send)
    send_pad_set(ctx, track, pad.note, pad_set_value(kStartRow, *sent), outcome.serial);
  if (resp.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);

  // Drawn as it will play, with the marker where the drag has it.
  PadValues drawn = values;
  drawn[kStartRow] = outcome.shown;
  const PadSampleSpan s = pad_sample_span(drawn, rr->duration_s, rr->overview.size());
  const std::span<const std::pair<float, float>> all = rr->overview;
  const bool reversed = values[kReverseRow] > 0.5;
  // A reversed pad plays from the recording's end, so its shown part is the last pairs. Both cuts
  // need `columns` to be no more than the number of pairs.
  const auto shown = reversed ? all.last(s.columns) : all.first(s.columns);
  // Scales the hit's own peak to full height, so quiet hits stay readable; the floor avoids
  // dividing by zero for a silent one.
  const float scale = 1.0f / std::fmax(rr->peak, 0.0001f);
  // The faint pass at full gain goes underneath and the envelope-shaped pass on top, so what the
  // envelope takes away stays visible.
  draw_waveform_peaks(dl, inner, shown, scale, reversed, unit_gain, s.envelope, Rgba{0x26, 0x1C, 0x0B, 0x28});
  draw_waveform_peaks(dl, inner, shown, scale, reversed, pad_envelope_gain, s.envelope, Rgba{0xC2, 0x91, 0x36, 0xCC});
  const auto curve = envelope_curve_points(inner, s.envelope);
  dl->AddPolyline(curve.data(), static_cast<int>(curve.size()), im(druvon_color::accent), ImDrawFlags_None, 1.6f);

  const float x = x0 + 10.0f + s.envelope.start_frac * iw;
  dl->AddLine({x, top + 4.0f}, {x, bottom - 4.0f}, im(druvon_color::accent), 1.5f);
  dl->AddTriangleFilled({x, top + 4.0f}, {x + 7.0f, top + 4.0f}, {x, top + 11.0f}, im(druvon_color::accent));

  const float step = pad_time_tick_step(s.envelope.shown_s);
  // Starts one step in, so zero has no tick, and an empty span draws none.
  for (float t = step; t < s.envelope.shown_s; t += step) {
    const float tx = x0 + 10.0f + t / s.envelope.shown_s * iw;
    dl->AddLine({tx, bottom - 6.0f}, {tx, bottom - 2.0f}, im(druvon_color::grey), 1.0f);
    family_text(dl, FontFamily::monospace, {tx + 3.0f, bottom - 9.0f}, kLeftCentre,
                step < 1.0f ? format_fixed(t * 1000.0f, 0) + " ms" : format_fixed(t, 0) + " s", 8.5f,
                druvon_color::grey);
  }

  // The hit was found in the loaded kit, but the counts come from the manifest entry, so the layer
  // is checked against that as well.
  if (layer < pad.layers.size()) {
    spaced_label(dl, {x0 + 22.0f, top + 10.0f}, kLeftCentre,
                 "LAYER " + std::to_string(layer + 1) + " OF " + std::to_string(pad.layers.size()) +
                     "  \xC2\xB7  HIT " + std::to_string(hit + 1) + " OF " +
                     std::to_string(pad.layers[layer].rr.size()),
                 druvon_color::dim);
    // Dividing by the ratio turns recording time into heard time: 0.46 s at ratio 2 sounds for 230
    // ms. A start point past the end gives 0.
    const float sounding_ms = std::fmax(s.end_s - s.start_s, 0.0f) / s.ratio * 1000.0f;
    family_text(dl, FontFamily::monospace, {x1 - 10.0f, top + 10.0f}, kRightCentre,
                hit_file_name(pad, layer, hit) + "  \xC2\xB7  sounds " + sounding_text(sounding_ms), 9.0f,
                druvon_color::grey);
  }
  outline_box(dl, box);
}

}  // namespace hm
