/*
 * On enabling, activates the child whose index equals dil::deger() and deactivates the others.
 */
#include "launcher/gorselDil.hpp"

#include "engine/GameObject.hpp"
#include "launcher/dil.hpp"

void gorselDil::OnEnable() {
  const int shown = dil::deger();
  engine::Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) t.GetChild(i)->gameObject().SetActive(i == shown);
}
