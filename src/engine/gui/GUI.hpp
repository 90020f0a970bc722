#pragma once
// The immediate-mode GUI as game code calls it, one call per control, on the current App's GUI
// (GuiService). Rectangles are (x, y, width, height) in GUI pixels, origin top-left, relative to
// the enclosing window, group or scroll view. Controls answer input on the pass that carries the
// event: a button reports its click on the pass of the pointer's release over it.
#include <functional>
#include <memory>
#include <string>

#include "engine/Math.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/DrawCommand.hpp"
#include "engine/gui/GUIContent.hpp"
#include "engine/gui/GUISkin.hpp"
#include "engine/gui/GUIStyle.hpp"

namespace engine::gui {

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

class GUI {
 public:
  using WindowFunction = std::function<void(int windowId)>;

  // ---- state of the pass (reset at the start of every pass) ----
  static std::shared_ptr<const GUISkin> skin();
  static void SetSkin(std::shared_ptr<const GUISkin> skin);  // null: the built-in skin
  static Color color();                                      // tint of everything drawn after
  static void SetColor(Color c);
  static Color backgroundColor();
  static void SetBackgroundColor(Color c);
  static Color contentColor();
  static void SetContentColor(Color c);
  static bool enabled();  // false: controls draw dimmed and take no input
  static void SetEnabled(bool on);
  static int depth();  // higher draws further back
  static void SetDepth(int d);
  static GuiMatrix matrix();
  static void SetMatrix(const GuiMatrix& m);
  static bool changed();  // a control's value changed during this pass
  static void SetChanged(bool on);

  // ---- controls ----
  static void Label(Rect r, const GUIContent& content);
  static void Label(Rect r, const GUIContent& content, const GUIStyle& style);
  static void Box(Rect r, const GUIContent& content);
  static void Box(Rect r, const GUIContent& content, const GUIStyle& style);
  static bool Button(Rect r, const GUIContent& content);
  static bool Button(Rect r, const GUIContent& content, const GUIStyle& style);
  // Picture button: `Button(rect, texture)` through GUIContent.
  static bool RepeatButton(Rect r, const GUIContent& content);
  static std::string TextField(Rect r, const std::string& text, int maxLength = -1);
  static std::string TextField(Rect r, const std::string& text, int maxLength, const GUIStyle& style);
  static bool Toggle(Rect r, bool value, const GUIContent& content);
  static bool Toggle(Rect r, bool value, const GUIContent& content, const GUIStyle& style);
  static float HorizontalSlider(Rect r, float value, float leftValue, float rightValue);
  static float HorizontalSlider(Rect r, float value, float leftValue, float rightValue, const GUIStyle& slider,
                                const GUIStyle& thumb);
  // Draws a picture (a flat swatch without pixels) tinted by the GUI colour.
  static void DrawTexture(Rect r, std::shared_ptr<const Texture2D> texture, ScaleMode mode = ScaleMode::StretchToFill);

  // ---- windows, groups, scroll views ----
  // Draws window `id` at `r` and calls `fn(id)` for its contents (coordinates relative to the
  // window's top-left corner). Returns the rectangle.
  static Rect Window(int id, Rect r, const WindowFunction& fn, const GUIContent& title);
  static Rect Window(int id, Rect r, const WindowFunction& fn, const GUIContent& title, const GUIStyle& style);
  static void BeginGroup(Rect r);
  static void EndGroup();
  // A view of `viewRect` (content coordinates) through `position`; returns the new scroll position.
  static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                 bool alwaysShowHorizontal = false, bool alwaysShowVertical = false);
  static void EndScrollView();

  // ---- names and keyboard focus ----
  static void SetNextControlName(const std::string& name);
  static std::string GetNameOfFocusedControl();
  static void FocusControl(const std::string& name);
};

class GUIUtility {
 public:
  // Turns the GUI matrix by `angle` degrees (clockwise on the screen) about `pivot` (local GUI point).
  static void RotateAroundPivot(float angle, Vector2 pivot);
  static int keyboardControl();
  static void SetKeyboardControl(int id);  // 0 clears the keyboard focus
  static int hotControl();
};

}  // namespace engine::gui
