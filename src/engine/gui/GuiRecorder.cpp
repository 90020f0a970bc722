/*
 * Stands in for screen and input devices: the input methods queue events on the GUI service, and
 * finished passes come back through OnPass, which keeps the repaint list for lookup. Events take
 * effect only when the next frame's passes run, so the order is feed, run a frame, then look.
 */
#include "engine/gui/GuiRecorder.hpp"

#include "engine/App.hpp"
#include "engine/gui/GuiService.hpp"

namespace engine::gui {

std::shared_ptr<GuiRecorder> GuiRecorder::Install(App& app) {
  auto r = std::make_shared<GuiRecorder>();
  r->service_ = &GuiService::Install(app, r);
  return r;
}

void GuiRecorder::OnPass(EventType type, const DrawList& commands) {
  ++passes_;
  if (type == EventType::Repaint) {
    // A copy is needed because the service clears and refills its own list at the next repaint.
    repaint_ = commands;
    ++repaints_;
  }
}

// The pointer refers into repaint_, so it goes stale at the next repaint pass.
const DrawCommand* GuiRecorder::Find(DrawKind kind, std::string_view text) const {
  for (const DrawCommand& c : repaint_)
    if (c.kind == kind && (text.empty() || c.visibleText() == text)) return &c;
  return nullptr;
}

std::vector<const DrawCommand*> GuiRecorder::All(DrawKind kind) const {
  std::vector<const DrawCommand*> out;
  for (const DrawCommand& c : repaint_)
    if (c.kind == kind) out.push_back(&c);
  return out;
}

void GuiRecorder::Click(Vector2 p) {
  Press(p);
  Release(p);
}

void GuiRecorder::Press(Vector2 p) {
  if (!service_) return;  // not installed: nothing to feed
  pointer_ = p;
  service_->QueueEvent({EventType::MouseDown, p, {}, KeyCode::None, {}});
}

void GuiRecorder::DragTo(Vector2 p) {
  if (!service_) return;  // not installed: nothing to feed
  // The delta is taken before pointer_ moves: a press at (10, 10) dragged to (15, 12) reports (5,
  // 2).
  service_->QueueEvent({EventType::MouseDrag, p, p - pointer_, KeyCode::None, {}});
  pointer_ = p;
}

void GuiRecorder::Release(Vector2 p) {
  if (!service_) return;  // not installed: nothing to feed
  pointer_ = p;
  service_->QueueEvent({EventType::MouseUp, p, {}, KeyCode::None, {}});
}

void GuiRecorder::Type(const std::string& utf8) {
  if (!service_) return;  // not installed: nothing to feed
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the character's length: 0xC3 >> 5 is 6, so two bytes. A stray byte
    // counts as 1, which keeps the loop advancing.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    service_->QueueEvent({EventType::KeyDown, pointer_, {}, KeyCode::None, utf8.substr(i, n)});
    i += n;
  }
}

void GuiRecorder::Key(KeyCode k) {
  if (service_) service_->QueueEvent({EventType::KeyDown, pointer_, {}, k, {}});
}

void GuiRecorder::Scroll(Vector2 p, float lines) {
  if (!service_) return;
  service_->QueueEvent({EventType::ScrollWheel, p, {0, lines}, KeyCode::None, {}});
}

}  // namespace engine::gui
