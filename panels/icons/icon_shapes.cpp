// The picture of every icon kind, in icon units (x right, y down, about ±6.5 around the centre).
#include <cmath>
#include <numbers>

#include "panels/icons/icons.h"

namespace hm {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
using P = ImVec2;

// On the diagonal the circle ends at -1.2 + 4.3 * 0.707, about 1.84, so the handle starts just
// outside it. ZoomIn draws its plus around the same centre, so moving the lens means moving the
// plus too.
void search(const IconPen& p) {
  p.circle(-1.2f, -1.2f, 4.3f);
  p.line({2, 2}, {6, 6});
}

// The black keys are 2.2 wide and centred on the dividing lines at -2 and 2.
void piano(const IconPen& p) {
  p.rect_outline(-6, -5, 6, 5, 1.5f);
  p.line({-2, -5}, {-2, 5});
  p.line({2, -5}, {2, 5});
  p.fill_rect(-3.1f, -5, -0.9f, 0.8f, 0.5f);
  p.fill_rect(0.9f, -5, 3.1f, 0.8f, 0.5f);
}

// Maps its corners itself and draws straight to the draw list, because the cells that aren't lit
// need a second colour besides the pen's own.
void step_grid(const IconPen& p) {
  static constexpr float kRows[] = {-5.0f, -1.4f, 2.2f};
  static constexpr float kCols[][2] = {{-6.2f, -3.8f}, {-2.8f, -0.4f}, {0.6f, 3.0f}, {4.0f, 6.4f}};
  static constexpr bool kLit[3][4] = {{true, false, false, true}, {false, true, false, false}, {true, false, true, true}};
  // Takes each channel down to 35%, so 200 becomes 70. Alpha is dimmed as well, which makes the
  // unlit cells both darker and more transparent.
  auto dim = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::fmin(std::round(c * 0.35f), 255.0f)); };
  const Rgba dimmed{dim(p.colour.r), dim(p.colour.g), dim(p.colour.b), dim(p.colour.a)};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      const P a = p.map({kCols[c][0], kRows[r]}), b = p.map({kCols[c][1], kRows[r] + 2.6f});
      if (kLit[r][c]) {
        p.dl->AddRectFilled(a, b, to_im_color(p.colour), std::round(0.5f * p.scale));
      } else {
        p.dl->AddRectFilled(a, b, to_im_color(dimmed), 1.0f);
      }
    }
  }
}

// Builds the star from two crossed diamonds, one tall and one wide; `r` is the reach of the points
// and `w` the half thickness. Each diamond is convex, while the outline of the whole star isn't.
void sparkle(const IconPen& p, float cx, float cy, float r, float w) {
  const P vertical[] = {{cx, cy - r}, {cx + w, cy}, {cx, cy + r}, {cx - w, cy}};
  const P horizontal[] = {{cx - r, cy}, {cx, cy - w}, {cx + r, cy}, {cx, cy + w}};
  p.fill_polygon(vertical);
  p.fill_polygon(horizontal);
}

void sparkles(const IconPen& p) {
  sparkle(p, -1.5f, 1.0f, 5.5f, 1.1f);
  sparkle(p, 4.2f, -4.2f, 2.4f, 0.6f);
}

void folder(const IconPen& p) {
  const P outline[] = {{-6.5f, -4.5f}, {-2, -4.5f}, {-0.5f, -3}, {6.5f, -3}, {6.5f, 5}, {-6.5f, 5}};
  p.closed_polyline(outline);
}

// Left open at the top so that the arrows of Upload and Download can pass through.
void tray(const IconPen& p) {
  const P t[] = {{-6, 2}, {-6, 6}, {6, 6}, {6, 2}};
  p.polyline(t);
}

// Mirroring flips the sign of each x and leaves y alone, so Undo and Redo share one set of
// numbers. The arc points come back unmirrored and are therefore flipped one by one.
void undo_shape(const IconPen& p, bool mirrored) {
  const float m = mirrored ? -1.0f : 1.0f;
  // With y down, this half circle runs from the top at (1, -3.5) through the right side to the
  // bottom at (1, 5.5). The two straight lines start at exactly those points.
  const auto points = icon_arc_points(1, 1, 4.5f, -kPi / 2, kPi / 2);
  std::vector<P> arc;
  for (const P& q : points) arc.push_back({m * q.x, q.y});
  p.polyline(arc);
  p.line({m * 1, -3.5f}, {m * -2.5f, -3.5f});
  p.line({m * 1, 5.5f}, {m * -4, 5.5f});
  const P head[] = {{m * -5.5f, -3.5f}, {m * -2.5f, -6.2f}, {m * -2.5f, -0.8f}};
  p.fill_polygon(head);
}

// Tips and inner corners alternate, starting at the top tip. They lie 6.5 and 2.9 from the centre
// (0, 0.5), not from the origin. The reference parameter makes the compiler reject an array of any
// other length.
void star_points(P (&out)[10]) {
  static const P kStar[10] = {{0, -6},           {1.7046f, -1.8461f}, {6.1819f, -1.5086f}, {2.7581f, 1.3961f},
                                  {3.8206f, 5.7586f}, {0, 3.4f},           {-3.8206f, 5.7586f}, {-2.7581f, 1.3961f},
                                  {-6.1819f, -1.5086f}, {-1.7046f, -1.8461f}};
  for (int i = 0; i < 10; ++i) out[i] = kStar[i];
}

// Gives n + 1 points with both ends included, so `n` must not be zero. `cycles` counts the waves
// over the whole width. Because y grows downwards, a positive amplitude dips below the middle line
// first. With 1.5 cycles the last point is back on that line.
std::vector<P> wave(float x0, float x1, float y, float amplitude, float cycles, int n) {
  std::vector<P> out;
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    out.push_back({x0 + (x1 - x0) * t, y + amplitude * std::sin(2 * kPi * cycles * t)});
  }
  return out;
}

}  // namespace

// There is no default case: a kind without a branch draws nothing, and compilers can warn about an
// enumerator that was left out. Coordinates stay in icon units here.
void draw_icon_shape(const IconPen& p, IconKind kind) {
  switch (kind) {
    case IconKind::Play: {
      const P t[] = {{-4, -5.5f}, {5.5f, 0}, {-4, 5.5f}};
      p.fill_polygon(t);
      break;
    }
    case IconKind::Stop: p.fill_rect(-4.5f, -4.5f, 4.5f, 4.5f, 1); break;
    case IconKind::Record: p.dot(0, 0, 5); break;
    case IconKind::SkipBack: {
      p.fill_rect(-5.5f, -5, -3.5f, 5, 0);
      const P t[] = {{5, -5}, {5, 5}, {-2.5f, 0}};
      p.fill_polygon(t);
      break;
    }
    case IconKind::Refresh: {
      // Covers three quarters of a circle, from -27 to 243 degrees, which leaves the opening at
      // the top. The arrowhead sits at the right end of that opening.
      p.arc(0, 0, 5, -0.15f * kPi, 1.35f * kPi);
      const P t[] = {{1.2f, -7.6f}, {5.4f, -4.6f}, {0.6f, -2.6f}};
      p.fill_polygon(t);
      break;
    }
    case IconKind::Metronome: {
      const P body[] = {{-2, -6}, {2, -6}, {5, 6}, {-5, 6}};
      p.closed_polyline(body);
      p.line({0, 3}, {4, -4.5f});
      break;
    }
    case IconKind::Undo: undo_shape(p, false); break;
    case IconKind::Redo: undo_shape(p, true); break;
    case IconKind::Pointer: {
      // The pointer's outline has an inward corner at (-1, 1.5), so it is filled as two triangles
      // that share the edge from the tip to that corner.
      const P a[] = {{-4, -6}, {-4, 4}, {-1, 1.5f}};
      const P b[] = {{-4, -6}, {-1, 1.5f}, {3, 1.5f}};
      p.fill_polygon(a);
      p.fill_polygon(b);
      p.line({-1, 1.5f}, {1.5f, 6});
      break;
    }
    case IconKind::BlockBetweenBars:
      p.line({-6, -6}, {-6, 6});
      p.line({6, -6}, {6, 6});
      p.fill_rect(-3.5f, -3, 3.5f, 3, 1.2f);
      break;
    case IconKind::Split: {
      p.line({0, -6}, {0, 6});
      const P l[] = {{-6, -3.5f}, {-1.5f, 0}, {-6, 3.5f}};
      const P r[] = {{6, -3.5f}, {6, 3.5f}, {1.5f, 0}};
      p.fill_polygon(l);
      p.fill_polygon(r);
      break;
    }
    case IconKind::Pencil: {
      const P body[] = {{-5.5f, 5.5f}, {-4.6f, 2.4f}, {3, -5.2f}, {5.2f, -3}, {-2.4f, 4.6f}};
      p.closed_polyline(body);
      p.line({1.2f, -3.4f}, {3.4f, -1.2f});
      break;
    }
    case IconKind::CircleSlash:
      p.centre_circle(5.5f);
      // 5.5 * 0.707 is about 3.9, so the slash ends on the ring.
      p.line({-3.9f, 3.9f}, {3.9f, -3.9f});
      break;
    case IconKind::ZoomIn:
      search(p);
      p.line({-3.2f, -1.2f}, {0.8f, -1.2f});
      p.line({-1.2f, -3.2f}, {-1.2f, 0.8f});
      break;
    case IconKind::Bars: {
      // Each pair is an x position and half the height of the bar; the bar runs the same distance
      // above and below the middle.
      static constexpr float kBars[][2] = {{-6, 1.5f}, {-3.6f, 4}, {-1.2f, 6.5f}, {1.2f, 3}, {3.6f, 5}, {6, 2}};
      for (const auto& b : kBars) p.line({b[0], -b[1]}, {b[0], b[1]});
      break;
    }
    case IconKind::Piano:
    case IconKind::Piano2: piano(p); break;
    case IconKind::Drum:
      p.rect_outline(-5.5f, -1, 5.5f, 6, 2);
      p.line({-5.5f, 1.5f}, {5.5f, 1.5f});
      p.line({-4.5f, -6}, {-0.6f, -1.6f});
      p.line({4.5f, -6}, {0.6f, -1.6f});
      break;
    case IconKind::Merge: {
      // All three lines end at (1, 0), where the short shaft into the arrowhead begins.
      for (float y : {-5.0f, 0.0f, 5.0f}) p.line({-7, y}, {1, 0});
      p.line({1, 0}, {4, 0});
      const P head[] = {{7.5f, 0}, {3.5f, 3}, {3.5f, -3}};
      p.fill_polygon(head);
      break;
    }
    case IconKind::SineScreen: {
      p.rect_outline(-6.5f, -5, 6.5f, 5, 1.5f);
      std::vector<P> sine;
      // Thirteen points 0.75 apart draw one full wave from -4.5 to 4.5. The minus sign makes it
      // rise first, as up is negative: at i = 3 the point is (-2.25, -2.6).
      for (int i = 0; i <= 12; ++i) sine.push_back({0.75f * i - 4.5f, -2.6f * std::sin(2 * kPi * i / 12.0f)});
      p.polyline(sine);
      break;
    }
    case IconKind::Dial:
      p.centre_circle(5.5f);
      p.line({0, 0}, {3, -3});
      p.dot(0, 0, 1.2f);
      break;
    case IconKind::ThreeBoxes:
      p.rect_outline(-6.5f, -2, -2.5f, 2, 1);
      p.rect_outline(-2, -2, 2, 2, 1);
      p.rect_outline(2.5f, -2, 6.5f, 2, 1);
      break;
    case IconKind::StepGrid:
    case IconKind::StepGrid2: step_grid(p); break;
    case IconKind::EqCurve: {
      p.line({-6.5f, 4.5f}, {6.5f, 4.5f});
      std::vector<P> curve;
      for (int i = 0; i <= 16; ++i) {
        const float x = -6.5f + 13.0f * i / 16.0f;
        // Two bell curves shape the line around y = 0.5. The rise is subtracted and lifts it to
        // about -3.3 near x = -2.5; the dip is added and lowers it to about 3.3 near x = 3, still
        // above the axis at 4.5.
        const float rise = 3.8f * std::exp(-std::pow((x + 2.5f) / 1.6f, 2.0f));
        const float dip = 2.8f * std::exp(-std::pow((x - 3) / 1.4f, 2.0f));
        curve.push_back({x, 0.5f - rise + dip});
      }
      p.polyline(curve);
      break;
    }
    case IconKind::Graph: {
      const P axes[] = {{-6, -6}, {-6, 6}, {6, 6}};
      const P rising[] = {{-4, 4}, {-1, 0}, {1.5f, 1.5f}, {5.5f, -4.5f}};
      p.polyline(axes);
      p.polyline(rising);
      break;
    }
    case IconKind::Broadcast:
      p.dot(-5, 0, 1.2f);
      // The three arcs share the dot as their centre and reach x = -2, 2 and 6. The sweep narrows
      // as the radius grows, which holds down the height of the outer ones.
      p.arc(-5, 0, 3, -0.4f * kPi, 0.4f * kPi);
      p.arc(-5, 0, 7, -0.36f * kPi, 0.36f * kPi);
      p.arc(-5, 0, 11, -0.3f * kPi, 0.3f * kPi);
      break;
    case IconKind::Folder: folder(p); break;
    case IconKind::FolderWave: {
      folder(p);
      const P zig[] = {{-4, 2}, {-2, 0}, {0, 2.5f}, {2, -0.5f}, {4, 2}};
      p.polyline(zig);
      break;
    }
    case IconKind::Save: {
      const P disk[] = {{-6, -6}, {3.5f, -6}, {6, -3.5f}, {6, 6}, {-6, 6}};
      p.closed_polyline(disk);
      p.rect_outline(-3.5f, 1, 3.5f, 6, 0.5f);
      p.rect_outline(-3, -6, 2, -2.5f, 0);
      break;
    }
    case IconKind::Upload: {
      tray(p);
      // The shaft ends at -4, inside the arrowhead that starts at -2.5, so the fill covers the
      // join. Download does the same the other way up.
      p.line({0, 3}, {0, -4});
      const P head[] = {{0, -6.5f}, {3.5f, -2.5f}, {-3.5f, -2.5f}};
      p.fill_polygon(head);
      break;
    }
    case IconKind::Download: {
      tray(p);
      p.line({0, -6}, {0, 1});
      const P head[] = {{0, 3.5f}, {-3.5f, -0.5f}, {3.5f, -0.5f}};
      p.fill_polygon(head);
      break;
    }
    case IconKind::Search: search(p); break;
    case IconKind::Star: {
      P star[10];
      star_points(star);
      p.closed_polyline(star);
      break;
    }
    case IconKind::StarFilled: {
      P star[10];
      star_points(star);
      // The star isn't convex, so it is filled as a fan of ten triangles around its centre (0,
      // 0.5). The modulo joins the last point to the first; without it the tenth triangle would
      // read past the array.
      for (int i = 0; i < 10; ++i) {
        const P t[] = {{0, 0.5f}, star[i], star[(i + 1) % 10]};
        p.fill_polygon(t);
      }
      break;
    }
    case IconKind::Plus:
      p.line({-5, 0}, {5, 0});
      p.line({0, -5}, {0, 5});
      break;
    case IconKind::Cross:
      p.line({-4, -4}, {4, 4});
      p.line({-4, 4}, {4, -4});
      break;
    case IconKind::ChevronRight: {
      const P c[] = {{-2, -5}, {3, 0}, {-2, 5}};
      p.polyline(c);
      break;
    }
    case IconKind::Microphone:
      p.rect_outline(-2.5f, -6.5f, 2.5f, 1.5f, 2.5f);
      // With y down, 0 to pi is the lower half of the circle. Its lowest point, -1 + 4.5 = 3.5, is
      // where the stand begins.
      p.arc(0, -1, 4.5f, 0, kPi);
      p.line({0, 3.5f}, {0, 6.5f});
      p.line({-2.5f, 6.5f}, {2.5f, 6.5f});
      break;
    case IconKind::Speaker: {
      p.fill_rect(-6, -2, -3.5f, 2, 0);
      const P cone[] = {{-3.5f, -2}, {0, -5.5f}, {0, 5.5f}, {-3.5f, 2}};
      p.fill_polygon(cone);
      p.arc(0, 0, 3, -0.3f * kPi, 0.3f * kPi);
      p.arc(0, 0, 5.8f, -0.3f * kPi, 0.3f * kPi);
      break;
    }
    case IconKind::Keyboard:
      p.rect_outline(-6.5f, -4.5f, 6.5f, 4.5f, 1.5f);
      for (float x : {-4.0f, -1.3f, 1.3f, 4.0f}) p.dot(x, -1.5f, 0.75f);
      p.line({-3, 2}, {3, 2});
      break;
    case IconKind::CommandKey:
      p.rect_outline(-2, -2, 2, 2, 0);
      for (float x : {-4.0f, 4.0f}) {
        for (float y : {-4.0f, 4.0f}) p.circle(x, y, 2);
      }
      break;
    case IconKind::Help: {
      p.centre_circle(6);
      // The hook goes from the left over the top and ends 45 degrees past the right side. The stem
      // starts at hook.back(), so the two stay joined if the arc changes.
      const auto hook = icon_arc_points(0, -1.5f, 2.2f, kPi, 2.25f * kPi);
      p.polyline(hook);
      const P stem[] = {hook.back(), {0, 1.2f}, {0, 2}};
      p.polyline(stem);
      p.dot(0, 4, 0.9f);
      break;
    }
    case IconKind::Sparkles:
    case IconKind::Sparkles2: sparkles(p); break;
    case IconKind::Sliders: {
      // Each pair is the x of a track and the y of the handle centred on it.
      static constexpr float kKnobs[][2] = {{-4, 2}, {0, -3}, {4, 0.5f}};
      for (const auto& k : kKnobs) {
        p.line({k[0], -6}, {k[0], 6});
        p.fill_rect(k[0] - 1.4f, k[1] - 1.2f, k[0] + 1.4f, k[1] + 1.2f, 0.8f);
      }
      break;
    }
    case IconKind::Drop: {
      std::vector<P> outline, ripple;
      for (int i = 0; i <= 24; ++i) {
        // The last point repeats the first, which closes the outline without a closed polyline.
        // The width factor grows from 0.62 at the top to 0.62 + 0.19 * 2 = 1 at the bottom, so the
        // upper half comes out narrower. At a quarter turn x is 5.6 * 0.81, about 4.5.
        const float a = 2 * kPi * i / 24.0f;
        outline.push_back({5.6f * std::sin(a) * (0.62f + 0.19f * (1 - std::cos(a))),
                           -6.4f * std::cos(a) + 0.6f * (1 - std::fabs(std::cos(a)))});
      }
      for (int i = 0; i <= 14; ++i) {
        const float t = i / 14.0f;
        // One wave around y = -1 that loses strength from left to right: its amplitude falls from
        // 2.4 to 2.4 * 0.4 = 0.96.
        ripple.push_back({7.2f * t - 3.6f, 2.4f * (1 - 0.6f * t) * std::sin(-2 * kPi * t) - 1});
      }
      p.polyline(outline);
      p.polyline(ripple);
      break;
    }
    case IconKind::CrackedCircle: {
      p.centre_circle(6);
      const P zig[] = {{-1, -6}, {1, -2.5f}, {-1, 0}, {1, 2.5f}, {-1, 6}};
      p.polyline(zig);
      p.dot(3, -1, 0.9f);
      p.dot(3.5f, 2, 0.9f);
      break;
    }
    case IconKind::ArcOverWaves:
      p.arc(3.5f, -4.5f, 2.2f, 0, kPi);
      p.polyline(wave(-6, 6, 0.5f, 1.1f, 1.5f, 16));
      p.polyline(wave(-6, 6, 4, 1.1f, 1.5f, 16));
      break;
    case IconKind::WaveDots: {
      p.polyline(wave(-6.5f, 6.5f, 4.5f, 1.2f, 2, 20));
      static constexpr float kColumns[] = {-3.5f, 0, 3.5f};
      for (int c = 0; c < 3; ++c) {
        // Column c gets c + 1 dots, stacked upwards in steps of 2.6, so the third column tops out
        // at 1.5 - 5.2 = -3.7.
        for (int d = 0; d <= c; ++d) p.dot(kColumns[c], 1.5f - 2.6f * d, 0.85f);
      }
      break;
    }
    case IconKind::Plug:
      p.rect_outline(-4, -2, 4, 3.5f, 1.5f);
      p.line({-2, -2}, {-2, -6});
      p.line({2, -2}, {2, -6});
      p.line({0, 3.5f}, {0, 6.5f});
      break;
    case IconKind::Window:
      p.rect_outline(-6.5f, -5.5f, 6.5f, 5.5f, 1.5f);
      p.line({-6.5f, -2.5f}, {6.5f, -2.5f});
      p.dot(-4.5f, -4, 0.8f);
      break;
    case IconKind::Expand: {
      p.line({-1, -1}, {-5.5f, -5.5f});
      p.line({1, 1}, {5.5f, 5.5f});
      const P a[] = {{-5.5f, -2}, {-5.5f, -5.5f}, {-2, -5.5f}};
      const P b[] = {{5.5f, 2}, {5.5f, 5.5f}, {2, 5.5f}};
      p.polyline(a);
      p.polyline(b);
      break;
    }
    case IconKind::ChevronDownBar: {
      const P c[] = {{-4.5f, -4}, {0, 0.5f}, {4.5f, -4}};
      p.polyline(c);
      p.line({-5, 4}, {5, 4});
      break;
    }
    case IconKind::CalmyrMark:
    case IconKind::PellumMark: break;  // images, drawn by draw_icon
  }
}

}  // namespace hm
