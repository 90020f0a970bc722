/*
 * Automatic layout over the GUI controls: callers give no rectangles, and the code works them out
 * by having the same calls run in several passes. In the layout pass each call adds a node with
 * its size limits to the group on top of the GuiService's layout stack. In the other passes the
 * same call takes the next node of that group and hands its rectangle to the matching GUI control.
 * Entries are matched by position alone, so the calls must come in the same order in every pass,
 * and each Begin needs its End.
 */
#include "engine/gui/GUILayout.hpp"

#include "engine/gui/GuiService.hpp"
#include "engine/gui/LayoutNode.hpp"

namespace engine::gui {
namespace {

GuiService& S() { return GuiService::Current(); }

// Options are applied in order, so of two with the same type the later wins. Callers run this
// after setting the node's defaults, which lets an option override them.
void ApplyOptions(LayoutNode& n, LayoutOptions options) {
  using T = GUILayoutOption::Type;
  for (const GUILayoutOption& o : options) {
    switch (o.type) {
      case T::Width:
        n.fixedW = o.value;
        break;
      case T::Height:
        n.fixedH = o.value;
        break;
      case T::MinWidth:
        n.optMinW = o.value;
        break;
      case T::MaxWidth:
        n.optMaxW = o.value;
        break;
      case T::MinHeight:
        n.optMinH = o.value;
        break;
      case T::MaxHeight:
        n.optMaxH = o.value;
        break;
      case T::ExpandWidth:
        n.stretchW = o.value != 0;
        break;
      case T::ExpandHeight:
        n.stretchH = o.value != 0;
        break;
    }
  }
}

// Null also when the enclosing group found no entry of its own, since a null group is pushed then.
LayoutNode* Group(GuiService& s) { return s.layoutStack.empty() ? nullptr : s.layoutStack.back().group; }

// In the layout pass adds `node` to the current group; in the others takes the next entry of the
// current group. Returns the entry (null when the calls differ from the layout pass's).
LayoutNode* Entry(GuiService& s, std::unique_ptr<LayoutNode> node) {
  LayoutNode* g = Group(s);
  if (!g) return nullptr;
  if (s.layoutPass()) return g->Add(std::move(node));
  auto& cur = s.layoutStack.back();
  if (cur.next >= g->children.size()) return nullptr;
  // The cursor moves on even if the kind then differs. If the layout pass added control, space,
  // control and this pass skips the space, the second control meets the space entry and gets null.
  LayoutNode* n = g->children[cur.next++].get();
  return n->kind == node->kind ? n : nullptr;
}

std::unique_ptr<LayoutNode> ControlNode(const GUIContent& content, const GUIStyle& style, LayoutOptions options) {
  auto n = std::make_unique<LayoutNode>();
  n->kind = LayoutNode::Kind::Control;
  style.CalcMinMaxWidth(content, n->minW, n->maxW);
  // A fixed size in the style cancels its stretching: fixedWidth 80 with stretchWidth set gives
  // false. An ExpandWidth option can still turn it back on below.
  n->stretchW = style.stretchWidth && style.fixedWidth <= 0;
  n->stretchH = style.stretchHeight && style.fixedHeight <= 0;
  n->margin = style.margin;
  n->content = content.Owned();  // measured after the pass, when the caller's string may be gone
  n->style = style;
  ApplyOptions(*n, options);
  return n;
}

// Gives an empty rectangle in the layout pass and when no entry matches; the callers still make
// their GUI call with it.
Rect Place(const GUIContent& content, const GUIStyle& style, LayoutOptions options) {
  GuiService& s = S();
  LayoutNode* n = Entry(s, ControlNode(content, style, options));
  return n && !s.layoutPass() ? n->rect : Rect();
}

void BeginGroup(bool vertical, const GUIStyle* style, LayoutOptions options) {
  GuiService& s = S();
  auto node = std::make_unique<LayoutNode>();
  node->kind = LayoutNode::Kind::Group;
  node->vertical = vertical;
  if (style) {
    node->padding = style->padding;
    node->margin = style->margin;
  }
  // Groups stretch across by default; an ExpandWidth option of 0 turns that off.
  node->stretchW = true;
  ApplyOptions(*node, options);
  LayoutNode* n = Entry(s, std::move(node));
  // The box is drawn here, before any of the group's contents, so that it lies behind them.
  if (n && !s.layoutPass() && style && (style->normal.background || !style->name.empty()) && style->name != "none")
    GUI::Box(n->rect, GUIContent(), *style);
  // Pushed even when n is null, so that the matching end call pops this level and not the
  // parent's. Controls inside a null group get empty rectangles.
  s.layoutStack.push_back({n, 0});
}

void EndGroup() {
  GuiService& s = S();
  // The bottom level stays on the stack, so a surplus end call has no effect.
  if (s.layoutStack.size() > 1) s.layoutStack.pop_back();
}

}  // namespace

// Reserves a place without drawing, for callers that draw there themselves.
Rect GUILayout::GetRect(const GUIContent& content, const GUIStyle& style, LayoutOptions options) {
  return Place(content, style, options);
}

void GUILayout::Label(const GUIContent& content, LayoutOptions options) { Label(content, GUI::skin()->label, options); }
void GUILayout::Label(const GUIContent& content, const GUIStyle& style, LayoutOptions options) {
  GUI::Label(Place(content, style, options), content, style);
}

void GUILayout::Box(const GUIContent& content, LayoutOptions options) {
  const GUIStyle& st = GUI::skin()->box;
  GUI::Box(Place(content, st, options), content, st);
}

bool GUILayout::Button(const GUIContent& content, LayoutOptions options) {
  return Button(content, GUI::skin()->button, options);
}
bool GUILayout::Button(const GUIContent& content, const GUIStyle& style, LayoutOptions options) {
  return GUI::Button(Place(content, style, options), content, style);
}

std::string GUILayout::TextField(const std::string& text, int maxLength, LayoutOptions options) {
  const GUIStyle& st = GUI::skin()->textField;
  return GUI::TextField(Place(GUIContent(text), st, options), text, maxLength, st);
}

bool GUILayout::Toggle(bool value, const GUIContent& content, LayoutOptions options) {
  const GUIStyle& st = GUI::skin()->toggle;
  return GUI::Toggle(Place(content, st, options), value, content, st);
}

float GUILayout::HorizontalSlider(float value, float left, float right, LayoutOptions options) {
  // Holding the skin keeps both slider styles alive through the call.
  auto k = GUI::skin();
  return GUI::HorizontalSlider(Place(GUIContent(), k->horizontalSlider, options), value, left, right,
                               k->horizontalSlider, k->horizontalSliderThumb);
}

void GUILayout::Space(float pixels) {
  GuiService& s = S();
  auto n = std::make_unique<LayoutNode>();
  n->kind = LayoutNode::Kind::Space;
  LayoutNode* g = Group(s);
  // The gap lies along the group's direction, and equal limits keep it rigid: 10 in a horizontal
  // group sets minW and maxW to 10 and leaves the height alone. Without a group it counts as
  // vertical.
  if (!g || g->vertical)
    n->minH = n->maxH = pixels;
  else
    n->minW = n->maxW = pixels;
  Entry(s, std::move(n));
}

void GUILayout::FlexibleSpace() {
  GuiService& s = S();
  auto n = std::make_unique<LayoutNode>();
  n->kind = LayoutNode::Kind::Flexible;
  LayoutNode* g = Group(s);
  n->weight = 10000;
  // Stretches only along the group's own direction, so it doesn't widen a column or heighten a
  // row.
  if (!g || g->vertical)
    n->stretchH = true;
  else
    n->stretchW = true;
  Entry(s, std::move(n));
}

// Without a style the group has no padding or margin from one and draws no box.
void GUILayout::BeginVertical(LayoutOptions options) { BeginGroup(true, nullptr, options); }
void GUILayout::BeginVertical(const std::string& styleName, LayoutOptions options) {
  BeginGroup(true, &GUI::skin()->GetStyle(styleName), options);
}
void GUILayout::BeginVertical(const GUIStyle& style, LayoutOptions options) { BeginGroup(true, &style, options); }
void GUILayout::EndVertical() { EndGroup(); }
void GUILayout::BeginHorizontal(LayoutOptions options) { BeginGroup(false, nullptr, options); }
void GUILayout::BeginHorizontal(const std::string& styleName, LayoutOptions options) {
  BeginGroup(false, &GUI::skin()->GetStyle(styleName), options);
}
void GUILayout::BeginHorizontal(const GUIStyle& style, LayoutOptions options) { BeginGroup(false, &style, options); }
void GUILayout::EndHorizontal() { EndGroup(); }

Vector2 GUILayout::BeginScrollView(Vector2 scroll, LayoutOptions options) {
  return BeginScrollView(scroll, false, false, options);
}

// Uses two nodes: the outer one is an entry of the enclosing group and holds the visible area,
// while content_root is a vertical group that collects the controls inside.
Vector2 GUILayout::BeginScrollView(Vector2 scroll, bool alwaysH, bool alwaysV, LayoutOptions options) {
  GuiService& s = S();
  auto node = std::make_unique<LayoutNode>();
  node->kind = LayoutNode::Kind::ScrollView;
  node->alwaysH = alwaysH;
  node->alwaysV = alwaysV;
  auto k = GUI::skin();
  // A bar size not set in the skin falls back to 15: fixedWidth 12 gives 12, and 0 gives 15.
  node->barW = k->verticalScrollbar.fixedWidth > 0 ? k->verticalScrollbar.fixedWidth : 15;
  node->barH = k->horizontalScrollbar.fixedHeight > 0 ? k->horizontalScrollbar.fixedHeight : 15;
  node->stretchW = true;
  node->content_root = std::make_unique<LayoutNode>();
  node->content_root->kind = LayoutNode::Kind::Group;
  node->content_root->vertical = true;
  ApplyOptions(*node, options);
  // Must come before the push below, as the entry belongs to the enclosing group.
  LayoutNode* n = Entry(s, std::move(node));
  Rect view = n ? n->rect : Rect();
  Rect content = n ? n->content_root->rect : Rect();
  // Called even without an entry, with empty rectangles, because EndScrollView closes the GUI view
  // unconditionally.
  Vector2 out = GUI::BeginScrollView(view, scroll, Rect(0, 0, content.width, content.height), alwaysH, alwaysV);
  s.layoutStack.push_back({n ? n->content_root.get() : nullptr, 0});
  return out;
}

void GUILayout::EndScrollView() {
  GuiService& s = S();
  if (s.layoutStack.size() > 1) s.layoutStack.pop_back();
  GUI::EndScrollView();
}

}  // namespace engine::gui
