#pragma once
// Opacity and input switches for a whole subtree.
#include "engine/Component.hpp"

namespace engine::ui {

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine::ui
