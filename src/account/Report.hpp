#pragma once
// The one popup dialog of the process: header, message, button text, an optional coin icon and an
// action for its button (and, when asked, for its close control). Its fatal-error form restarts at
// the launcher. The first instance wins and survives scene loads; its panel is its first child.
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace engine {
struct Sprite;
namespace ui {
class Text;
class Image;
}  // namespace ui
}  // namespace engine

namespace Quorvel {

class Report : public engine::Component {
 public:
  enum class IconSprite { NONE = 0, COIN = 1 };
  using Action = std::function<void()>;

  std::shared_ptr<const engine::Sprite> coinIcon;
  engine::Ref<engine::ui::Text> labelHeader, labelMessage, labelButton;
  engine::Ref<engine::ui::Image> imageIcon;
  Action onPressed;
  bool onExitCallOnPressed = false;

  // The current App's popup, or null before one was created.
  static Report* Instance();

  static void Run(const std::string& header, const std::string& message, const std::string& button,
                  IconSprite iconSprite, Action onOkay, float multiplier, bool onExitCallOnPressed);
  void IRun(const std::string& header, const std::string& message, const std::string& button, IconSprite iconSprite,
            Action onPressed, bool onExitCallOnPressed);
  void Scale(float multiplier);
  std::shared_ptr<const engine::Sprite> GetIcon(IconSprite iconSprite) const;
  void OnPressedOkay();
  void OnPressedExit();
  static void FatalError();
  void DelayedLoadScene();

  // The panel (first child), or null.
  engine::GameObject* WrappedObject() const;
  bool shown() const;

  void Awake() override;
  void OnDestroy() override;

  static constexpr float kFatalErrorDelay = 1.5f;
  static constexpr const char* kDelayedLoadScene = "DelayedLoadScene";
};

}  // namespace Quorvel
