// The body of the Pellum panel: the fretboard of a fretted instrument, the description card of
// any other, and the keyboard under either; clicks audition notes or switch articulation.
#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "panels/pellum/pellum_panel.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Draws the body of the panel and turns clicks on it into commands. The panel calls draw_fretboard
// or draw_about_card for the upper area and draw_keyboard below either. Positions come from the
// loaded instrument, while lit strings and keys come from the glow values held in
// PellumPanelState. The fretboard and keyboard register their click area after painting, map the
// mouse position back through the same geometry and run a command synchronously. Nothing here
// changes the panel state.
constexpr Rgba kInlay = rgb(0x2C3035), kFret = rgb(0x4A4F57), kNut = rgb(0x8A9098), kString = rgb(0x6C727B);

// The same list is written out in draw_fretboard for the inlays, so a change here must be made
// there too, or the brighter fret labels and the dots will disagree.
bool marked_fret(int k) {
  for (int m : {3, 5, 7, 9, 12, 15, 17, 19, 21, 24})
    if (k == m) return true;
  return false;
}

// Works on the pitch class: note 61 gives 61 % 12 = 1, a black key. Notes are expected to be
// non-negative, as a negative remainder would match none of the cases.
bool black_key(int note) {
  const int m = note % 12;
  return m == 1 || m == 3 || m == 6 || m == 8 || m == 10;
}

// Centres a one-pixel line on a pixel so that it isn't smeared over two: 10.3 becomes 10.5.
float pixel_line(float x) { return std::round(x) + 0.5f; }

// Searches in list order, so the first entry wins if a note is listed twice.
std::optional<std::size_t> keyswitch_of(const PellumPanelState& state, int note) {
  for (const auto& [n, a] : state.keyswitches)
    if (n == note) return a;
  return std::nullopt;
}

}  // namespace

void draw_about_card(ImDrawList* dl, const Rect& rect, const sampled::LoadedInstrument& instrument) {
  dl->AddRectFilled(rect.min, rect.max, im(pellum::card), 4.0f);
  dl->AddRect({rect.min.x + 0.5f, rect.min.y + 0.5f}, {rect.max.x - 0.5f, rect.max.y - 0.5f}, im(pellum::hairline), 4.0f,
              0, 1.0f);
  // Text too long for the card is cut at its edge rather than running over the keyboard below; the
  // pop after the text must stay paired with this push.
  dl->PushClipRect(rect.min, rect.max, true);
  wrapped_text(dl, {rect.min.x + 12, rect.min.y + 12}, rect.width() - 24, instrument.manifest.about, 12.0f,
               pellum::secondary);
  dl->PopClipRect();
}

void draw_fretboard(PanelCtx& ctx, ImDrawList* dl, const Rect& F, std::string_view track, const PellumPanelState& state,
                    const sampled::LoadedInstrument& instrument, Rgba accent, float hand) {
  // Capped at eight, the number of strings for which update_glows fills glow and fret. The minimum
  // is taken in 64 bits, before the narrowing to int.
  const int S = static_cast<int>(std::min<std::uint64_t>(instrument.string_count, 8));
  const int n = instrument.frets;
  if (S <= 0) return;
  // The margins hold text: 54 points on the left for string names and open notes, 16 below for the
  // fret labels.
  const Rect N{{F.min.x + 54, F.min.y}, {F.max.x - 4, F.max.y - 16}};
  // Leaving here keeps sp above zero, which the click code later divides by.
  if (N.width() <= 1.0f || N.height() <= 1.0f) return;
  const float sp = N.height() / static_cast<float>(S);
  // Width of the open-string column left of the nut. With a 780 point neck and 24 frets it is 780
  // / 26 = 30; the clamp keeps it clickable on small panels and modest on wide ones.
  const float o = std::clamp(N.width() / static_cast<float>(n + 2), 22.0f, 44.0f);
  const float xn = N.min.x + o, L = N.max.x - xn;
  const auto pos = [&](int k) { return fret_x(k, xn, L, n); };
  // Centre of the space a finger presses, between the wires of frets k-1 and k; for k = 0 it is
  // the middle of the open-string column.
  const auto space_mid = [&](int k) { return k == 0 ? (N.min.x + xn) * 0.5f : (pos(k - 1) + pos(k)) * 0.5f; };
  const Rgba neck = state.header_art ? state.header_art->tint : pellum::neck;

  dl->AddRectFilled(F.min, F.max, im(pellum::card), 4.0f);
  dl->AddRectFilled(N.min, N.max, im(neck));
  for (int m : {3, 5, 7, 9, 12, 15, 17, 19, 21, 24}) {
    // Stopping at the first mark beyond the neck relies on the list being in ascending order.
    if (m > n) break;
    const float x = space_mid(m), r = std::clamp((pos(m) - pos(m - 1)) * 0.16f, 3.0f, 7.0f);
    if (m == 12 || m == 24) {
      dl->AddCircleFilled({x, N.min.y + 0.25f * N.height()}, r, im(kInlay));
      dl->AddCircleFilled({x, N.min.y + 0.75f * N.height()}, r, im(kInlay));
    } else {
      dl->AddCircleFilled({x, N.centre().y}, r, im(kInlay));
    }
  }
  // Values below 1 mean there is no hand position to show.
  if (hand >= 1.0f) {
    const int p = round_to<int>(hand);
    // The window spans four frets: a hand at 5 gives a = 4 and e = 8, shading from wire 4 to wire
    // 8, which is the spaces of frets 5 to 8. The end is cut at the last fret.
    const int a = std::max(p, 1) - 1, e = std::min(p + 3, n);
    dl->AddRectFilled({pos(a), N.min.y}, {pos(e), N.max.y}, im(lerp_color(neck, accent, 0.07f)));
    if (sp >= 24.0f) spaced_label(dl, {pos(a) + 3, N.min.y + 7}, kLeftCentre, "HAND", lerp_color(pellum::quiet, accent, 0.4f));
  }
  for (int k = 1; k <= n; ++k) {
    const float x = pixel_line(pos(k));
    dl->AddLine({x, N.min.y}, {x, N.max.y}, im(kFret), k % 12 == 0 ? 2.0f : 1.0f);
  }
  dl->AddLine({xn, N.min.y}, {xn, N.max.y}, im(kNut), 3.0f);
  // Bounded by the label list as well as the fret count, since the two lengths may differ.
  for (int k = 0; k <= n && k < static_cast<int>(state.fret_labels.size()); ++k)
    family_text(dl, FontFamily::monospace, {space_mid(k), N.max.y + 9}, kCentre, state.fret_labels[static_cast<std::size_t>(k)],
                9.0f, marked_fret(k) ? pellum::secondary : pellum::quiet);
  for (int i = 0; i < S; ++i) {
    // String 0 is drawn at the bottom, so j is the row counted from the top. With six strings,
    // string 0 gets row 5.
    const int j = S - 1 - i;
    const float y = std::round(N.min.y + (static_cast<float>(j) + 0.5f) * sp) + 0.5f;
    // Strings thicken downwards: with six, from 1.0 at the top to 3.2 at the bottom. The max
    // avoids dividing by zero on a one-string instrument.
    const float w = 1.0f + 2.2f * static_cast<float>(j) / static_cast<float>(std::max(S, 2) - 1);
    dl->AddLine({N.min.x, y}, {N.max.x, y}, im(kString), w);
    const std::string_view name = static_cast<std::size_t>(i) < state.string_names.size()
                                      ? std::string_view(state.string_names[static_cast<std::size_t>(i)])
                                      : std::string_view();
    weighted_text(dl, {F.min.x + 10, y}, kLeftCentre, name, std::clamp(0.8f * sp, 8.0f, 13.0f), 600.0f, pellum::light);
    // Unlike string_names, this is indexed without a size check, so open_notes must have an entry
    // for each string drawn.
    const int open = instrument.open_notes[static_cast<std::size_t>(i)];
    if (sp >= 14.0f)
      family_text(dl, FontFamily::monospace, {N.min.x - 8, y}, kRightCentre, pellum_note_name(open), 9.0f, pellum::quiet);
    const float g = state.string_glow[static_cast<std::size_t>(i)];
    const int sf = state.string_fret[static_cast<std::size_t>(i)];
    if (g > 0.01f && sf >= 0) {
      // A reported fret beyond the neck is drawn at the last one, and the note name below follows
      // the clamped fret.
      const int f = std::min(sf, n);
      // The lit part of the string runs from the pressed fret, or from the nut when open, to the
      // right edge.
      const float c = space_mid(f), xs = f == 0 ? xn : pos(f);
      dl->AddLine({xs, y}, {N.max.x, y}, im(lerp_color(kString, accent, g)), w + 1.2f);
      const float r = std::clamp(0.42f * sp, 5.0f, 15.0f);
      // Starts at a quarter of the accent so that a fading dot still stands out from the neck; a
      // full glow gives the pure accent.
      dl->AddCircleFilled({c, y}, r, im(lerp_color(neck, accent, 0.25f + 0.75f * g)));
      dl->AddCircle({c, y}, r, im(lerp_color(pellum::hairline, accent, 0.8f)), 0, 1.0f);
      family_text(dl, FontFamily::monospace, {c, y}, kCentre, pellum_note_name(open + f), std::clamp(0.8f * r, 8.0f, 11.0f),
                  rgb(0x12100B));
    }
  }
  // The click area is the neck alone, so the string names and fret labels around it don't respond.
  const Response r = interact(N.min, N.max, widget_id("sm_board", "plugin", ""));
  if (r.clicked) {
    const ImVec2 p = ImGui::GetIO().MousePos;
    // With rows 20 points high, a click 50 below the top gives row 2, and with six strings that is
    // string 3. The clamp keeps a click on the bottom edge in the last row.
    const int row = std::clamp(floor_to<int>((p.y - N.min.y) / sp), 0, S - 1);
    const int i = S - 1 - row;
    std::optional<int> fret;
    if (p.x >= N.min.x && p.x < xn) fret = 0;
    // Spaces are half-open, so a click on a wire belongs to the fret on its right. A click beyond
    // the last wire leaves fret empty and sends nothing.
    for (int k = 1; k <= n && !fret; ++k)
      if (p.x >= pos(k - 1) && p.x < pos(k)) fret = k;
    if (fret)
      ctx.run_command_sync("sampled_audition", Json{{"track", std::string(track)},
                                                    {"note", instrument.open_notes[static_cast<std::size_t>(i)] + *fret},
                                                    {"string", row + 1},
                                                    {"velocity", 96}});
  }
  hover_text(r, "Click a fret to hear the note on that string");
  dl->AddRect({F.min.x + 0.5f, F.min.y + 0.5f}, {F.max.x - 0.5f, F.max.y - 0.5f}, im(pellum::hairline), 4.0f, 0, 1.0f);
}

void draw_keyboard(PanelCtx& ctx, ImDrawList* dl, const Rect& K, std::string_view track, const PellumPanelState& state,
                   const sampled::LoadedInstrument& instrument, Rgba accent, int playing_articulation) {
  // A high end below the low one is raised to it, so the span holds at least one key.
  const int lo = state.keyboard_low, hi = std::max<int>(state.keyboard_high, lo);
  const int range_lo = instrument.manifest.range.first, range_hi = instrument.manifest.range.second;
  // A negative index means no articulation is reported; the first one is then shown as current.
  const std::size_t playing = playing_articulation < 0 ? 0 : static_cast<std::size_t>(playing_articulation);
  int whites = 0;
  // White keys share the width equally. Notes 36 to 60 hold 15 of them, so a 600 point keyboard
  // gives 40 points to each.
  for (int k = lo; k <= hi; ++k) whites += black_key(k) ? 0 : 1;
  const float ww = K.width() / static_cast<float>(std::max(whites, 1));
  const auto glow = [&](int k) {
    // A note outside the glow list, or a list not yet filled, counts as dark.
    return static_cast<std::size_t>(k) < state.key_glow.size() ? state.key_glow[static_cast<std::size_t>(k)] : 0.0f;
  };
  const auto playable = [&](int k) { return k >= range_lo && k <= range_hi; };

  dl->AddRectFilled(K.min, K.max, im(pellum::card), 3.0f);
  int column = 0;
  // White keys are painted in a first pass and black ones in a second, because the black keys
  // overlap their neighbours.
  for (int k = lo; k <= hi; ++k) {
    if (black_key(k)) continue;
    const float x = K.min.x + static_cast<float>(column) * ww;
    const auto ks = keyswitch_of(state, k);
    // Being a keyswitch outranks being playable, and the current articulation's key gets the
    // stronger tint.
    const Rgba base = ks ? (*ks == playing ? lerp_color(rgb(0xC8CED2), accent, 0.75f) : lerp_color(rgb(0x9A9EA6), accent, 0.35f))
                         : playable(k) ? rgb(0xC8CCD2) : rgb(0x4A4E55);
    dl->AddRectFilled({x + 0.5f, K.min.y}, {x + ww - 0.5f, K.max.y}, im(lerp_color(base, accent, glow(k))), 1.0f);
    if (ww >= 9.0f && k % 12 == 0)
      family_text(dl, FontFamily::monospace, {x + ww * 0.5f, K.max.y - 6}, kCentre, pellum_note_name(k), 7.5f, rgb(0x303338));
    ++column;
  }
  column = 0;
  for (int k = lo; k <= hi; ++k) {
    if (!black_key(k)) {
      ++column;
      continue;
    }
    if (k == lo) continue;  // a span always starts on a C; nothing to sit on
    // By now column counts the white keys already passed, so b is the border between two of them:
    // for the C sharp after the first C it is one key width in.
    const float b = K.min.x + static_cast<float>(column) * ww;
    const Rgba base = keyswitch_of(state, k) ? lerp_color(rgb(0x222528), accent, 0.55f)
                      : playable(k)          ? rgb(0x1A1C1F)
                                             : rgb(0x26282C);
    dl->AddRectFilled({b - 0.32f * ww, K.min.y}, {b + 0.32f * ww, K.min.y + 0.6f * K.height()},
                      im(lerp_color(base, accent, glow(k))), 1.0f);
  }
  dl->AddRect({K.min.x + 0.5f, K.min.y + 0.5f}, {K.max.x - 0.5f, K.max.y - 0.5f}, im(pellum::hairline), 3.0f, 0, 1.0f);

  const Response r = interact(K.min, K.max, widget_id("sm_keys", "plugin", ""));
  if (r.clicked) {
    // Columns count white keys, so a click picks the white key whose column it falls in. From note
    // 36, column 2 is note 40. A column past the last key leaves key at -1.
    const int col = floor_to<int>((ImGui::GetIO().MousePos.x - K.min.x) / ww);
    int key = -1, c = 0;
    for (int k = lo; k <= hi && col >= 0; ++k) {
      if (black_key(k)) continue;
      if (c++ == col) {
        key = k;
        break;
      }
    }
    if (key >= 0) {
      // A keyswitch whose index lies outside the articulation list isn't sent; the key is then
      // treated as an ordinary note.
      if (const auto ks = keyswitch_of(state, key); ks && *ks < instrument.articulations.size()) {
        ctx.run_command_sync("sampled_articulation",
                             Json{{"track", std::string(track)}, {"articulation", instrument.articulations[*ks].id}});
      } else if (playable(key)) {
        ctx.run_command_sync("sampled_audition", Json{{"track", std::string(track)}, {"note", key}, {"velocity", 96}});
      }
    }
  }
  hover_text(r, state.keyswitches.empty() ? "Playable range lit"
                                          : "Tinted keys are keyswitches: playing one switches articulation");
}

}  // namespace hm
