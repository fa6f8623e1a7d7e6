// Paints the built-in instrument pictures of the Pellum editor: for each placeholder kind a hero
// (1280 x 426) with its subject towards the right and a dark left side for the header text, and
// a 160 x 160 thumbnail of the same subject. Not part of the build; to remake the pictures:
//
//   g++ -O2 -std=c++20 panels/pellum/art/make_art.cpp -I/usr/include/stb -lstb -o /tmp/make_art
//   /tmp/make_art panels/pellum/art
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Channels run nominally from 0 to 1 but are not clamped here: lit can push them above 1, and
// write clamps them at the end. On the canvases that main draws for turning, -1 marks a pixel no
// shape has touched.
struct Rgb {
  float r, g, b;
};
Rgb hex(unsigned v) { return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f}; }
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float f) { return {a.r * f, a.g * f, a.b * f}; }

float sat(float x) { return std::clamp(x, 0.0f, 1.0f); }
float len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances in subject units (the subject spans about -1..1).
float circle(float x, float y, float cx, float cy, float r) { return len(x - cx, y - cy) - r; }
// hw and hh are half extents, and angle turns the box clockwise on screen because y grows
// downwards. round does not change the outer size: with hw 0.2 and round 0.08, a point 0.2 to the
// side has u = 0.08 and ends at 0.08 - 0.08 = 0, on the edge.
float box(float x, float y, float cx, float cy, float hw, float hh, float angle, float round = 0.0f) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = x - cx, dy = y - cy;
  const float u = std::fabs(c * dx + s * dy) - hw + round, v = std::fabs(-s * dx + c * dy) - hh + round;
  return len(std::max(u, 0.0f), std::max(v, 0.0f)) + std::min(std::max(u, v), 0.0f) - round;
}
// Equals the smaller distance once a and b differ by k or more. Where they are equal it goes k / 4
// lower, which fills the notch between two shapes: k = 0.12 adds 0.03.
float smooth_union(float a, float b, float k) {
  const float h = sat(0.5f + 0.5f * (b - a) / k);
  return b + (a - b) * h - k * h * (1.0f - h);
}

// A picture: the subject is drawn in subject units mapped to pixels by (ox, oy, unit).
struct Canvas {
  int w, h;
  float ox, oy, unit;
  std::vector<Rgb> px;
  Canvas(int w_, int h_, float ox_, float oy_, float unit_) : w(w_), h(h_), ox(ox_), oy(oy_), unit(unit_), px(w_ * h_) {}

  // Paints over what is already there, so a draw function has to go from the rearmost part to the
  // front. sdf gets subject units and must return its distance in them, because the edge softening
  // is scaled by that.
  template <class Sdf, class Shade>
  void fill(Sdf sdf, Shade shade) {
    // One pixel in subject units. Coverage falls from 1 to 0 between half a pixel inside and half
    // a pixel outside the edge; a pixel centre exactly on it gets 0.5.
    const float aa = 1.0f / unit;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const float x = (i + 0.5f - ox) / unit, y = (j + 0.5f - oy) / unit;
        const float d = sdf(x, y);
        const float cover = sat(0.5f - d / aa);
        if (cover <= 0.0f) continue;
        Rgb& p = px[j * w + i];
        p = mix(p, shade(x, y, d), cover);
      }
  }
};

struct Kind {
  const char* name;
  unsigned accent, base;
  float hero_y;  // where the subject's centre sits in the hero, so the header's middle band shows it
  // draws the subject centred on (0, 0), upright, about 2 units tall
  std::function<void(Canvas&, Rgb accent, Rgb base)> subject;
};

// Lit from the upper right: brighter towards +x and -y.
Rgb lit(Rgb c, float x, float y, float amount) { return scale(c, 0.75f + amount * sat(0.5f + 0.35f * x - 0.35f * y)); }

// t runs from -0.5 to 0.5, so spread is the full width of the set at y0, and 60 per cent of it
// remains at y1. A single string takes t = 0, which avoids dividing by n - 1 = 0.
void strings(Canvas& c, float x0, float x1, float y0, float y1, int n, float spread, Rgb colour) {
  for (int k = 0; k < n; ++k) {
    const float t = n > 1 ? (k - (n - 1) * 0.5f) / (n - 1) : 0.0f;
    const float ax = x0 + t * spread, bx = x1 + t * spread * 0.6f;
    c.fill([&](float x, float y) {
      const float u = sat((y - y0) / (y1 - y0));
      // Adding 1 beyond the string's ends lifts the distance far past the half pixel that fill
      // still paints, which cuts the line off there.
      return std::fabs(x - (ax + (bx - ax) * u)) - 0.006f + (y < std::min(y0, y1) || y > std::max(y0, y1) ? 1.0f : 0.0f);
    }, [&](float, float, float) { return colour; });
  }
}

// Neck, head and pegs come first so that the body covers the neck's lower end; bridge, frets and
// strings go on last. The guitar reaches from -1.5 at the head to 0.94 at the bottom, and the
// canvases in main have to hold that range.
void draw_guitar(Canvas& c, Rgb accent, Rgb base, bool bass) {
  const float lower = bass ? 0.46f : 0.5f, upper = bass ? 0.34f : 0.38f;
  const Rgb wood = mix(hex(bass ? 0x3a2a3a : 0x8a5a2c), accent, 0.35f);
  const Rgb neck_wood = hex(0x2a1a10);
  // neck and head
  c.fill([&](float x, float y) { return box(x, y, 0.0f, -0.72f, 0.075f, 0.62f, 0.0f, 0.02f); },
         [&](float x, float y, float) { return lit(neck_wood, x, y, 0.5f); });
  c.fill([&](float x, float y) { return box(x, y, 0.0f, -1.36f, 0.11f, 0.14f, 0.0f, 0.04f); },
         [&](float x, float y, float) { return lit(hex(0x1a120c), x, y, 0.6f); });
  for (int k = 0; k < (bass ? 2 : 3); ++k)
    for (int side = -1; side <= 1; side += 2)
      c.fill([&](float x, float y) { return circle(x, y, side * 0.15f, -1.44f + k * 0.09f, 0.028f); },
             [&](float, float, float) { return hex(0xb8b0a0); });
  // body: two lobes joined
  const auto body = [&](float x, float y) {
    return smooth_union(circle(x, y, 0.0f, 0.42f, lower), circle(x, y, 0.0f, -0.08f, upper), 0.12f);
  };
  // The body grown by 0.02 and painted first; the body itself then covers all but a dark outline
  // of that width.
  c.fill([&](float x, float y) { return body(x, y) - 0.02f; }, [&](float, float, float) { return scale(base, 0.5f); });
  c.fill(body, [&](float x, float y, float d) {
    // d is negative inside, so rim falls from 1 at the edge to 0 at a depth of 0.05, and the wood
    // darkens towards the outline.
    const float rim = sat(1.0f + d / 0.05f);
    return mix(lit(wood, x, y, 0.8f), scale(wood, 0.45f), rim * 0.6f);
  });
  if (bass) {
    c.fill([&](float x, float y) { return box(x, y, 0.0f, 0.28f, 0.16f, 0.05f, 0.0f, 0.02f); },
           [&](float, float, float) { return hex(0x111111); });
  } else {
    c.fill([&](float x, float y) { return circle(x, y, 0.0f, 0.08f, 0.13f); }, [&](float, float, float) { return hex(0x0c0806); });
    c.fill([&](float x, float y) { return std::fabs(circle(x, y, 0.0f, 0.08f, 0.16f)) - 0.012f; },
           [&](float, float, float) { return mix(wood, hex(0xf0e0c0), 0.4f); });
  }
  c.fill([&](float x, float y) { return box(x, y, 0.0f, 0.62f, 0.16f, 0.025f, 0.0f, 0.01f); },
         [&](float, float, float) { return hex(0x1a1008); });
  // frets
  for (int f = 1; f < 12; ++f) {
    const float y = -0.12f - 1.18f * (1.0f - std::pow(2.0f, -f / 12.0f)) / (1.0f - std::pow(2.0f, -12.0f / 12.0f));
    c.fill([&](float x, float yy) { return box(x, yy, 0.0f, y, 0.075f, 0.004f, 0.0f); },
           [&](float, float, float) { return hex(0x9a968e); });
  }
  strings(c, 0.0f, 0.0f, -1.3f, 0.62f, bass ? 4 : 6, bass ? 0.1f : 0.11f, hex(0xd8d2c4));
}

void draw_piano(Canvas& c, Rgb accent, Rgb base) {
  const Rgb black = mix(hex(0x0c0b0b), accent, 0.08f);
  // the lid raised towards the upper right
  c.fill([&](float x, float y) { return box(x, y, 0.05f, -0.45f, 0.9f, 0.03f, -0.42f, 0.02f); },
         [&](float x, float y, float) { return lit(mix(black, accent, 0.25f), x, y, 1.2f); });
  // Painted before the case, which hides the prop's lower end.
  c.fill([&](float x, float y) { return box(x, y, 0.2f, -0.05f, 0.015f, 0.42f, 0.3f); },
         [&](float, float, float) { return hex(0x2a2622); });
  // the case
  c.fill([&](float x, float y) {
    return smooth_union(box(x, y, 0.0f, 0.25f, 0.95f, 0.2f, 0.0f, 0.05f), circle(x, y, 0.7f, 0.15f, 0.28f), 0.1f);
  }, [&](float x, float y, float) { return lit(mix(black, accent, 0.12f), x, y, 1.0f); });
  // the keys
  const float kx0 = -0.9f, kx1 = 0.55f, ky0 = 0.42f, ky1 = 0.58f;
  c.fill([&](float x, float y) { return box(x, y, (kx0 + kx1) / 2, (ky0 + ky1) / 2, (kx1 - kx0) / 2, (ky1 - ky0) / 2, 0.0f); },
         [&](float x, float, float) { return mix(hex(0xe8e2d6), accent, 0.08f + 0.1f * sat(x)); });
  const int n = 24;
  const float kw = (kx1 - kx0) / n;
  for (int k = 1; k < n; ++k)
    c.fill([&](float x, float y) { return box(x, y, kx0 + k * kw, (ky0 + ky1) / 2, 0.003f, (ky1 - ky0) / 2, 0.0f); },
           [&](float, float, float) { return hex(0x8a8478); });
  for (int k = 0; k < n; ++k) {
    const int m = k % 7;
    // Counting white keys from C, remainders 2 and 6 are E and B, which have no black key to their
    // right; the others get one on that boundary. With n = 24 the last key has remainder 23 % 7 =
    // 2, so nothing hangs over the right end.
    if (m == 2 || m == 6) continue;
    c.fill([&](float x, float y) { return box(x, y, kx0 + (k + 1) * kw, ky0 + 0.05f, kw * 0.3f, 0.05f, 0.0f, 0.004f); },
           [&](float, float, float) { return hex(0x121110); });
  }
  // legs
  for (float lx : {-0.8f, 0.75f})
    c.fill([&](float x, float y) { return box(x, y, lx, 0.8f, 0.05f, 0.22f, 0.0f, 0.02f); },
           [&](float x, float y, float) { return lit(black, x, y, 0.8f); });
}

void draw_keys(Canvas& c, Rgb accent, Rgb base) {
  const Rgb shell = mix(hex(0x3a1c10), accent, 0.45f);
  c.fill([&](float x, float y) { return box(x, y, 0.0f, 0.05f, 1.0f, 0.22f, -0.12f, 0.05f); },
         [&](float x, float y, float) { return lit(shell, x, y, 1.0f); });
  const float kx0 = -0.9f, kx1 = 0.9f;
  const int n = 22;
  const float kw = (kx1 - kx0) / n;
  // The shell above has the same tilt, written there as a literal, so both have to change
  // together. A part at distance u along the tilted strip is placed at u * cos(a) and u * sin(a).
  const float a = -0.12f;
  c.fill([&](float x, float y) { return box(x, y, 0.0f, 0.1f, 0.9f, 0.1f, a, 0.01f); },
         [&](float, float, float) { return hex(0xe6e0d2); });
  for (int k = 0; k <= n; ++k) {
    const float u = kx0 + k * kw;
    c.fill([&](float x, float y) { return box(x, y, u * std::cos(a), 0.1f + u * std::sin(a), 0.0035f, 0.1f, a); },
           [&](float, float, float) { return hex(0x7a746a); });
  }
  for (int k = 0; k < n; ++k) {
    const int m = k % 7;
    if (m == 2 || m == 6) continue;
    const float u = kx0 + (k + 1) * kw;
    c.fill([&](float x, float y) {
      return box(x, y, u * std::cos(a) + 0.04f * std::sin(a), 0.05f + u * std::sin(a), kw * 0.3f, 0.055f, a, 0.004f);
    }, [&](float, float, float) { return hex(0x15120f); });
  }
  // knobs on the panel above the keys
  for (int k = 0; k < 6; ++k) {
    const float u = -0.6f + k * 0.22f;
    c.fill([&](float x, float y) { return circle(x, y, u * std::cos(a) + 0.14f * std::sin(a), -0.08f + u * std::sin(a), 0.035f); },
           [&](float x, float y, float) { return lit(hex(0x222020), x, y, 1.5f); });
  }
  // the stand
  c.fill([&](float x, float y) { return box(x, y, -0.3f, 0.6f, 0.025f, 0.4f, 0.35f); },
         [&](float, float, float) { return hex(0x1a1816); });
  c.fill([&](float x, float y) { return box(x, y, 0.3f, 0.55f, 0.025f, 0.4f, -0.35f); },
         [&](float, float, float) { return hex(0x1a1816); });
}

void draw_microphone(Canvas& c, Rgb accent, Rgb base) {
  const Rgb metal = mix(hex(0x9a968f), accent, 0.3f);
  // stand and clip
  c.fill([&](float x, float y) { return box(x, y, 0.0f, 0.75f, 0.025f, 0.35f, 0.0f); },
         [&](float, float, float) { return hex(0x1c1a18); });
  // A ring with its upper half removed: adding 1 where y is below 0.28 in value leaves a U around
  // the body.
  c.fill([&](float x, float y) { return std::fabs(circle(x, y, 0.0f, 0.28f, 0.32f)) - 0.025f + (y < 0.28f ? 1.0f : 0.0f); },
         [&](float x, float y, float) { return lit(hex(0x2a2826), x, y, 1.0f); });
  // body
  c.fill([&](float x, float y) { return box(x, y, 0.0f, 0.15f, 0.2f, 0.3f, 0.0f, 0.08f); },
         [&](float x, float y, float) { return lit(mix(hex(0x201e1c), accent, 0.2f), x, y, 1.2f); });
  // grille
  const auto head = [](float x, float y) { return smooth_union(circle(x, y, 0.0f, -0.45f, 0.3f), box(x, y, 0.0f, -0.25f, 0.3f, 0.2f, 0.0f), 0.05f); };
  c.fill(head, [&](float x, float y, float) {
    // Each sine peaks every pi / 70, about 0.045 units, so grid nears 1 along two crossing sets of
    // lines. Brightening starts at 0.8, which leaves thin bright wires over darker metal, about
    // 8.5 pixels apart in the hero and 3 in the thumbnail.
    const float grid = std::max(std::fabs(std::sin(x * 70.0f)), std::fabs(std::sin(y * 70.0f)));
    const Rgb m = lit(metal, x, y, 1.2f);
    return mix(scale(m, 0.55f), m, sat((grid - 0.8f) * 5.0f));
  });
  c.fill([&](float x, float y) { return box(x, y, 0.0f, -0.08f, 0.31f, 0.025f, 0.0f, 0.01f); },
         [&](float, float, float) { return mix(hex(0xd8c8a8), accent, 0.4f); });
}

// Sets every pixel without reading the old one, so it has to run before the subject is drawn.
void background(Canvas& c, Rgb accent, Rgb base, float light_x, float light_y, bool dark_left) {
  for (int j = 0; j < c.h; ++j)
    for (int i = 0; i < c.w; ++i) {
      const float x = (i + 0.5f) / c.w, y = (j + 0.5f) / c.h;
      // The sideways part is scaled by the aspect ratio, so d counts picture heights and the glow
      // stays round in the wide hero. It has faded out at d = 1 / 0.9, about 1.11.
      const float d = len((x - light_x) * c.w / c.h, y - light_y);
      Rgb p = mix(scale(base, 0.45f), mix(base, accent, 0.35f), sat(1.0f - d * 0.9f));
      if (dark_left) p = scale(p, 0.18f + 0.82f * sat((x - 0.18f) / 0.45f));
      c.px[j * c.w + i] = p;
    }
}

// Darkening starts 0.25 from the centre and is strongest in the corners: len(0.5, 0.65) is about
// 0.82, which leaves 1 - 0.5 * 0.57, about 0.72, of the light.
void vignette(Canvas& c) {
  for (int j = 0; j < c.h; ++j)
    for (int i = 0; i < c.w; ++i) {
      const float x = (i + 0.5f) / c.w - 0.5f, y = (j + 0.5f) / c.h - 0.5f;
      c.px[j * c.w + i] = scale(c.px[j * c.w + i], 1.0f - 0.5f * sat(len(x, y * 1.3f) - 0.25f));
    }
}

bool write(const Canvas& c, const std::string& path, int quality) {
  std::vector<unsigned char> bytes(c.px.size() * 3);
  for (std::size_t k = 0; k < c.px.size(); ++k) {
    // a little grain keeps the gradients from banding
    const float n = ((k * 2654435761u) >> 24 & 255) / 255.0f * 0.012f - 0.006f;
    // The same n goes to the three channels, so the grain alters brightness rather than hue, by at
    // most about 1.5 of 255 steps. It comes from the pixel index, so a rerun gives the same grain.
    bytes[3 * k] = static_cast<unsigned char>(std::lround(sat(c.px[k].r + n) * 255.0f));
    bytes[3 * k + 1] = static_cast<unsigned char>(std::lround(sat(c.px[k].g + n) * 255.0f));
    bytes[3 * k + 2] = static_cast<unsigned char>(std::lround(sat(c.px[k].b + n) * 255.0f));
  }
  return stbi_write_jpg(path.c_str(), c.w, c.h, 3, bytes.data(), quality) != 0;
}

}  // namespace

// Stops with exit code 1 at the first picture that cannot be written; those before it stay on
// disk. The output directory must already exist, as the writer only opens files.
int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : ".";
  // Names and colours repeat those of kPlaceholders in pellum_art.cpp, so a change here has to be
  // made there as well.
  const Kind kinds[] = {
      {"bass", 0x5e8ab2, 0x2f1114, 213.0f, [](Canvas& c, Rgb a, Rgb b) { draw_guitar(c, a, b, true); }},
      {"guitar", 0xba7740, 0x362014, 213.0f, [](Canvas& c, Rgb a, Rgb b) { draw_guitar(c, a, b, false); }},
      {"piano", 0xa77b50, 0x2e2215, 120.0f, draw_piano},
      {"keys", 0xba7738, 0x351a0c, 200.0f, draw_keys},
      {"generic", 0xb6834d, 0x302b27, 270.0f, draw_microphone},
  };
  for (const Kind& k : kinds) {
    const Rgb accent = hex(k.accent), base = hex(k.base);
    // Chosen by name, so another instrument that should lie on its side has to be added here.
    const bool long_subject = std::string(k.name) == "bass" || std::string(k.name) == "guitar";
    {
      // Long instruments lie on their side across the hero.
      Canvas hero(1280, 426, 900.0f, k.hero_y, long_subject ? 170.0f : 190.0f);
      background(hero, accent, base, 0.72f, 0.4f, true);
      if (long_subject) {
        // Holds the instrument upright, 426 wide to match the hero's height. At 170 pixels per
        // unit the guitar covers rows 125 (380 - 1.5 * 170) to about 540, which the shift of 560
        // below turns into hero columns 685 to 1100.
        Canvas turned(426, 1280, 213.0f, 380.0f, 170.0f);
        turned.px.assign(turned.px.size(), Rgb{-1, -1, -1});
        k.subject(turned, accent, base);
        for (int j = 0; j < 426; ++j)
          for (int i = 0; i < 1280; ++i) {
            // the head points left, so the neck runs out into the dark side
            const int ti = j, tj = i - 560;
            if (tj < 0 || tj >= 1280) continue;
            const Rgb p = turned.px[tj * 426 + ti];
            // Untouched pixels still carry -1 and are skipped, so the hero's background shows
            // around the instrument.
            if (p.r >= 0.0f) hero.px[j * 1280 + i] = p;
          }
      } else {
        k.subject(hero, accent, base);
      }
      // Runs after the subject so that it dims the subject too: a quarter of the light up to x =
      // 0.2, all of it from 0.6. At the far left this multiplies the background's own 0.18,
      // leaving 0.045.
      for (int j = 0; j < hero.h; ++j)
        for (int i = 0; i < hero.w; ++i) {
          const float x = (i + 0.5f) / hero.w;
          hero.px[j * hero.w + i] = scale(hero.px[j * hero.w + i], 0.25f + 0.75f * sat((x - 0.2f) / 0.4f));
        }
      if (!write(hero, out + "/" + k.name + "-hero.jpg", 82)) return 1;
    }
    {
      Canvas thumb(160, 160, 80.0f, 84.0f, long_subject ? 48.0f : 70.0f);
      background(thumb, accent, base, 0.62f, 0.3f, false);
      if (long_subject) {
        // upright and turned a little, head to the upper left
        const float a = -0.6f;
        Canvas big(400, 400, 200.0f, 200.0f, 120.0f);
        big.px.assign(big.px.size(), Rgb{-1, -1, -1});
        k.subject(big, accent, base);
        for (int j = 0; j < 160; ++j)
          for (int i = 0; i < 160; ++i) {
            // 3 x 3 samples per pixel of the larger picture, turned
            Rgb sum{0, 0, 0};
            int hits = 0;
            for (int sj = 0; sj < 3; ++sj)
              for (int si = 0; si < 3; ++si) {
                const float x = (i + (si + 0.5f) / 3 - 80.0f) / 52.0f, y = (j + (sj + 0.5f) / 3 - 84.0f) / 52.0f;
                // Works backwards from the thumbnail to the drawing: the sample is turned by a,
                // then moved up 0.35, so the thumbnail's centre falls near the middle of the
                // instrument.
                const float u = std::cos(a) * x + std::sin(a) * y, v = -std::sin(a) * x + std::cos(a) * y - 0.35f;
                const int bi = static_cast<int>(200.0f + u * 120.0f), bj = static_cast<int>(200.0f + v * 120.0f);
                // A sample that misses the instrument counts as background, so four hits out of
                // nine make an edge pixel that is 4/9 instrument.
                Rgb p = thumb.px[j * 160 + i];
                if (bi >= 0 && bj >= 0 && bi < 400 && bj < 400 && big.px[bj * 400 + bi].r >= 0.0f) {
                  p = big.px[bj * 400 + bi];
                  ++hits;
                }
                sum = {sum.r + p.r / 9, sum.g + p.g / 9, sum.b + p.b / 9};
              }
            if (hits) thumb.px[j * 160 + i] = sum;
          }
      } else {
        k.subject(thumb, accent, base);
      }
      vignette(thumb);
      if (!write(thumb, out + "/" + k.name + "-thumb.jpg", 85)) return 1;
    }
  }
  // The count is a literal: five kinds with two pictures each.
  std::printf("wrote 10 pictures to %s\n", out.c_str());
  return 0;
}
