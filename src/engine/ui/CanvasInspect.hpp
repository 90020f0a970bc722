#pragma once
// What a test reads of a canvas element.
#include <string>

#include "engine/Math.hpp"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace engine::ui {

struct ElementInfo {
  std::string name;
  Rect rect;             // screen pixels, origin bottom-left
  Color color;           // graphic colour with the canvas groups' alpha; white without a graphic
  std::string text;      // texts only
  bool visible = false;  // active in the hierarchy, graphic enabled, on an enabled canvas
};

ElementInfo Inspect(const GameObject& element);
// The first object of that name (active or not) that has a RectTransform.
GameObject* FindElement(App& app, const std::string& name);

}  // namespace engine::ui
