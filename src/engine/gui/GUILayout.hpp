#pragma once
// Automatic layout: controls placed one after another in vertical and horizontal groups. Each
// frame's layout pass measures the calls; the pass that follows places them in the same order.
//
// Rules: a group lays its children out in its direction with collapsed margins (the larger of two
// neighbouring margins) and its style's padding inside; fixed widths/heights (Width, Height) win;
// the room left in a group's direction goes to the children that stretch, a flexible space
// weighing 10000 against 1 for a stretching control; across a vertical group, stretching
// children take the whole inner width and others keep their own, within their minimum and maximum.
// Labels and buttons stretch in width by default (their style's stretchWidth).
#include <initializer_list>
#include <string>

#include "engine/gui/GUI.hpp"

namespace engine::gui {

struct GUILayoutOption {
  enum class Type { Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, ExpandWidth, ExpandHeight };
  Type type;
  float value;
};

using LayoutOptions = std::initializer_list<GUILayoutOption>;

class GUILayout {
 public:
  static GUILayoutOption Width(float w) { return {GUILayoutOption::Type::Width, w}; }
  static GUILayoutOption Height(float h) { return {GUILayoutOption::Type::Height, h}; }
  static GUILayoutOption MinWidth(float w) { return {GUILayoutOption::Type::MinWidth, w}; }
  static GUILayoutOption MaxWidth(float w) { return {GUILayoutOption::Type::MaxWidth, w}; }
  static GUILayoutOption MinHeight(float h) { return {GUILayoutOption::Type::MinHeight, h}; }
  static GUILayoutOption MaxHeight(float h) { return {GUILayoutOption::Type::MaxHeight, h}; }
  static GUILayoutOption ExpandWidth(bool on) { return {GUILayoutOption::Type::ExpandWidth, on ? 1.0f : 0.0f}; }
  static GUILayoutOption ExpandHeight(bool on) { return {GUILayoutOption::Type::ExpandHeight, on ? 1.0f : 0.0f}; }

  static void Label(const GUIContent& content, LayoutOptions options = {});
  static void Label(const GUIContent& content, const GUIStyle& style, LayoutOptions options = {});
  static void Box(const GUIContent& content, LayoutOptions options = {});
  static bool Button(const GUIContent& content, LayoutOptions options = {});
  static bool Button(const GUIContent& content, const GUIStyle& style, LayoutOptions options = {});
  static std::string TextField(const std::string& text, int maxLength = -1, LayoutOptions options = {});
  static bool Toggle(bool value, const GUIContent& content, LayoutOptions options = {});
  static float HorizontalSlider(float value, float leftValue, float rightValue, LayoutOptions options = {});
  static void Space(float pixels);
  static void FlexibleSpace();

  static void BeginVertical(LayoutOptions options = {});
  // A group drawn with a style's background and padding; `styleName` is looked up in the skin
  // ("box" for a box-styled group).
  static void BeginVertical(const std::string& styleName, LayoutOptions options = {});
  static void BeginVertical(const GUIStyle& style, LayoutOptions options = {});
  static void EndVertical();
  static void BeginHorizontal(LayoutOptions options = {});
  static void BeginHorizontal(const std::string& styleName, LayoutOptions options = {});
  static void BeginHorizontal(const GUIStyle& style, LayoutOptions options = {});
  static void EndHorizontal();
  static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                 LayoutOptions options = {});
  static Vector2 BeginScrollView(Vector2 scrollPosition, LayoutOptions options = {});
  static void EndScrollView();

  // The rectangle the next automatic control of `content` in `style` gets.
  static Rect GetRect(const GUIContent& content, const GUIStyle& style, LayoutOptions options = {});
};

}  // namespace engine::gui
