/*
 * Writes the dictionary text for sayi into the object's Text component, if present.
 */
#include "launcher/textci.hpp"

#include "engine/GameObject.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/dil.hpp"

void textci::OnEnable() { Apply(); }

void textci::Apply() {
  if (auto* text = GetComponent<engine::ui::Text>()) text->text = dil::dilSecici(sayi);
}
