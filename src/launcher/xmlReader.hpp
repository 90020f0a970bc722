#pragma once
// The language file reader: reads every "language" element of the language file once, and on every
// frame copies the labels of `currentLanguage` into `languageName` and `button1` ... `button110`,
// which the screens on the same object read when they draw.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Resources.hpp"

class xmlReader : public engine::Component {
 public:
  using Language = std::map<std::string, std::string>;

  // The language file, set by the scene builder (see LoadLanguageFile).
  std::shared_ptr<const engine::TextAsset> dictonary;
  std::string languageName;
  int currentLanguage = 0;
  std::string button1, button2, button3, button4, button5, button6, button7, button8, button9, button10;
  std::string button11, button12, button13, button14, button15, button16, button17, button18, button19, button20;
  std::string button21, button22, button23, button24, button25, button26, button27, button28, button29, button30;
  std::string button31, button32, button33, button34, button35, button36, button37, button38, button39, button40;
  std::string button41, button42, button43, button44, button45, button46, button47, button48, button49, button50;
  std::string button51, button52, button53, button54, button55, button56, button57, button58, button59, button60;
  std::string button61, button62, button63, button64, button65, button66, button67, button68, button69, button70;
  std::string button71, button72, button73, button74, button75, button76, button77, button78, button79, button80;
  std::string button81, button82, button83, button84, button85, button86, button87, button88, button89, button90;
  std::string button91, button92, button93, button94, button95, button96, button97, button98, button99, button100;
  std::string button101, button102, button103, button104, button105, button106, button107, button108, button109,
      button110;
  std::vector<Language> languages;
  Language obj;

  // Parses `dictonary` into `languages`; runs once, when the component is created (or at its
  // start when the file was given only after creation).
  void Reader();
  // Copies the current language's values; keys the language lacks keep their previous text.
  void Refresh();

  void Awake() override;
  void Start() override;
  void Update() override;
  engine::Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }

  // The label "button<n>" (1...110) as last refreshed; empty outside that range.
  const std::string& Label(int n) const;

  // "Name", "button1" ... "button110", in the order they are compared while reading.
  static constexpr int kKeyCount = 111;
  static const std::array<std::string, kKeyCount>& KeyNames();

  // Parses a language file's text into `out`, appending one map per "language" element in
  // document order. Returns an empty string on success, else the reason reading stopped; the
  // languages appended before the failing one stay in `out`.
  // `obj` is the map being filled; after a repeated key it holds the failing language's keys so far.
  static std::string ParseLanguages(const std::string& text, std::vector<Language>& out, Language& obj);

 private:
  // The field of each key, in KeyNames() order.
  static const std::array<std::string xmlReader::*, kKeyCount> kFields;
  bool read_ = false;
  // The out-of-range index already reported, so that a bad index is logged once, not every frame.
  int reportedIndex_ = -1;
  bool reported_ = false;
};
