// HUD sprites painted from signed-distance shapes: each pixel's coverage is its distance to the
// shape's edge, so edges come out anti-aliased at any size without image files.
#include "content/HudArt.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/App.hpp"
#include "hud/MultiplayerChat.hpp"
#include "hud/RoomUI.hpp"
#include "hud/Scoreboard.hpp"

namespace content {

using engine::Color;

namespace {

// Distance to a shape's edge in pixels: negative inside.
using Shape = std::function<float(float x, float y)>;

// Negative by r at the centre and growing by one per pixel outwards: with r 5, the centre gives -5
// and a point 7 pixels away gives 2.
Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
// The radius runs along the middle of the band, with half the thickness on each side, so Ring(32,
// 32, 16, 5) covers the radii 13.5 to 18.5.
Shape Ring(float cx, float cy, float r, float thickness) {
  return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - thickness / 2; };
}
// Takes half sizes, not full ones, and they include the rounded corners: the radius is taken off
// the box first and given back at the end, so rounding never makes the box larger.
Shape Box(float cx, float cy, float hw, float hh, float radius = 0) {
  return [=](float x, float y) {
    float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
    // Beyond the shrunken box this is the distance to its side or corner, and zero within it,
    // where the larger of qx and qy supplies the depth instead. At the centre of Box(64, 20, 63,
    // 19, 8), qx is -55 and qy is -11, which gives 0 - 11 - 8 = -19, the distance to the top edge.
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}
Shape Segment(float ax, float ay, float bx, float by, float thickness) {
  return [=](float x, float y) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // The nearest point of the line, as a share of its length. Clamping it rounds the ends, which
    // reach half the thickness past the end points: Segment(32, 8, 32, 22, 3) covers y 6.5 to
    // 23.5. The two end points must differ, or this divides zero by zero.
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - thickness / 2;
  };
}
// A filled triangle (a, b, c in either winding).
Shape Triangle(float ax, float ay, float bx, float by, float cx, float cy) {
  return [=](float x, float y) {
    // Signed distance to the endless line through two corners; the sign tells the side, and which
    // side is positive depends on the winding.
    auto edge = [&](float x0, float y0, float x1, float y1) {
      float ex = x1 - x0, ey = y1 - y0, len = std::hypot(ex, ey);
      return ((x - x0) * ey - (y - y0) * ex) / len;
    };
    float e0 = edge(ax, ay, bx, by), e1 = edge(bx, by, cx, cy), e2 = edge(cx, cy, ax, ay);
    // The sign of the sum undoes the winding, so that distances inside count as positive and the
    // smallest is the nearest edge. For the jump icon's head at (32, 30) the three are about
    // -12.8, -4 and -12.8, s is -1 and the result is -4. Outside, near a corner, the result is
    // less than the true distance, which keeps the corners pointed.
    float s = (e0 + e1 + e2) > 0 ? 1.0f : -1.0f;  // inside is where all three agree
    return -std::min({e0 * s, e1 * s, e2 * s});
  };
}
// The nearer of the two shapes decides. Painting a union once, instead of its parts in turn, keeps
// a translucent colour even where the parts overlap. The parts are captured by value, so
// temporaries can be passed in.
Shape Union(Shape a, Shape b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
// Negating b swaps its inside and outside, so the larger distance is negative only for points in a
// and not in b. Two nested boxes give a frame this way.
Shape Subtract(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

// An RGBA picture painted shape by shape, each over what is there (y down, as the pixels are stored).
class Picture {
 public:
  // Starts fully transparent, four floats a pixel, row by row from the top. Values stay as floats
  // until ToSprite, so layered translucent paints do not add up rounding errors.
  Picture(int w, int h) : w_(w), h_(h), rgba_(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0.0f) {}

  // Blends one shape over the pixels already there and returns the picture, so calls chain and a
  // later call covers an earlier one.
  Picture& Paint(const Shape& shape, Color c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        // Distances are taken at the pixel's centre, hence the added halves. An edge through the
        // centre gives a coverage of 0.5, half a pixel inside gives 1 and half a pixel outside
        // gives 0, so the soft edge is one pixel wide.
        float cover = std::clamp(0.5f - shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
        if (cover <= 0) continue;
        float a = c.a * cover;
        float* p = &rgba_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
        // The usual "over" blend with colours stored unmultiplied, so the weighted sum is divided
        // by the new alpha again. White at alpha 0.5 over black at alpha 0.5 gives alpha 0.75 and
        // a grey of 0.5 / 0.75, about 0.67.
        float outA = a + p[3] * (1 - a);
        for (int k = 0; k < 3; ++k) {
          float src = k == 0 ? c.r : k == 1 ? c.g : c.b;
          p[k] = outA > 0 ? (src * a + p[k] * p[3] * (1 - a)) / outA : 0;
        }
        // Stored after the colours, because their blend still needs the old alpha.
        p[3] = outA;
      }
    return *this;
  }

  // Converts the floats to bytes in a new texture and leaves the picture itself unchanged.
  std::shared_ptr<engine::Sprite> ToSprite(const std::string& name) const {
    auto t = std::make_shared<engine::Texture2D>();
    t->name = name;
    t->width = w_;
    t->height = h_;
    t->pixels.resize(rgba_.size());
    // Adding a half before the cast rounds to the nearest byte: 0.62 becomes 158.1 and is stored
    // as 158. The clamp keeps the result within 0 to 255.
    for (size_t i = 0; i < rgba_.size(); ++i)
      t->pixels[i] = static_cast<uint8_t>(std::clamp(rgba_[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    return engine::Sprite::Of(std::move(t), name);
  }

 private:
  int w_, h_;
  std::vector<float> rgba_;
};

const Color kIcon{1, 1, 1, 0.95f};
const Color kPanel{0.04f, 0.05f, 0.07f, 0.62f};
const Color kButton{0.08f, 0.09f, 0.11f, 0.5f};
const Color kRim{1, 1, 1, 0.55f};

// A round touch button's icon area is 64 x 64, centre (32, 32).
Picture Icon() { return Picture(64, 64); }

// Paints the named sprite from scratch at each call; HudSprite keeps the result. Within an entry
// the order of the calls is the stacking order, so a detail must follow the part it lies on. A
// name that matches no entry falls through to null.
std::shared_ptr<engine::Sprite> Paint(const std::string& name) {
  // The box reaches past the picture on purpose: even the corner pixel, sampled at 0.5, lies 1.5
  // inside, so no soft edge is left at the border.
  if (name == "white") return Picture(4, 4).Paint(Box(2, 2, 3, 3), {1, 1, 1, 1}).ToSprite(name);
  // Both triangles point up, since y grows downwards, and the smaller one goes on top to lighten
  // the middle.
  if (name == "hitDetector")
    return Picture(128, 32)
        .Paint(Triangle(8, 30, 120, 30, 64, 4), {1, 0.15f, 0.1f, 0.85f})
        .Paint(Triangle(30, 30, 98, 30, 64, 14), {1, 0.55f, 0.45f, 0.6f})
        .ToSprite(name);
  if (name == "hp" || name == "cash") {
    // A light frame: the number is drawn under the panel and must show through it.
    Picture p(128, 40);
    p.Paint(Box(64, 20, 63, 19, 8), {0.04f, 0.05f, 0.07f, 0.22f});
    // The inner box is 2 pixels smaller on each side, which leaves a rim 2 pixels wide and the
    // middle untouched.
    p.Paint(Subtract(Box(64, 20, 63, 19, 8), Box(64, 20, 61, 17, 7)), {1, 1, 1, 0.35f});
    if (name == "hp")
      p.Paint(Union(Box(20, 20, 10, 3.5f, 1), Box(20, 20, 3.5f, 10, 1)), {0.95f, 0.3f, 0.3f, 1});
    else
      p.Paint(Ring(20, 20, 10, 3), {0.45f, 0.9f, 0.35f, 1}).Paint(Segment(20, 12, 20, 28, 3), {0.45f, 0.9f, 0.35f, 1});
    return p.ToSprite(name);
  }
  if (name == "buy")
    return Icon()
        .Paint(Segment(6, 14, 16, 14, 5), kIcon)
        .Paint(Triangle(14, 18, 58, 18, 50, 42), kIcon)
        .Paint(Box(32, 40, 18, 3), kIcon)
        .Paint(Circle(24, 52, 5), kIcon)
        .Paint(Circle(46, 52, 5), kIcon)
        .ToSprite(name);
  // The smaller blue outline goes over the light one, which stays visible as a border.
  if (name == "shield")
    return Icon()
        .Paint(Union(Box(32, 22, 22, 14, 6), Triangle(10, 28, 54, 28, 32, 60)), kIcon)
        .Paint(Union(Box(32, 24, 14, 8, 4), Triangle(18, 28, 46, 28, 32, 50)), {0.2f, 0.4f, 0.7f, 0.9f})
        .ToSprite(name);
  // The three bars share one size and panel and differ only in the marks on it; "roundFFA" is the
  // bare panel.
  if (name == "round" || name == "roundFFA" || name == "roundBomb") {
    Picture p(256, 28);
    p.Paint(Box(128, 14, 127, 13, 10), kPanel);
    if (name == "round") {
      p.Paint(Box(62, 14, 24, 10, 6), {0.25f, 0.5f, 0.73f, 0.9f});    // team A's score
      p.Paint(Box(194, 14, 24, 10, 6), {0.33f, 0.75f, 0.29f, 0.9f});  // team B's score
    } else if (name == "roundBomb") {
      p.Paint(Ring(128, 14, 11, 2.5f), {1, 0.25f, 0.2f, 0.9f});
    }
    return p.ToSprite(name);
  }
  if (name == "bombFill") return Picture(4, 4).Paint(Box(2, 2, 3, 3), {1, 1, 1, 1}).ToSprite(name);
  // A hollow frame 3 pixels thick (63 - 60 and 7 - 4) with a fully transparent middle.
  if (name == "bombBorder")
    return Picture(128, 16).Paint(Subtract(Box(64, 8, 63, 7, 3), Box(64, 8, 60, 4, 2)), {1, 1, 1, 1}).ToSprite(name);
  // The rim spans the radii 58.5 to 61.5 and so lies wholly on the disc of radius 62.
  if (name == "stickRing")
    return Picture(128, 128)
        .Paint(Circle(64, 64, 62), {0.05f, 0.06f, 0.08f, 0.28f})
        .Paint(Ring(64, 64, 60, 3), kRim)
        .ToSprite(name);
  if (name == "stickKnob")
    return Picture(64, 64)
        .Paint(Circle(32, 32, 30), {0.85f, 0.88f, 0.92f, 0.75f})
        .Paint(Ring(32, 32, 29, 2), kRim)
        .ToSprite(name);
  if (name == "button")
    return Picture(64, 64).Paint(Circle(32, 32, 31), kButton).Paint(Ring(32, 32, 29.5f, 2.5f), kRim).ToSprite(name);
  // Same disc and rim as "button", only the fill is red; keep the two geometries equal if they are
  // to look alike in size.
  if (name == "c4Back")
    return Picture(64, 64)
        .Paint(Circle(32, 32, 31), {0.55f, 0.1f, 0.08f, 0.6f})
        .Paint(Ring(32, 32, 29.5f, 2.5f), kRim)
        .ToSprite(name);
  // The nose circle has the same half width, 7, as the case and is centred on its top edge at y
  // 24, so the outline runs on without a step.
  if (name == "fire")  // a bullet, nose up
    return Icon()
        .Paint(Union(Box(32, 38, 7, 14, 1), Circle(32, 24, 7)), kIcon)
        .Paint(Box(32, 54, 9, 3, 1), kIcon)
        .ToSprite(name);
  // The box cuts the ring open at the upper right, x 36 to 52 and y 14 to 30, and the arrowhead is
  // then painted over that gap.
  if (name == "reload")  // a circular arrow
    return Icon()
        .Paint(Subtract(Ring(32, 32, 16, 5), Box(44, 22, 8, 8)), kIcon)
        .Paint(Triangle(40, 8, 52, 22, 36, 26), kIcon)
        .ToSprite(name);
  // The four ticks run from 24 to 10 pixels off the centre, so they cross the ring at 16 and leave
  // the middle open.
  if (name == "aim")  // a sight
    return Icon()
        .Paint(Ring(32, 32, 16, 3.5f), kIcon)
        .Paint(Union(Segment(32, 8, 32, 22, 3), Segment(32, 42, 32, 56, 3)), kIcon)
        .Paint(Union(Segment(8, 32, 22, 32, 3), Segment(42, 32, 56, 32, 3)), kIcon)
        .ToSprite(name);
  if (name == "jump")
    return Icon().Paint(Triangle(32, 10, 52, 34, 12, 34), kIcon).Paint(Box(32, 44, 7, 12), kIcon).ToSprite(name);
  // The jump arrow mirrored about y 32: the tip moves from 10 to 54 and the shaft's centre from 44
  // to 20.
  if (name == "crouch")
    return Icon().Paint(Triangle(32, 54, 52, 30, 12, 30), kIcon).Paint(Box(32, 20, 7, 12), kIcon).ToSprite(name);
  // The second arrow is the first turned half round the centre, each point (x, y) becoming (64 -
  // x, 64 - y): the tip (56, 22) becomes (8, 42).
  if (name == "switch")  // two opposed arrows
    return Icon()
        .Paint(Union(Box(28, 22, 16, 3.5f), Triangle(44, 12, 56, 22, 44, 32)), kIcon)
        .Paint(Union(Box(36, 42, 16, 3.5f), Triangle(20, 32, 8, 42, 20, 52)), kIcon)
        .ToSprite(name);
  // Painted from the bottom up: the body, the dark window on it, the red bar inside the window,
  // then the wire.
  if (name == "c4")  // a charge with its timer
    return Icon()
        .Paint(Box(32, 36, 22, 14, 3), {0.75f, 0.65f, 0.45f, 1})
        .Paint(Box(32, 32, 10, 5, 1), {0.1f, 0.1f, 0.1f, 1})
        .Paint(Box(32, 32, 8, 3), {1, 0.2f, 0.15f, 1})
        .Paint(Segment(20, 22, 26, 12, 2.5f), {0.9f, 0.2f, 0.2f, 1})
        .ToSprite(name);
  // The two strokes cross at about (32, 27), and the dark disc painted last covers the crossing as
  // the pivot.
  if (name == "defuse")  // pliers
    return Icon()
        .Paint(Union(Segment(18, 52, 36, 20, 6), Segment(46, 52, 28, 20, 6)), kIcon)
        .Paint(Circle(32, 28, 5), {0.2f, 0.2f, 0.2f, 1})
        .ToSprite(name);
  if (name == "grenade")
    return Icon()
        .Paint(Circle(32, 38, 16), {0.45f, 0.55f, 0.3f, 1})
        .Paint(Box(32, 20, 6, 4), kIcon)
        .Paint(Ring(44, 16, 5, 2.5f), kIcon)
        .ToSprite(name);
  // The four rays have their bases 8 pixels off the centre; the disc of radius 9 goes on last to
  // hide where they meet.
  if (name == "flash")  // a burst
    return Icon()
        .Paint(Union(Triangle(32, 4, 40, 32, 24, 32), Triangle(32, 60, 24, 32, 40, 32)), kIcon)
        .Paint(Union(Triangle(4, 32, 32, 24, 32, 40), Triangle(60, 32, 32, 40, 32, 24)), kIcon)
        .Paint(Circle(32, 32, 9), {1, 0.95f, 0.6f, 1})
        .ToSprite(name);
  // The box fills the whole square, so only the circle of radius 120 stays transparent. The cross
  // lies between two pixel columns: each is sampled 0.5 from the line's middle, which is 0.1
  // inside its half width of 0.6, so both get a coverage of 0.6.
  if (name == "scope")  // black all round a clear lens with a fine cross
    return Picture(256, 256)
        .Paint(Subtract(Box(128, 128, 128, 128), Circle(128, 128, 120)), {0, 0, 0, 1})
        .Paint(Ring(128, 128, 120, 3), {0, 0, 0, 1})
        .Paint(Union(Segment(128, 8, 128, 248, 1.2f), Segment(8, 128, 248, 128, 1.2f)), {0, 0, 0, 1})
        .ToSprite(name);
  // Kill-feed weapon silhouettes (2:1), muzzle to the left as the feed reads killer, weapon, victim.
  if (name == "w_pistol" || name == "w_dual") {
    Picture p(112, 56);
    p.Paint(Union(Box(40, 20, 26, 7, 2), Box(56, 34, 8, 14, 2)), kIcon);
    // The second pistol is the first moved 32 right and 6 down, with a grip 4 pixels shorter.
    if (name == "w_dual") p.Paint(Union(Box(72, 26, 26, 7, 2), Box(88, 40, 8, 12, 2)), kIcon);
    return p.ToSprite(name);
  }
  if (name == "w_rifle" || name == "w_smg" || name == "w_mg" || name == "w_shotgun" || name == "w_sniper") {
    // The body's right end stays at x 108 and the length only moves the muzzle: 70 starts at x 38,
    // 94 at 14 and 104 at 4. The stock and grip can therefore keep fixed places for all these
    // weapons.
    const float len = name == "w_smg" ? 70 : name == "w_sniper" ? 104 : 94;
    Picture p(112, 56);
    p.Paint(Box(108 - len / 2, 22, len / 2, 5, 2), kIcon);           // barrel and body
    p.Paint(Box(96, 28, 12, 9, 3), kIcon);                           // stock
    p.Paint(Box(70, 36, 5, 10, 2), kIcon);                           // grip
    if (name != "w_shotgun") p.Paint(Box(58, 38, 4, 11, 1), kIcon);  // magazine
    if (name == "w_sniper") p.Paint(Box(64, 13, 14, 4, 2), kIcon);   // scope
    if (name == "w_mg") p.Paint(Box(56, 36, 10, 8, 2), kIcon);       // box magazine
    if (name == "w_shotgun") p.Paint(Box(40, 29, 18, 3, 1), kIcon);  // pump
    return p.ToSprite(name);
  }
  if (name == "w_knife")
    return Picture(112, 56)
        .Paint(Triangle(10, 28, 66, 20, 66, 34), kIcon)
        .Paint(Box(84, 27, 18, 6, 3), {0.6f, 0.6f, 0.6f, 1})
        .ToSprite(name);
  if (name == "w_grenade")
    return Picture(112, 56).Paint(Circle(56, 32, 16), kIcon).Paint(Box(56, 14, 6, 4), kIcon).ToSprite(name);
  // The red cross is painted over the head and stays one union, so its translucent edges do not
  // blend twice where the strokes meet.
  if (name == "headshot")
    return Picture(60, 56)
        .Paint(Circle(30, 28, 16), kIcon)
        .Paint(Union(Segment(30, 2, 30, 54, 3), Segment(4, 28, 56, 28, 3)), {1, 0.2f, 0.2f, 1})
        .ToSprite(name);
  if (name == "fall")  // a falling arrow onto a ledge
    return Picture(112, 56)
        .Paint(Union(Box(56, 18, 5, 14), Triangle(42, 30, 70, 30, 56, 46)), kIcon)
        .Paint(Box(56, 52, 40, 3), kIcon)
        .ToSprite(name);
  if (name == "pause")
    return Picture(64, 40)
        .Paint(Box(32, 20, 31, 19, 8), kButton)
        .Paint(Union(Box(25, 20, 4, 11, 1), Box(39, 20, 4, 11, 1)), kIcon)
        .ToSprite(name);
  // The cross lines stop at 58 pixels from the centre, short of the rim, and are much fainter than
  // it.
  if (name == "radar")
    return Picture(128, 128)
        .Paint(Circle(64, 64, 62), {0.05f, 0.12f, 0.08f, 0.55f})
        .Paint(Ring(64, 64, 61, 2), {0.4f, 0.9f, 0.5f, 0.8f})
        .Paint(Union(Segment(64, 6, 64, 122, 1), Segment(6, 64, 122, 64, 1)), {0.4f, 0.9f, 0.5f, 0.35f})
        .ToSprite(name);
  // The radar's blips: a team mate, an enemy who fired, the bomb.
  if (name == "blipMate") return Picture(10, 10).Paint(Circle(5, 5, 4), {0.95f, 0.95f, 0.95f, 1}).ToSprite(name);
  if (name == "blipEnemy") return Picture(10, 10).Paint(Circle(5, 5, 4), {1.0f, 0.25f, 0.2f, 1}).ToSprite(name);
  // A box instead of a disc, so the bomb differs from the players by shape as well as by colour.
  if (name == "blipBomb") return Picture(12, 12).Paint(Box(6, 6, 5, 4, 1), {1.0f, 0.8f, 0.1f, 1}).ToSprite(name);
  // One drawing serves both teams and both sizes. The panel and ring follow the picture's size,
  // but the emblem has fixed pixel sizes.
  if (name == "bannerA" || name == "bannerB" || name == "chooseA" || name == "chooseB") {
    const bool a = name == "bannerA" || name == "chooseA";
    const bool chooser = name == "chooseA" || name == "chooseB";
    const Color team = a ? Color(0.2f, 0.45f, 0.8f, 0.9f) : Color(0.25f, 0.7f, 0.3f, 0.9f);
    const int w = chooser ? 350 : 330, h = chooser ? 247 : 181;
    const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2;
    Picture p(w, h);
    p.Paint(Box(cx, cy, cx - 1, cy - 1, 14), {0.04f, 0.05f, 0.07f, 0.8f});
    // In the smaller banner cy is 90.5, so the ring's radius is about 56 and its inner edge about
    // 52. The emblems reach at most 48 from the centre; enlarging them beyond 52 would run them
    // into the ring.
    p.Paint(Ring(cx, cy, cy * 0.62f, 8), team);
    if (a)  // a shield for the defenders
      p.Paint(Union(Box(cx, cy - 12, 34, 22, 8), Triangle(cx - 34, cy, cx + 34, cy, cx, cy + 44)), team);
    else  // a burst for the attackers
      p.Paint(Union(Triangle(cx, cy - 48, cx + 14, cy, cx - 14, cy), Triangle(cx, cy + 48, cx - 14, cy, cx + 14, cy)),
              team)
          .Paint(
              Union(Triangle(cx - 48, cy, cx, cy - 14, cx, cy + 14), Triangle(cx + 48, cy, cx, cy + 14, cx, cy - 14)),
              team);
    return p.ToSprite(name);
  }
  if (name == "leaving") return Picture(8, 8).Paint(Box(4, 4, 5, 5), {0.03f, 0.04f, 0.06f, 1}).ToSprite(name);
  return nullptr;
}

// Held by the current App, from the sprite's name to its finished picture.
struct HudArtCache {
  std::map<std::string, std::shared_ptr<const engine::Sprite>> sprites;
};

}  // namespace

// Paints a sprite at its first request and hands out the same shared object afterwards, so an App
// must be current when this is called. Null is not stored, so an unknown name is tried again at
// each call.
std::shared_ptr<const engine::Sprite> HudSprite(const std::string& name) {
  auto& cache = engine::App::Current().Global<HudArtCache>().sprites;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::shared_ptr<const engine::Sprite> s = Paint(name);
  if (s) cache.emplace(name, s);
  return s;
}

// Returns the texture that the cached sprite already holds, so no second picture is painted.
std::shared_ptr<const engine::Texture2D> HudTexture(const std::string& name) {
  auto s = HudSprite(name);
  return s ? s->texture : nullptr;
}

// Several weapon types share one silhouette, and the kill feed's pictures are reused here.
std::shared_ptr<engine::Texture2D> WeaponPreview(FireType type) {
  const char* name = "w_rifle";
  switch (type) {
    case FireType::Pistol:
      name = "w_pistol";
      break;
    case FireType::Dual:
      name = "w_dual";
      break;
    case FireType::Shotgun:
      name = "w_shotgun";
      break;
    case FireType::SniperRifle:
    case FireType::SniperRifleAuto:
      name = "w_sniper";
      break;
    case FireType::Knife:
      name = "w_knife";
      break;
    case FireType::GRENADE_LAUNCHER:
    case FireType::FlashBang:
      name = "w_grenade";
      break;
    case FireType::MachinePistol:
      name = "w_smg";
      break;
    case FireType::m246:
      name = "w_mg";
      break;
    case FireType::C4:
      name = "c4";
      break;
    // Keeps the initial "w_rifle", as does a value that no case lists.
    case FireType::MachineGun:
      break;
  }
  auto s = HudSprite(name);
  // The cast only drops the const that the cache adds. The texture is still the shared one, so
  // writing to it would change the picture for its other users too.
  return s ? std::const_pointer_cast<engine::Texture2D>(s->texture) : nullptr;
}

void AssignChatTextures(MultiplayerChat& chat) {
  chat.CounterText = HudTexture("bannerA");
  chat.TerorText = HudTexture("bannerB");
  // The list holds the fields' addresses so that the loop writes the fields themselves, and they
  // must all have one type. Each field in a group ends up sharing the same cached texture.
  for (auto* t : {&chat.USP, &chat.P228, &chat.FIVESEVEN, &chat.DEAGLE}) *t = HudTexture("w_pistol");
  chat.ELITE = HudTexture("w_dual");
  for (auto* t : {&chat.AK47, &chat.M4A1, &chat.SG552, &chat.AUG, &chat.FAMAS}) *t = HudTexture("w_rifle");
  for (auto* t : {&chat.MAC10, &chat.P90, &chat.MP5}) *t = HudTexture("w_smg");
  for (auto* t : {&chat.M3, &chat.XM1014}) *t = HudTexture("w_shotgun");
  for (auto* t : {&chat.SCOUT, &chat.SG550, &chat.AWP}) *t = HudTexture("w_sniper");
  chat.M249 = HudTexture("w_mg");
  chat.KNIFE = HudTexture("w_knife");
  chat.GRENADE = HudTexture("w_grenade");
  chat.C4 = HudTexture("c4");
  chat.SK = HudTexture("fall");
  chat.HeadShot = HudTexture("headshot");
  chat.Pause = HudTexture("pause");
  chat.Radar = HudTexture("radar");
}

// Takes the chooser pictures, 350 x 247, where the chat overlay takes the 330 x 181 banners with
// the same emblems.
void AssignScoreboardTextures(Scoreboard& board) {
  board.CounterText = HudTexture("chooseA");
  board.TerorText = HudTexture("chooseB");
  board.background = HudTexture("leaving");
}

// These fields take sprites, while the chat overlay and the scoreboard take bare textures.
void AssignHudSprites(RoomUI& ui) {
  ui.whiteTexture = HudSprite("white");
  ui.hitDetectorTexture = HudSprite("hitDetector");
  ui.hpTexture = HudSprite("hp");
  ui.cashtexture = HudSprite("cash");
  ui.buyTexture = HudSprite("buy");
  ui.shieldTexture = HudSprite("shield");
  ui.roundTexture = HudSprite("round");
  ui.roundFFATexture = HudSprite("roundFFA");
  ui.roundBombTexture = HudSprite("roundBomb");
  ui.Bomb = HudSprite("bombFill");
  ui.BombBorder = HudSprite("bombBorder");
  ui.navigationCircle = HudSprite("stickRing");
  // The round button's plate goes here; the stick's knob goes to navigationSke.
  ui.navigationButton = HudSprite("button");
  ui.navigationSke = HudSprite("stickKnob");
  ui.gunFireIcon = HudSprite("fire");
  ui.gunReloadIcon = HudSprite("reload");
  ui.gunAimIcon = HudSprite("aim");
  ui.jumpIcon = HudSprite("jump");
  ui.crouchIcon = HudSprite("crouch");
  ui.switchWeaponIcon = HudSprite("switch");
  ui.C4Icon = HudSprite("c4");
  ui.C4IconBack = HudSprite("c4Back");
  ui.DiffuseIcon = HudSprite("defuse");
  ui.GrenadeIcon = HudSprite("grenade");
  ui.FlashIcon = HudSprite("flash");
}

}  // namespace content
