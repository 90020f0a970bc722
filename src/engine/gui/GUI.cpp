/*
 * Implements immediate-mode controls: a control call handles the one event the current GuiService
 * is processing and returns the new value for the caller to keep. A repaint pass emits draw
 * commands, while input passes update the service's shared state. hotControl holds the control
 * pressed by the mouse from press to release, and keyboardControl the one that receives keys.
 * Controls take their ids before looking at the event, so the ids agree between passes as long as
 * the caller makes the same calls. Groups, scroll views and windows push a clip and an origin that
 * must be popped in order.
 */
#include "engine/gui/GUI.hpp"

#include <algorithm>

#include "engine/gui/GuiService.hpp"
#include "engine/gui/StringPool.hpp"
#include "engine/gui/TextLayout.hpp"

namespace engine::gui {
namespace {

GuiService& S() { return GuiService::Current(); }
const GUISkin& Skin() { return *S().skin; }

// A command with the style, text and rectangle filled in (text laid out inside the padding).
DrawCommand Make(GuiService& s, DrawKind kind, Rect abs, const GUIContent& content, const GUIStyle& style, bool hover,
                 bool active, bool on, bool focused) {
  DrawCommand c;
  c.kind = kind;
  c.rect = abs;
  c.style = s.Resolve(style, hover, active, on, focused);
  c.tint = s.color;
  c.enabled = s.enabled;
  c.hover = hover;
  c.active = active;
  c.on = on;
  c.focused = focused;
  if (std::string_view text = content.text(); !text.empty()) {
    TextSettings ts = style.Text(c.style.textColor);
    if (!style.font && s.skin && s.skin->font) ts.font = s.skin->font.get();
    Vector2 inner{abs.width - static_cast<float>(style.padding.horizontal()),
                  abs.height - static_cast<float>(style.padding.vertical())};
    Vector2 offset{static_cast<float>(style.padding.left) + style.contentOffset.x,
                   static_cast<float>(style.padding.top) + style.contentOffset.y};
    c.lines = TextLayout::Lines(text, ts, inner, offset);
  }
  if (content.image) {
    c.texture = content.image;
    // The picture keeps its aspect and only ever shrinks to fit inside the padding.
    Rect in{abs.x + static_cast<float>(style.padding.left), abs.y + static_cast<float>(style.padding.top),
            abs.width - static_cast<float>(style.padding.horizontal()),
            abs.height - static_cast<float>(style.padding.vertical())};
    float tw = static_cast<float>(content.image->width), th = static_cast<float>(content.image->height);
    // k is 1 for a picture that already fits. 64 by 32 inside 32 by 32 gives k = 0.5, a 32 by 16
    // rectangle starting 8 pixels below the top. An image without a size gets k = 0 and an empty
    // rectangle.
    float k = tw > 0 && th > 0 ? std::min({1.0f, in.width / tw, in.height / th}) : 0;
    c.textureRect = {in.x + (in.width - tw * k) / 2, in.y + (in.height - th * k) / 2, tw * k, th * k};
  }
  return c;
}

}  // namespace

// ---- state ----
std::shared_ptr<const GUISkin> GUI::skin() { return S().skin; }
// Null restores the default skin; Skin() relies on this because it dereferences without a check.
void GUI::SetSkin(std::shared_ptr<const GUISkin> k) { S().skin = k ? std::move(k) : GUISkin::DefaultShared(); }
Color GUI::color() { return S().color; }
void GUI::SetColor(Color c) { S().color = c; }
Color GUI::backgroundColor() { return S().backgroundColor; }
void GUI::SetBackgroundColor(Color c) { S().backgroundColor = c; }
Color GUI::contentColor() { return S().contentColor; }
void GUI::SetContentColor(Color c) { S().contentColor = c; }
bool GUI::enabled() { return S().enabled; }
void GUI::SetEnabled(bool on) { S().enabled = on; }
int GUI::depth() { return S().depth; }
void GUI::SetDepth(int d) { S().depth = d; }
GuiMatrix GUI::matrix() { return S().matrix; }
void GUI::SetMatrix(const GuiMatrix& m) { S().matrix = m; }
bool GUI::changed() { return S().changed; }
void GUI::SetChanged(bool on) { S().changed = on; }

// ---- controls ----

void GUI::Label(Rect r, const GUIContent& content) { Label(r, content, Skin().label); }
void GUI::Label(Rect r, const GUIContent& content, const GUIStyle& style) {
  GuiService& s = S();
  // The id itself is unused; the call sits outside the repaint test so that each pass takes the
  // same number of ids.
  s.NextControlId(false);
  if (s.repaintPass()) s.Emit(Make(s, DrawKind::Label, s.ToAbsolute(r), content, style, false, false, false, false));
}

void GUI::Box(Rect r, const GUIContent& content) { Box(r, content, Skin().box); }
void GUI::Box(Rect r, const GUIContent& content, const GUIStyle& style) {
  GuiService& s = S();
  s.NextControlId(false);
  if (s.repaintPass()) s.Emit(Make(s, DrawKind::Box, s.ToAbsolute(r), content, style, false, false, false, false));
}

namespace {
// Press-and-release behaviour shared by buttons and toggles: true on the release over it.
bool Clickable(GuiService& s, int id, Rect abs, bool repeat) {
  // A press over the control makes it hot, and from then on only the control whose id is hot
  // answers drags and the release. An ordinary button reports its click on release; a repeat
  // button reports true at the press and, while held, on passes other than drag and release.
  const GuiEvent& e = s.event();
  switch (e.type) {
    case EventType::MouseDown:
      if (s.enabled && abs.Contains(s.PointerAbsolute()) && s.PointerReachesHere()) {
        s.hotControl = id;
        s.UseEvent();
        return repeat;
      }
      return false;
    case EventType::MouseDrag:
      if (s.hotControl == id) s.UseEvent();
      return false;
    case EventType::MouseUp:
      if (s.hotControl == id) {
        // Cleared before the tests below, so letting go outside the control or after it was
        // disabled cancels the click instead of leaving the control hot.
        s.hotControl = 0;
        s.UseEvent();
        // A control disabled since the press does not click.
        return !repeat && s.enabled && abs.Contains(s.PointerAbsolute()) &&
               s.currentClip().Contains(s.PointerAbsolute());
      }
      return false;
    default:
      return repeat && s.hotControl == id && s.enabled;
  }
}
}  // namespace

bool GUI::Button(Rect r, const GUIContent& content) { return Button(r, content, Skin().button); }
bool GUI::Button(Rect r, const GUIContent& content, const GUIStyle& style) {
  GuiService& s = S();
  int id = s.NextControlId(false);
  Rect abs = s.ToAbsolute(r);
  if (s.repaintPass()) {
    // While another control is hot the button shows no hover, so dragging a slider across it does
    // not light it up.
    bool hover = s.enabled && (s.hotControl == 0 || s.hotControl == id) && abs.Contains(s.PointerAbsolute()) &&
                 s.PointerReachesHere();
    DrawCommand c = Make(s, DrawKind::Button, abs, content, style, hover, s.hotControl == id, false, false);
    c.controlId = id;
    s.Emit(std::move(c));
    return false;
  }
  return Clickable(s, id, abs, false);
}

bool GUI::RepeatButton(Rect r, const GUIContent& content) {
  GuiService& s = S();
  int id = s.NextControlId(false);
  Rect abs = s.ToAbsolute(r);
  if (s.repaintPass()) {
    DrawCommand c = Make(s, DrawKind::Button, abs, content, Skin().button, false, s.hotControl == id, false, false);
    c.controlId = id;
    s.Emit(std::move(c));
    return s.hotControl == id && s.enabled;
  }
  return Clickable(s, id, abs, true);
}

std::string GUI::TextField(Rect r, const std::string& text, int maxLength) {
  return TextField(r, text, maxLength, Skin().textField);
}

namespace {
// Counts UTF-8 code points by their lead byte, so well-formed text is cut only between them: with
// a limit of 1, the two bytes of é stay together. A negative limit means no limit, 0 gives an
// empty string, and a byte that is no valid lead counts as one.
std::string CutTo(const std::string& s, int maxLength) {
  if (maxLength < 0) return s;
  size_t n = 0, i = 0;
  while (i < s.size()) {
    if (n == static_cast<size_t>(maxLength)) return s.substr(0, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    ++n;
  }
  return s;
}
// Removes one code point: it steps back over continuation bytes to the lead byte, so é loses both
// its bytes, while a letter followed by a combining mark loses just the mark.
std::string DropLast(const std::string& s) {
  if (s.empty()) return s;
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return s.substr(0, i);
}
}  // namespace

std::string GUI::TextField(Rect r, const std::string& text, int maxLength, const GUIStyle& style) {
  GuiService& s = S();
  int id = s.NextControlId(true);
  Rect abs = s.ToAbsolute(r);
  // The limit applies on each pass, so text that comes in too long is returned shortened even
  // without a key press, and without setting changed.
  std::string value = CutTo(text, maxLength);
  const GuiEvent& e = s.event();
  switch (e.type) {
    case EventType::MouseDown:
      if (s.enabled && abs.Contains(s.PointerAbsolute()) && s.PointerReachesHere()) {
        s.keyboardControl = id;
        s.keyboardClaimed = true;
        s.hotControl = id;
        s.UseEvent();
      }
      break;
    case EventType::MouseUp:
      if (s.hotControl == id) {
        s.hotControl = 0;
        s.UseEvent();
      }
      break;
    case EventType::KeyDown:
      if (s.keyboardControl == id && s.enabled) {
        std::string before = value;
        // Typed text wins over the key code. A first byte below 0x20 or equal to 0x7f is a control
        // character: the event is used but the text stays as it was, so a tab adds nothing.
        if (!e.character.empty()) {
          unsigned char c0 = static_cast<unsigned char>(e.character[0]);
          if (c0 >= 0x20 && c0 != 0x7f) value = CutTo(value + e.character, maxLength);
          s.UseEvent();
        } else if (e.keyCode == KeyCode::Backspace) {
          value = DropLast(value);
          s.UseEvent();
        } else if (e.keyCode == KeyCode::Escape) {
          s.keyboardControl = 0;
          s.UseEvent();
        }
        if (value != before) s.changed = true;
      }
      break;
    case EventType::Repaint: {
      bool hover = s.enabled && abs.Contains(s.PointerAbsolute()) && s.PointerReachesHere();
      if (s.keyboardControl == id && s.enabled) s.focusedFieldShown = true;
      DrawCommand c =
          Make(s, DrawKind::TextField, abs, GUIContent(value), style, hover, false, false, s.keyboardControl == id);
      c.controlId = id;
      for (auto& [name, cid] : s.names)
        if (cid == id) c.controlName = StringPool::Intern(name);
      s.Emit(std::move(c));
      break;
    }
    default:
      break;
  }
  return value;
}

bool GUI::Toggle(Rect r, bool value, const GUIContent& content) { return Toggle(r, value, content, Skin().toggle); }
bool GUI::Toggle(Rect r, bool value, const GUIContent& content, const GUIStyle& style) {
  GuiService& s = S();
  int id = s.NextControlId(false);
  Rect abs = s.ToAbsolute(r);
  if (s.repaintPass()) {
    bool hover = s.enabled && s.hotControl == 0 && abs.Contains(s.PointerAbsolute()) && s.PointerReachesHere();
    DrawCommand c = Make(s, DrawKind::Toggle, abs, content, style, hover, s.hotControl == id, value, false);
    c.controlId = id;
    s.Emit(std::move(c));
    return value;
  }
  if (Clickable(s, id, abs, false)) {
    // The toggle does not store its value: the flipped one is returned on the release pass only,
    // and the caller has to pass it back in next time.
    s.changed = true;
    return !value;
  }
  return value;
}

float GUI::HorizontalSlider(Rect r, float value, float left, float right) {
  return HorizontalSlider(r, value, left, right, Skin().horizontalSlider, Skin().horizontalSliderThumb);
}

float GUI::HorizontalSlider(Rect r, float value, float left, float right, const GUIStyle& slider,
                            const GUIStyle& thumb) {
  GuiService& s = S();
  int id = s.NextControlId(false);
  Rect abs = s.ToAbsolute(r);
  float thumbW = thumb.fixedWidth > 0 ? thumb.fixedWidth : 10;
  // Travel is at least 1 so that valueAt never divides by zero when the slider is no wider than
  // its thumb.
  float travel = std::max(abs.width - thumbW, 1.0f);
  // The range may run backwards (left greater than right); std::clamp needs its bounds in order,
  // so they are swapped then.
  auto clampValue = [&](float v) { return left < right ? std::clamp(v, left, right) : std::clamp(v, right, left); };
  // The inverse of the thumb position below. With abs.x 100, width 210, thumb 10 and range 0 to
  // 10, travel is 200: value 2.5 puts the thumb at 150, and a thumb at 150 reads back as 2.5.
  auto valueAt = [&](float thumbX) { return clampValue(left + (thumbX - abs.x) / travel * (right - left)); };
  // An empty range pins the thumb to the left end. Only the thumb is clamped here; a value outside
  // the range is returned as it came until a track press or a drag sets it.
  float t = right != left ? (clampValue(value) - left) / (right - left) : 0;
  Rect thumbRect{abs.x + t * travel, abs.y, thumbW,
                 thumb.fixedHeight > 0 ? std::min(thumb.fixedHeight, abs.height) : abs.height};
  const GuiEvent& e = s.event();
  float before = value;
  Vector2 p = s.PointerAbsolute();
  switch (e.type) {
    case EventType::MouseDown:
      if (s.enabled && abs.Contains(p) && s.PointerReachesHere()) {
        s.hotControl = id;
        if (thumbRect.Contains(p)) {
          // Remembers where inside the thumb it was grabbed, so that the thumb does not jump on
          // the first drag.
          s.dragOffset = p.x - thumbRect.x;
        } else {
          // A press on the track jumps the thumb under the pointer and drags from its middle.
          s.dragOffset = thumbW / 2;
          value = valueAt(p.x - s.dragOffset);
        }
        s.UseEvent();
      }
      break;
    case EventType::MouseDrag:
      if (s.hotControl == id) {
        value = valueAt(p.x - s.dragOffset);
        s.UseEvent();
      }
      break;
    case EventType::MouseUp:
      if (s.hotControl == id) {
        s.hotControl = 0;
        s.UseEvent();
      }
      break;
    case EventType::Repaint: {
      DrawCommand track = Make(s, DrawKind::Slider, abs, GUIContent(), slider, false, s.hotControl == id, false, false);
      track.controlId = id;
      track.value = value;
      track.minValue = left;
      track.maxValue = right;
      s.Emit(track);
      bool hover = s.enabled && thumbRect.Contains(p) && s.PointerReachesHere();
      DrawCommand th =
          Make(s, DrawKind::SliderThumb, thumbRect, GUIContent(), thumb, hover, s.hotControl == id, false, false);
      th.controlId = id;
      th.value = value;
      th.minValue = left;
      th.maxValue = right;
      s.Emit(th);
      break;
    }
    default:
      break;
  }
  if (value != before) s.changed = true;
  return value;
}

void GUI::DrawTexture(Rect r, std::shared_ptr<const Texture2D> texture, ScaleMode mode) {
  GuiService& s = S();
  // Takes no control id, so it can leave at once outside repaint without shifting the ids of later
  // controls.
  if (!s.repaintPass() || !texture) return;
  Rect abs = s.ToAbsolute(r);
  DrawCommand c;
  c.kind = DrawKind::Texture;
  c.rect = abs;
  c.texture = texture;
  c.tint = s.color;
  c.enabled = s.enabled;
  c.style.name = "texture";
  float tw = static_cast<float>(texture->width), th = static_cast<float>(texture->height);
  c.textureRect = abs;
  if (mode != ScaleMode::StretchToFill && tw > 0 && th > 0 && abs.width > 0 && abs.height > 0) {
    // Fit takes the smaller ratio and crop the larger: 200 by 100 in a 100 by 100 rectangle gives
    // k = 0.5 and a centred 100 by 50, or k = 1 and 200 by 100 starting 50 to the left, with the
    // overhang clipped.
    float k = mode == ScaleMode::ScaleToFit ? std::min(abs.width / tw, abs.height / th)
                                            : std::max(abs.width / tw, abs.height / th);
    c.textureRect = {abs.x + (abs.width - tw * k) / 2, abs.y + (abs.height - th * k) / 2, tw * k, th * k};
    if (mode == ScaleMode::ScaleAndCrop) s.PushClip(abs, s.currentOrigin());
  }
  s.Emit(std::move(c));
  // Repeats the condition of the PushClip above; the two must stay in step or the clip stack goes
  // out of balance.
  if (mode == ScaleMode::ScaleAndCrop && tw > 0 && th > 0 && abs.width > 0 && abs.height > 0) s.PopClip();
}

// ---- windows, groups, scroll views ----

Rect GUI::Window(int id, Rect r, const WindowFunction& fn, const GUIContent& title) {
  return Window(id, r, fn, title, Skin().window);
}

Rect GUI::Window(int id, Rect r, const WindowFunction& fn, const GUIContent& title, const GUIStyle& style) {
  GuiService& s = S();
  s.NextControlId(false);
  // The key counts windows in call order and names the layout root and the command's controlId,
  // while the caller's id goes only to fn and the window stack.
  int key = s.windowCount++;
  // Windows sit in screen space whatever group or scroll view the call is made in.
  s.windowStack.push_back({id, key, r, static_cast<size_t>(-1)});
  if (s.repaintPass()) {
    DrawCommand c = Make(s, DrawKind::Window, r, title, style, false, false, false, false);
    c.controlId = key;
    s.windowStack.back().segment = static_cast<size_t>(-1);
    s.Emit(std::move(c));
  }
  // Clip and origin come from r itself, so fn draws with (0, 0) at the window's top-left corner.
  // The layout root is nested inside and closed before the clip is popped.
  s.PushClipAbsolute(r, {r.x, r.y});
  s.BeginLayoutRoot(key, Rect(0, 0, r.width, r.height), &style);
  if (fn) fn(id);
  s.EndLayoutRoot();
  s.PopClip();
  // A press on the window's free area stops there.
  if (s.event().type == EventType::MouseDown && r.Contains(s.PointerAbsolute()) && s.PointerReachesHere()) s.UseEvent();
  s.windowStack.pop_back();
  return r;
}

void GUI::BeginGroup(Rect r) {
  GuiService& s = S();
  Rect abs = s.ToAbsolute(r);
  s.PushClip(abs, {abs.x, abs.y});
}

void GUI::EndGroup() { S().PopClip(); }

Vector2 GUI::BeginScrollView(Rect position, Vector2 scroll, Rect viewRect, bool alwaysH, bool alwaysV) {
  GuiService& s = S();
  const GUISkin& k = Skin();
  int id = s.NextControlId(false);
  Rect abs = s.ToAbsolute(position);
  float barH = k.horizontalScrollbar.fixedHeight > 0 ? k.horizontalScrollbar.fixedHeight : 15;
  float barW = k.verticalScrollbar.fixedWidth > 0 ? k.verticalScrollbar.fixedWidth : 15;
  // A bar takes space from the other direction, so needing one can make the other necessary. A 190
  // by 300 view in a 200 by 100 area with 15-pixel bars needs the vertical one, which leaves 185
  // across, so the horizontal one appears too; clip is then 185 by 85, maxX 5 and maxY 215.
  bool needH = alwaysH || viewRect.width > abs.width;
  bool needV = alwaysV || viewRect.height > abs.height - (needH ? barH : 0);
  if (!needH && needV && viewRect.width > abs.width - barW) needH = true;
  Rect clip{abs.x, abs.y, abs.width - (needV ? barW : 0), abs.height - (needH ? barH : 0)};
  float maxX = std::max(0.0f, viewRect.width - clip.width), maxY = std::max(0.0f, viewRect.height - clip.height);

  const GuiEvent& e = s.event();
  Vector2 p = s.PointerAbsolute();
  // Bars: the thumb's length is the visible share of the contents; dragging it scrolls.
  auto bar = [&](bool vertical, Rect track, float visible, float total, float& value, float maxValue, int barId) {
    // value is a reference into scroll, so input changes it in place. For a 100-pixel track
    // showing 100 of 400, the thumb is 25 long and travels 75; value 150 of 300 puts it at 37.5.
    // Long contents keep a thumb of at least 10 pixels.
    float len = vertical ? track.height : track.width;
    float thumbLen = total > 0 ? std::max(10.0f, len * std::min(1.0f, visible / total)) : len;
    float travel = std::max(len - thumbLen, 0.0f);
    float at = maxValue > 0 ? value / maxValue * travel : 0;
    Rect thumb = vertical ? Rect(track.x, track.y + at, track.width, thumbLen)
                          : Rect(track.x + at, track.y, thumbLen, track.height);
    float coord = vertical ? p.y : p.x;
    float origin = vertical ? track.y : track.x;
    if (e.type == EventType::MouseDown && s.enabled && track.Contains(p) && s.PointerReachesHere()) {
      s.hotControl = barId;
      // A press beside the thumb centres it on the pointer: at 50 on such a track the offset is
      // 12.5 and the value becomes (50 - 12.5) / 75 * 300 = 150.
      s.dragOffset = thumb.Contains(p) ? coord - (vertical ? thumb.y : thumb.x) : thumbLen / 2;
      if (!thumb.Contains(p) && travel > 0)
        value = std::clamp((coord - s.dragOffset - origin) / travel * maxValue, 0.0f, maxValue);
      s.UseEvent();
    } else if (e.type == EventType::MouseDrag && s.hotControl == barId) {
      if (travel > 0) value = std::clamp((coord - s.dragOffset - origin) / travel * maxValue, 0.0f, maxValue);
      s.UseEvent();
    } else if (e.type == EventType::MouseUp && s.hotControl == barId) {
      s.hotControl = 0;
      s.UseEvent();
    } else if (s.repaintPass()) {
      DrawCommand t;
      t.kind = DrawKind::ScrollbarTrack;
      t.rect = track;
      t.style = s.Resolve(vertical ? k.verticalScrollbar : k.horizontalScrollbar, false, false, false, false);
      t.tint = s.color;
      t.enabled = s.enabled;
      t.vertical = vertical;
      t.value = value;
      t.maxValue = maxValue;
      t.controlId = barId;
      s.Emit(t);
      DrawCommand th = t;
      th.kind = DrawKind::ScrollbarThumb;
      th.rect = thumb;
      th.style = s.Resolve(vertical ? k.verticalScrollbarThumb : k.horizontalScrollbarThumb, false,
                           s.hotControl == barId, false, false);
      s.Emit(th);
    }
  };
  // Both ids are taken even when a bar is hidden, so a bar that appears or goes away does not
  // shift the ids of the controls after it.
  int hId = s.NextControlId(false), vId = s.NextControlId(false);
  // The caller's scroll may no longer fit, for instance when the contents have shrunk, so it is
  // clamped before the bars place their thumbs by it.
  scroll.x = std::clamp(scroll.x, 0.0f, maxX);
  scroll.y = std::clamp(scroll.y, 0.0f, maxY);
  if (s.repaintPass()) {
    DrawCommand c = Make(s, DrawKind::ScrollViewBegin, abs, GUIContent(), k.scrollView, false, false, false, false);
    c.controlId = id;
    c.value = scroll.y;
    c.textureRect = clip;
    s.Emit(std::move(c));
  }
  if (needH) bar(false, Rect(abs.x, clip.yMax(), clip.width, barH), clip.width, viewRect.width, scroll.x, maxX, hId);
  if (needV) bar(true, Rect(clip.xMax(), abs.y, barW, clip.height), clip.height, viewRect.height, scroll.y, maxY, vId);
  if (e.type == EventType::ScrollWheel && clip.Contains(p) && s.PointerReachesHere()) {
    scroll.y = std::clamp(scroll.y + e.delta.y * 20.0f, 0.0f, maxY);
    s.UseEvent();
  }
  s.scrollStack.push_back({clip, scroll, viewRect});
  // Puts the content point viewRect.x + scroll.x on the clip's left edge: clip.x 50 with scroll.x
  // 30 and viewRect.x 0 gives an origin of 20, so content at x = 30 shows at 50. Coming after the
  // bars and the wheel, it already uses the scroll they changed.
  s.PushClip(clip, {clip.x - viewRect.x - scroll.x, clip.y - viewRect.y - scroll.y});
  return scroll;
}

void GUI::EndScrollView() {
  GuiService& s = S();
  // An End without a Begin returns here and leaves clips pushed by others in place.
  if (s.scrollStack.empty()) return;
  Rect clip = s.scrollStack.back().clip;
  s.scrollStack.pop_back();
  s.PopClip();
  if (s.repaintPass()) {
    DrawCommand c;
    c.kind = DrawKind::ScrollViewEnd;
    c.rect = clip;
    s.Emit(std::move(c));
  }
}

// ---- names and focus ----

void GUI::SetNextControlName(const std::string& name) { S().nextControlName = name; }

std::string GUI::GetNameOfFocusedControl() {
  GuiService& s = S();
  if (s.keyboardControl == 0) return "";
  for (auto* m : {&s.names, &s.lastNames})
    for (auto& [name, id] : *m)
      if (id == s.keyboardControl) return name;
  return "";
}

void GUI::FocusControl(const std::string& name) {
  GuiService& s = S();
  for (auto* m : {&s.names, &s.lastNames}) {
    auto it = m->find(name);
    if (it != m->end()) {
      s.keyboardControl = it->second;
      s.pendingFocus.clear();
      return;
    }
  }
  // No control is known by that name: the request is kept, replacing an earlier one, and a later
  // successful FocusControl clears it.
  s.pendingFocus = name;
}

void GUIUtility::RotateAroundPivot(float angle, Vector2 pivot) {
  GuiService& s = S();
  // The pivot is given in the current group's coordinates, but the matrix acts on absolute ones,
  // so it is converted first; a zero-size rectangle serves as a point.
  Rect p = s.ToAbsolute(Rect(pivot.x, pivot.y, 0, 0));
  // The product applies its right side first, so the new rotation comes after whatever the matrix
  // already did.
  s.matrix = GuiMatrix::RotationAbout(angle, {p.x, p.y}) * s.matrix;
}

int GUIUtility::keyboardControl() { return S().keyboardControl; }
void GUIUtility::SetKeyboardControl(int id) { S().keyboardControl = id; }
int GUIUtility::hotControl() { return S().hotControl; }

}  // namespace engine::gui
