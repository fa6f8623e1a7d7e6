/*
 * Shows a card in place of a kit that is not there, with one of three layouts chosen by the
 * install stage: unavailable, failed or in progress. The title and the progress figures are
 * computed by functions that draw nothing, and the card only places their results. Its buttons
 * either open the kit browser through a flag in the panel state or start the install again by
 * command.
 */
#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/druvon_sections.h"
#include "panels/icons/icons.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr double kMiB = 1048576.0;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The card is 132 high and centred, with 20 free on either side until it reaches 460 wide: an area
// 300 wide gives 260. An area narrower than 40 gives width 0, not a negative one.
Rect card_in(const Rect& area) {
  const float w = std::max(0.0f, std::min(area.width() - 40.0f, 460.0f));
  const ImVec2 c = area.centre();
  return {{c.x - w * 0.5f, c.y - 66.0f}, {c.x + w * 0.5f, c.y + 66.0f}};
}

void line(ImDrawList* dl, ImVec2 at, std::string_view text, float size, Rgba colour) {
  family_text(dl, FontFamily::proportional, at, kLeftCentre, text, size, colour);
}

}  // namespace

MissingKitProgress missing_kit_progress(const MissingKit& m) {
  MissingKitProgress out;
  // Only these two stages measure bytes; later ones show a full bar. An unknown total counts as
  // nothing done, which avoids dividing by zero, and the share stops at 1 if more bytes arrive
  // than announced.
  if (m.stage == "waiting" || m.stage == "downloading")
    out.share = m.total == 0 ? 0.0f
                             : static_cast<float>(std::min(1.0, static_cast<double>(m.bytes) / static_cast<double>(m.total)));
  else
    out.share = 1.0f;
  // For 26214400 of 104857600 bytes the share is 0.25 and the text reads "25 / 100 MB".
  const double bytes = static_cast<double>(m.bytes) / kMiB, total = static_cast<double>(m.total) / kMiB;
  if (m.total > 0)
    out.size_text = format_fixed(bytes, 0) + " / " + format_fixed(total, 0) + " MB";
  else if (m.bytes > 0)
    out.size_text = format_fixed(bytes, 0) + " MB";
  else
    out.size_text = "starting";
  return out;
}

std::string missing_kit_title(const MissingKit& m) {
  if (m.stage == "unavailable") return m.title + " isn't installed on this computer.";
  if (m.stage == "failed")
    return m.starter ? std::string("Couldn't download the starter kit. Check your connection.")
                     : "Couldn't download " + m.title + ". Check your connection.";
  // Stages not named here, "waiting" and "downloading" among them, read as "Getting".
  const std::string_view word = m.stage == "done"        ? "Loading"
                                : m.stage == "verifying" ? "Checking"
                                : m.stage == "unpacking" ? "Unpacking"
                                                         : "Getting";
  return std::string(word) + " " + m.title + std::string(kEllipsis);
}

void draw_missing_kit_card(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& area, const MissingKit& m) {
  dl->AddRectFilled(area.min, area.max, im(druvon_color::well), 4.0f);
  const Rect card = card_in(area);
  const float X = card.min.x, Y = card.min.y, X2 = card.max.x, Y2 = card.max.y;
  dl->AddRectFilled(card.min, card.max, im(druvon_color::card), 5.0f);
  dl->AddRect(card.min, card.max, im(druvon_color::outline), 5.0f, 0, 1.0f);
  // Texts stay inside the card on a slim panel.
  ImGui::PushClipRect(card.min, card.max, true);
  const std::string title = missing_kit_title(m);

  // No branch may return early, because the clip rectangle pushed above is popped after the last
  // one.
  if (m.stage == "unavailable") {
    line(dl, {X + 18.0f, Y + 26.0f}, title, 12.5f, druvon_color::text);
    line(dl, {X + 18.0f, Y + 46.0f}, "It isn't in the kit library either. Pick another kit; your pad settings stay.",
         11.0f, druvon_color::dim);
    if (icon_button({{X + 18.0f, Y2 - 46.0f}, {X + 130.0f, Y2 - 18.0f}}, "dru_browse2", "Browse kits", kNoIcon,
                    ButtonStyle::Primary, true)
            .clicked)
      st.browser_open = true;
  } else if (m.stage == "failed") {
    line(dl, {X + 18.0f, Y + 26.0f}, title, 12.5f, druvon_color::text);
    if (m.error) elided_text(dl, {{X + 18.0f, Y + 42.0f}, {X2 - 18.0f, Y + 58.0f}}, *m.error, 10.5f, druvon_color::grey);
    // Retry repeats the install for the same id with `wait` false, and the card changes once a
    // later frame passes in a new stage.
    if (icon_button({{X + 18.0f, Y2 - 46.0f}, {X + 114.0f, Y2 - 18.0f}}, "dru_retry", "Retry", kNoIcon,
                    ButtonStyle::Primary, true)
            .clicked)
      ctx.run_command_sync("druvon_pack_install", Json{{"id", m.id}, {"wait", false}});
    if (icon_button({{X + 122.0f, Y2 - 46.0f}, {X + 234.0f, Y2 - 18.0f}}, "dru_browse", "Browse kits", kNoIcon,
                    ButtonStyle::Secondary, true)
            .clicked)
      st.browser_open = true;
  } else {
    // The editor draws a frame every 16 ms, so the card follows the download by itself.
    line(dl, {X + 18.0f, Y + 26.0f}, title, 13.0f, druvon_color::text);
    line(dl, {X + 18.0f, Y + 46.0f},
         m.starter ? "Your first drum kit is downloading. It plays as soon as it lands."
                   : "This project's kit is downloading. It loads by itself when it lands.",
         11.0f, druvon_color::dim);
    const MissingKitProgress p = missing_kit_progress(m);
    // On a card narrower than 36 the right end would fall left of the start, so the bar shrinks to
    // no width instead.
    const float x0 = X + 18.0f, x1 = std::max(x0, X2 - 18.0f);
    dl->AddRectFilled({x0, Y2 - 42.0f}, {x1, Y2 - 34.0f}, im(druvon_color::well), 4.0f);
    // At share 0 nothing is filled, which leaves the empty track visible.
    if (p.share > 0.0f)
      dl->AddRectFilled({x0, Y2 - 42.0f}, {x0 + (x1 - x0) * p.share, Y2 - 34.0f}, im(druvon_color::accent), 4.0f);
    family_text(dl, FontFamily::monospace, {X2 - 18.0f, Y2 - 20.0f}, kRightCentre, p.size_text, 9.5f,
                druvon_color::grey);
  }
  ImGui::PopClipRect();
}

}  // namespace hm
