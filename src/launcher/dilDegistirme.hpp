#pragma once
// The main menu's language chooser: steps between German and English, stores the choice under
// "DilAna", saves by reloading the scene, or goes back to the choice stored when it opened.
#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

class dilDegistirme : public engine::Component {
 public:
  // The chooser's language: 0 German, 1 English.
  int sayi = 0;
  // Shows the chosen language's name.
  engine::Ref<engine::ui::Text> dilText;
  // Switched off and on after each change so that its labels refresh.
  engine::Ref<engine::GameObject> Object;
  // "DilAna" as stored when the chooser was enabled.
  int sayiEski = 0;

  void OnEnable() override;
  // Next language: German to English only.
  void diliArttir();
  // Previous language: English to German only.
  void diliAzalt();
  // Save: reload the active scene so that its labels and visuals take the choice.
  void kaydet();
  // Back: store the choice held when the chooser opened again.
  void geri();

  engine::Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }

 private:
  // 1 (English) for a stored 2, or for 0 on a device that is not German; else 0.
  int ChooserLanguage(int stored) const;
  void ShowName(const char* name);
  void Refresh();
};
