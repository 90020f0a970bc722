/*
 * Computes the position and size of each entry in a layout tree in four walks: widths are measured
 * from the leaves up and assigned from the root down, then heights likewise. The width walks must
 * finish first, because a styled control's height is measured at the width it was given. Measuring
 * fills each node's minimum, maximum and stretch flag; assigning reads them and writes its
 * rectangle. Groups share out space along their own direction with Distribute and fit each child
 * separately in the other direction with Across. Scroll view content is laid out from zero in its
 * own coordinates.
 */
#include "engine/gui/LayoutNode.hpp"

#include <algorithm>

namespace engine::gui {
namespace {

constexpr float kHuge = 1e6f;

// The order sets priority: a maximum beats a minimum, and a fixed width beats both. Measured 50 to
// 80 with a minimum option of 100 becomes 100 to 100; a maximum option of 90 then makes it 90 to
// 90. Each step moves the other bound too, so minW stays no larger than maxW.
void ApplyWidthOptions(LayoutNode& n) {
  if (n.optMinW) n.minW = std::max(n.minW, *n.optMinW), n.maxW = std::max(n.maxW, n.minW);
  if (n.optMaxW) n.maxW = std::min(n.maxW, *n.optMaxW), n.minW = std::min(n.minW, n.maxW);
  if (n.fixedW) n.minW = n.maxW = *n.fixedW, n.stretchW = false;
}

// Same priority as for widths. It has to run after the height is measured, as measuring overwrites
// minH and maxH.
void ApplyHeightOptions(LayoutNode& n) {
  if (n.optMinH) n.minH = std::max(n.minH, *n.optMinH), n.maxH = std::max(n.maxH, n.minH);
  if (n.optMaxH) n.maxH = std::min(n.maxH, *n.optMaxH), n.minH = std::min(n.minH, n.maxH);
  if (n.fixedH) n.minH = n.maxH = *n.fixedH, n.stretchH = false;
}

// Along a group's direction: the gap before child i (collapsed margins) and after the last.
float Before(const std::vector<std::unique_ptr<LayoutNode>>& c, size_t i, bool vertical) {
  const LayoutNode& n = *c[i];
  // Neighbouring margins overlap instead of adding up: a right margin of 4 followed by a left
  // margin of 6 gives a gap of 6, not 10. The first child has no neighbour, so its own margin
  // counts in full.
  float own = static_cast<float>(vertical ? n.margin.top : n.margin.left);
  if (i == 0) return own;
  const LayoutNode& p = *c[i - 1];
  return std::max(own, static_cast<float>(vertical ? p.margin.bottom : p.margin.right));
}
float After(const LayoutNode& last, bool vertical) {
  return static_cast<float>(vertical ? last.margin.bottom : last.margin.right);
}

void CalcWidth(LayoutNode& n);
void SetWidth(LayoutNode& n, float x, float w);
void CalcHeight(LayoutNode& n);
void SetHeight(LayoutNode& n, float y, float h);

void CalcWidth(LayoutNode& n) {
  if (n.kind == LayoutNode::Kind::Group) {
    float mn = 0, mx = 0;
    bool anyStretch = false;
    for (size_t i = 0; i < n.children.size(); ++i) {
      LayoutNode& c = *n.children[i];
      // Children come first, since the group's size is built from their final bounds, options
      // included.
      CalcWidth(c);
      anyStretch = anyStretch || c.stretchW;
      if (n.vertical) {
        float m = static_cast<float>(c.margin.horizontal());
        // Across the direction the children share the same space, so the most demanding one
        // decides, with its two margins uncollapsed.
        mn = std::max(mn, c.minW + m);
        mx = std::max(mx, c.maxW + m);
      } else {
        float gap = Before(n.children, i, false);
        mn += c.minW + gap;
        mx += c.maxW + gap;
      }
    }
    if (!n.vertical && !n.children.empty()) {
      mn += After(*n.children.back(), false);
      mx += After(*n.children.back(), false);
    }
    float pad = static_cast<float>(n.padding.horizontal());
    n.minW = mn + pad;
    n.maxW = std::max(mx + pad, n.minW);
    // A group stretches when a child does, except that one whose style is named "none" keeps only
    // the flag it was given.
    if (!n.style || n.style->name != "none") n.stretchW = n.stretchW || anyStretch;
  } else if (n.kind == LayoutNode::Kind::ScrollView) {
    CalcWidth(*n.content_root);
    // The content's minimum is not passed on: when it is zero or more, the view may shrink to the
    // width of its bar. The maximum still follows the content.
    n.minW = std::min(n.content_root->minW, 0.0f) + n.barW;
    n.maxW = n.content_root->maxW + n.barW;
  }
  ApplyWidthOptions(n);
}

void Distribute(std::vector<std::unique_ptr<LayoutNode>>& children, bool vertical, float start, float space,
                bool horizontalAxis) {
  // Sizes along the group's direction: interpolate between minimums and maximums, then give the
  // rest to the stretching children by weight.
  auto mn = [&](LayoutNode& c) { return horizontalAxis ? c.minW : c.minH; };
  auto mx = [&](LayoutNode& c) { return horizontalAxis ? c.maxW : c.maxH; };
  auto st = [&](LayoutNode& c) { return horizontalAxis ? c.stretchW : c.stretchH; };
  // The gaps are fixed costs taken off the space first; only what remains is shared among the
  // children.
  float gaps = 0, sumMin = 0, sumMax = 0, weights = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    gaps += Before(children, i, vertical);
    sumMin += mn(*children[i]);
    sumMax += mx(*children[i]);
    if (st(*children[i])) weights += children[i]->weight;
  }
  if (!children.empty()) gaps += After(*children.back(), vertical);
  float room = space - gaps;
  std::vector<float> size(children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    LayoutNode& c = *children[i];
    // With too little room every child keeps its minimum and the row runs past its space. Between
    // the sums all grow by the same fraction of their range: two children of 20 to 60 in a room of
    // 100 get 20 + 40 * 60 / 80 = 50 each.
    if (room <= sumMin)
      size[i] = mn(c);
    else if (room < sumMax && sumMax > sumMin)
      size[i] = mn(c) + (mx(c) - mn(c)) * (room - sumMin) / (sumMax - sumMin);
    else
      size[i] = mx(c);
  }
  // Room beyond all maximums goes to stretching children only. With 80 to spare and weights 1 and
  // 3 they gain 20 and 60. If none stretches, the rest stays empty at the end, and the weight test
  // avoids a division by zero.
  if (room > sumMax && weights > 0)
    for (size_t i = 0; i < children.size(); ++i)
      if (st(*children[i])) size[i] += (room - sumMax) * children[i]->weight / weights;
  float pos = start;
  for (size_t i = 0; i < children.size(); ++i) {
    pos += Before(children, i, vertical);
    if (horizontalAxis)
      SetWidth(*children[i], pos, size[i]);
    else
      SetHeight(*children[i], pos, size[i]);
    pos += size[i];
  }
}

void Across(LayoutNode& n, bool horizontalAxis) {
  float inner = horizontalAxis ? n.rect.width - static_cast<float>(n.padding.horizontal())
                               : n.rect.height - static_cast<float>(n.padding.vertical());
  float start =
      horizontalAxis ? n.rect.x + static_cast<float>(n.padding.left) : n.rect.y + static_cast<float>(n.padding.top);
  for (auto& cp : n.children) {
    LayoutNode& c = *cp;
    float m0 = static_cast<float>(horizontalAxis ? c.margin.left : c.margin.top);
    float m = static_cast<float>(horizontalAxis ? c.margin.horizontal() : c.margin.vertical());
    float avail = inner - m;
    // A stretching child fills the available size and ignores its maximum; others are held between
    // their bounds. Neither goes below its minimum, so a child can stick out of a narrow group.
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    float size = (horizontalAxis ? c.stretchW : c.stretchH)
                     ? std::max(avail, horizontalAxis ? c.minW : c.minH)
                     : std::clamp(avail, horizontalAxis ? c.minW : c.minH,
                                  std::max(horizontalAxis ? c.maxW : c.maxH, horizontalAxis ? c.minW : c.minH));
    if (horizontalAxis)
      SetWidth(c, start + m0, size);
    else
      SetHeight(c, start + m0, size);
  }
}

void SetWidth(LayoutNode& n, float x, float w) {
  n.rect.x = x;
  n.rect.width = w;
  if (n.kind == LayoutNode::Kind::Group) {
    if (n.vertical)
      Across(n, true);
    else
      Distribute(n.children, false, x + static_cast<float>(n.padding.left),
                 w - static_cast<float>(n.padding.horizontal()), true);
  } else if (n.kind == LayoutNode::Kind::ScrollView) {
    LayoutNode& c = *n.content_root;
    float view = w - (n.alwaysV ? n.barW : 0);
    // This comes to the larger of the view width and the content's minimum: a view of 185 gives
    // content needing 300 its 300, which leaves 115 to scroll.
    SetWidth(c, 0, std::max(c.minW, std::min(view, std::max(view, c.minW))));
  }
}

void CalcHeight(LayoutNode& n) {
  // Uses the width SetWidth stored in the rectangle. Controls without a style, like spaces, keep
  // the heights they came with.
  if (n.kind == LayoutNode::Kind::Control && n.style) {
    float h = n.style->CalcHeight(n.content, n.rect.width);
    n.minH = n.maxH = h;
  } else if (n.kind == LayoutNode::Kind::Group) {
    float mn = 0, mx = 0;
    bool anyStretch = false;
    for (size_t i = 0; i < n.children.size(); ++i) {
      LayoutNode& c = *n.children[i];
      CalcHeight(c);
      anyStretch = anyStretch || c.stretchH;
      if (!n.vertical) {
        float m = static_cast<float>(c.margin.vertical());
        mn = std::max(mn, c.minH + m);
        mx = std::max(mx, c.maxH + m);
      } else {
        float gap = Before(n.children, i, true);
        mn += c.minH + gap;
        mx += c.maxH + gap;
      }
    }
    if (n.vertical && !n.children.empty()) {
      mn += After(*n.children.back(), true);
      mx += After(*n.children.back(), true);
    }
    float pad = static_cast<float>(n.padding.vertical());
    n.minH = mn + pad;
    n.maxH = std::max(mx + pad, n.minH);
    n.stretchH = n.stretchH || anyStretch;
  } else if (n.kind == LayoutNode::Kind::ScrollView) {
    CalcHeight(*n.content_root);
    // A scroll view asks for at most 32 high however tall its content is, and stretches to take
    // more. A fixed height option, applied below, still turns the stretching off.
    n.minH = std::min(n.content_root->minH, 32.0f);
    n.maxH = n.content_root->maxH + (n.alwaysH ? n.barH : 0);
    n.stretchH = true;
  }
  ApplyHeightOptions(n);
}

void SetHeight(LayoutNode& n, float y, float h) {
  n.rect.y = y;
  n.rect.height = h;
  if (n.kind == LayoutNode::Kind::Group) {
    if (!n.vertical)
      Across(n, false);
    else
      Distribute(n.children, true, y + static_cast<float>(n.padding.top), h - static_cast<float>(n.padding.vertical()),
                 false);
  } else if (n.kind == LayoutNode::Kind::ScrollView) {
    LayoutNode& c = *n.content_root;
    // The content gets its full minimum height whatever the height of the view, so the difference
    // is what scrolls.
    SetHeight(c, 0, c.minH);
  }
}

}  // namespace

void LayoutRoot(LayoutNode& root, Rect area) {
  root.stretchW = root.stretchH = true;
  CalcWidth(root);
  // The root takes the area's size directly, whatever bounds were measured for it.
  SetWidth(root, area.x, area.width);
  CalcHeight(root);
  SetHeight(root, area.y, area.height);
  (void)kHuge;
}

}  // namespace engine::gui
