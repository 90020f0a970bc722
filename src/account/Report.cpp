/*
 * Shows one shared popup and runs the action attached to it. Run finds the instance in the current
 * App's slot, scales the panel and passes the content to IRun, which stores the action until
 * OnPressedOkay or OnPressedExit takes it out. FatalError uses the same path with an action that
 * loads scene 0.
 */
#include "account/Report.hpp"

#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/Transform.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace Quorvel {

namespace {
// Kept per App through Global, so the registered popup belongs to one App and not to a static
// variable.
struct ReportSlot {
  engine::Ref<Report> instance;
};
}  // namespace

Report* Report::Instance() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Global<ReportSlot>().instance.get() : nullptr;
}

void Report::Awake() {
  ReportSlot& slot = app().Global<ReportSlot>();
  // A later instance destroys its own object and returns before it can replace the registered one.
  if (slot.instance && slot.instance.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  slot.instance = engine::Ref<Report>(this);
  engine::DontDestroyOnLoad(&gameObject());
}

void Report::OnDestroy() {
  ReportSlot& slot = app().Global<ReportSlot>();
  // Only the registered popup clears the slot; a duplicate being destroyed must not unregister the
  // live one.
  if (slot.instance.get() == this) slot.instance.reset();
}

engine::GameObject* Report::WrappedObject() const {
  const auto& children = transform().children();
  return children.empty() ? nullptr : &children.front()->gameObject();
}

bool Report::shown() const {
  engine::GameObject* panel = WrappedObject();
  return panel && panel->activeSelf();
}

void Report::Run(const std::string& header, const std::string& message, const std::string& button,
                 IconSprite iconSprite, Action onOkay, float multiplier, bool onExitCallOnPressed) {
  Report* r = Instance();
  if (!r) {
    engine::App::Current().log.Error("Report: no popup exists to show \"" + header + "\"");
    return;
  }
  r->Scale(multiplier);
  r->IRun(header, message, button, iconSprite, std::move(onOkay), onExitCallOnPressed);
}

// Replaces the previous content and action, so a popup raised while another is open takes its
// place and the earlier action is dropped.
void Report::IRun(const std::string& header, const std::string& message, const std::string& button,
                  IconSprite iconSprite, Action pressed, bool exitCallsPressed) {
  onExitCallOnPressed = exitCallsPressed;
  onPressed = std::move(pressed);
  if (labelHeader) labelHeader->text = header;
  if (labelMessage) labelMessage->text = message;
  if (labelButton) labelButton->text = button;
  if (imageIcon) {
    // With NONE the old sprite stays assigned, but its object is hidden.
    if (iconSprite != IconSprite::NONE) imageIcon->sprite = GetIcon(iconSprite);
    imageIcon->gameObject().SetActive(iconSprite != IconSprite::NONE);
  }
  if (engine::GameObject* panel = WrappedObject()) panel->SetActive(true);
}

void Report::Scale(float m) {
  if (engine::GameObject* panel = WrappedObject()) panel->transform().SetLocalScale({m, m, 0});
}

std::shared_ptr<const engine::Sprite> Report::GetIcon(IconSprite iconSprite) const {
  return iconSprite == IconSprite::COIN ? coinIcon : nullptr;
}

void Report::OnPressedOkay() {
  // Hidden before the action runs, so an action that raises a new popup leaves that one visible.
  if (engine::GameObject* panel = WrappedObject()) panel->SetActive(false);
  if (onPressed) {
    // Taken out before the call, because the action may store a new onPressed through Run, and
    // clearing afterwards would erase it. The explicit null is needed since a moved-from
    // std::function has an unspecified content.
    Action action = std::move(onPressed);
    onPressed = nullptr;
    action();
    Scale(1);
    onExitCallOnPressed = false;
  }
}

// Closing runs the action only when the popup asked for that; otherwise the panel is just hidden.
void Report::OnPressedExit() {
  if (engine::GameObject* panel = WrappedObject()) panel->SetActive(false);
  if (onExitCallOnPressed) {
    Action action = std::move(onPressed);
    onPressed = nullptr;
    if (action) action();
    Scale(1);
    onExitCallOnPressed = false;
  }
}

void Report::FatalError() {
  engine::App& app = engine::App::Current();
  Report* r = Instance();
  if (!r) {
    // No popup to ask the player: go back to the launcher, which logs in again.
    app.log.Error("Report: no popup for the fatal error; restarting at the launcher");
    app.scenes.LoadScene(0);
    return;
  }
  // In the scene with index 1 the restart follows at once; elsewhere it waits 1.5 seconds after
  // the press.
  const float delay = app.scenes.activeSceneIndex() == 1 ? 0.0f : kFatalErrorDelay;
  engine::Ref<Report> self(r);
  // The final true makes the close control restart as well, so the dialog cannot be dismissed
  // without it. The Ref is checked at the press and again after the delay, as the popup may be
  // gone by either moment.
  r->IRun(
      "Fatal Error", "Check Internet Connectivity", "OKAY", IconSprite::NONE,
      [self, delay] {
        if (Report* p = self.get())
          p->Invoke(kDelayedLoadScene, delay, [self] {
            if (Report* q = self.get()) q->DelayedLoadScene();
          });
      },
      true);
}

void Report::DelayedLoadScene() { app().scenes.LoadScene(0); }

}  // namespace Quorvel
