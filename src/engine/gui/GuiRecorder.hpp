#pragma once
// The test backend of the GUI: keeps the last repaint pass's commands and feeds pointer and
// keyboard events at GUI points (origin top-left), which the next frame's passes handle as the
// engine handles real input.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.hpp"
#include "engine/gui/GuiBackend.hpp"

namespace engine {
class App;
}

namespace engine::gui {

class GuiService;

class GuiRecorder : public GuiBackend {
 public:
  // Installs the GUI on `app` with a new recorder as its backend.
  static std::shared_ptr<GuiRecorder> Install(App& app);

  void OnPass(EventType type, const DrawList& commands) override;

  const DrawList& commands() const { return repaint_; }
  int repaints() const { return repaints_; }
  int passes() const { return passes_; }
  // The first command of a kind whose visible text is `text` (any text when empty), or null.
  const DrawCommand* Find(DrawKind kind, std::string_view text = {}) const;
  std::vector<const DrawCommand*> All(DrawKind kind) const;

  // ---- input for the next passes ----
  void Click(Vector2 p);  // press and release at p
  void Press(Vector2 p);
  void DragTo(Vector2 p);
  void Release(Vector2 p);
  void Type(const std::string& utf8);  // one key event per character
  void Key(KeyCode k);
  void Scroll(Vector2 p, float lines);

 private:
  GuiService* service_ = nullptr;
  DrawList repaint_;
  Vector2 pointer_;
  int repaints_ = 0, passes_ = 0;
};

}  // namespace engine::gui
