/*
 * Language chooser of the menu: the two arrow methods store the new choice at once, and geri puts
 * back the value that OnEnable remembered.
 */
#include "launcher/dilDegistirme.hpp"

#include "engine/App.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/dil.hpp"

int dilDegistirme::ChooserLanguage(int stored) const {
  const bool germanDevice = app().device.systemLanguage() == engine::SystemLanguage::German;
  // Gives German for a stored 1, and for 0 on a German device.
  return stored == 2 || (stored == 0 && !germanDevice) ? dil::kEnglish : dil::kGerman;
}

void dilDegistirme::ShowName(const char* name) {
  if (dilText) dilText->text = name;
}

void dilDegistirme::Refresh() {
  if (!Object) return;
  // Switching the object off and on makes its components run OnEnable again, so they can pick up
  // the new language.
  Object->SetActive(false);
  Object->SetActive(true);
}

void dilDegistirme::OnEnable() {
  sayiEski = app().prefs.GetInt(dil::kChoiceKey, 0);
  sayi = ChooserLanguage(sayiEski);
  ShowName(sayi == dil::kEnglish ? "English" : "Deutsch");
}

void dilDegistirme::diliArttir() {
  // Already at the English end: nothing is stored or refreshed.
  if (sayi != dil::kGerman) return;
  sayi = dil::kEnglish;
  ShowName("English");
  app().prefs.SetInt(dil::kChoiceKey, 2);
  Refresh();
}

void dilDegistirme::diliAzalt() {
  if (sayi != dil::kEnglish) return;
  sayi = dil::kGerman;
  ShowName("Deutsch");
  app().prefs.SetInt(dil::kChoiceKey, 1);
  Refresh();
}

// The choice was stored by the arrows, so only the scene is rebuilt.
void dilDegistirme::kaydet() { app().scenes.ReloadActiveScene(); }

void dilDegistirme::geri() {
  // Restores even a 0, so following the device survives a cancelled change.
  app().prefs.SetInt(dil::kChoiceKey, sayiEski);
  sayi = ChooserLanguage(sayiEski);
}
