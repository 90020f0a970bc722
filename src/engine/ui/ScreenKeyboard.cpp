/*
 * Decides on each input pass whether the on-screen keys are needed, builds them and feeds presses
 * on them back as typed text. OnInput settles visibility first, then lays out, handles presses and
 * claims the screen area. A press changes only the flags and marks the layout dirty; Layout
 * rebuilds the keys and ends in Paint, so the key list, the area and the draw list change
 * together. Key rectangles run y down from the top while input positions run y up, so OnInput
 * converts between the two.
 */
#include "engine/ui/ScreenKeyboard.hpp"

#include <algorithm>
#include <climits>

#include "engine/App.hpp"
#include "engine/gui/Font.hpp"
#include "engine/gui/GUIStyle.hpp"
#include "engine/gui/StringPool.hpp"
#include "engine/gui/TextLayout.hpp"
#include "engine/ui/CanvasService.hpp"
#include "engine/ui/InputField.hpp"

namespace engine::ui {

namespace {

const Color kPanel(0.07f, 0.08f, 0.1f, 0.96f);
const Color kKey(0.24f, 0.26f, 0.31f, 1);
const Color kSpecialKey(0.16f, 0.18f, 0.22f, 1);
const Color kShiftOn(0.85f, 0.65f, 0.15f, 1);
constexpr float kGap = 4;  // between keys, pixels
constexpr int kFontSize = 20;

// One row: keys with widths in key units, laid out centred on the row.
struct RowKey {
  // An empty label marks a spacer: Layout makes no key for it but still moves on by its width.
  std::string label, text;
  ScreenKeyboard::Action action;
  // One unit is a tenth of the screen's width, so a full row adds up to 10.
  float units;
};

// Makes one key per byte, so `chars` has to be ASCII. The upper-case form goes into both label and
// text, so a key types what it shows.
std::vector<RowKey> Letters(const std::string& chars, bool upper) {
  std::vector<RowKey> row;
  for (char c : chars) {
    std::string s(1, upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    row.push_back({s, s, ScreenKeyboard::Action::Type, 1});
  }
  return row;
}

}  // namespace

// Looks for an existing service first, so repeated calls share one keyboard and its state.
ScreenKeyboard& ScreenKeyboard::Install(App& app) {
  if (auto* k = app.GetService<ScreenKeyboard>()) return *k;
  return app.AddService<ScreenKeyboard>(app);
}

bool ScreenKeyboard::FieldFocused() const {
  // A GUI text field the last repaint showed holds the keyboard (the GUI captures it then).
  if (app_.input.keyboardCaptured()) return true;
  const CanvasService* canvas = app_.GetService<CanvasService>();
  const InputField* f = canvas ? canvas->focused() : nullptr;
  // InputField::Submit clears the field's own focus flag without telling the canvas service, so
  // the field is asked as well.
  return f && f->isFocused() && f->screenKeyboard;
}

// The result points into keys_ and is valid only until the next Layout, which clears that list.
const ScreenKeyboard::Key* ScreenKeyboard::KeyAt(Vector2 p) const {
  for (const Key& k : keys_)
    if (k.rect.Contains(p)) return &k;
  return nullptr;
}

void ScreenKeyboard::OnInput() {
  Input& in = app_.input;
  // Nothing here sets this back, so one physical key press keeps the keyboard hidden from then on.
  if (in.anyKeyboardKeyDownRaw()) physicalKeys_ = true;
  // A frontend reports the mouse's button as a touch as well: a press with the button is the mouse's.
  if (in.GetMouseButtonDown(0))
    mouseUser_ = true;
  else
    for (const Touch& t : in.touches())
      if (t.phase == TouchPhase::Began) mouseUser_ = false;
  const bool was = visible_;
  visible_ = enabled_ && !physicalKeys_ && !mouseUser_ && FieldFocused();
  // Each opening starts on lower-case letters, whatever page was left showing before.
  if (visible_ && !was) {
    shift_ = false;
    symbols_ = false;
    dirty_ = true;
  }
  if (visible_) {
    if (laidOutW_ != app_.screen.width() || laidOutH_ != app_.screen.height()) dirty_ = true;
    if (dirty_) Layout();
    // Presses on the area set last frame; the screen's y runs up, the keys' down.
    const float h = static_cast<float>(app_.screen.height());
    // On the pass that opens the keyboard no area was claimed beforehand, so its presses are left
    // alone.
    if (was)
      for (Vector2 p : in.overlayPresses())
        if (const Key* k = KeyAt({p.x, h - p.y})) {
          const Key key = *k;  // a layout change rebuilds the keys
          Press(key);
        }
    // The rebuild waits until the presses are handled, so those of one pass are looked up in the
    // same layout: Shift and "q" together still type "q", and that letter then uses up the shift.
    if (dirty_) Layout();
    // Flips the area to y up: on a screen 800 high it spans 544 to 800 in GUI coordinates, so the
    // overlay starts at 0 and is 256 high.
    in.SetOverlay(Rect(area_.x, h - area_.yMax(), area_.width, area_.height));
  } else {
    // An empty rectangle gives the claimed part of the screen back.
    in.SetOverlay(Rect());
  }
}

void ScreenKeyboard::Press(const Key& key) {
  Input& in = app_.input;
  switch (key.action) {
    case Action::Type:
      in.FeedText(key.text);
      // Shift lasts for one typed key, and a space, comma or full stop uses it up as a letter
      // does.
      if (shift_) {
        shift_ = false;
        dirty_ = true;
      }
      break;
    case Action::Backspace:
      in.FeedText("\b");
      break;
    case Action::Return:
      in.FeedText("\n");
      break;
    case Action::Shift:
      shift_ = !shift_;
      dirty_ = true;
      break;
    case Action::Layout:
      symbols_ = !symbols_;
      shift_ = false;
      dirty_ = true;
      break;
  }
}

void ScreenKeyboard::Layout() {
  dirty_ = false;
  laidOutW_ = app_.screen.width();
  laidOutH_ = app_.screen.height();
  const float w = static_cast<float>(laidOutW_), h = static_cast<float>(laidOutH_);
  // The smaller limit wins: a height of 800 would allow 76 per row and gets 64, a height of 600
  // gets 57.
  const float rowH = std::min(kMaxRowHeight, h * kHeightShare / 4);
  area_ = Rect(0, h - 4 * rowH, w, 4 * rowH);

  using A = Action;
  std::vector<std::vector<RowKey>> rows;
  if (!symbols_) {
    rows.push_back(Letters("qwertyuiop", shift_));
    rows.push_back(Letters("asdfghjkl", shift_));
    rows.push_back(Letters("zxcvbnm", shift_));
    // With Del added below, the seven letters and two keys of 1.5 units fill exactly 10 units.
    rows.back().insert(rows.back().begin(), {"Shift", "", A::Shift, 1.5f});
  } else {
    rows.push_back(Letters("1234567890", false));
    rows.push_back(Letters("@#-_/:;()", false));
    rows.push_back(Letters("!?'\"+*=", false));
    rows.back().insert(rows.back().begin(), {"", "", A::Type, 1.5f});  // a blank where Shift sits
  }
  rows.back().push_back({"Del", "", A::Backspace, 1.5f});
  rows.push_back({{symbols_ ? "abc" : "123", "", A::Layout, 1.5f},
                  {",", ",", A::Type, 1},
                  {"space", " ", A::Type, 5},
                  {".", ".", A::Type, 1},
                  {"Enter", "", A::Return, 1.5f}});

  keys_.clear();
  const float unit = w / 10;
  for (size_t r = 0; r < rows.size(); ++r) {
    float units = 0;
    for (const RowKey& k : rows[r]) units += k.units;
    // Centres the row: at a width of 1000 a unit is 100, so nine keys take 900 and start at 50.
    float x = (w - units * unit) / 2;
    const float y = area_.y + static_cast<float>(r) * rowH;
    for (const RowKey& k : rows[r]) {
      if (!k.label.empty())
        keys_.push_back(
            {Rect(x + kGap / 2, y + kGap / 2, k.units * unit - kGap, rowH - kGap), k.label, k.text, k.action});
      x += k.units * unit;
    }
  }
  Paint();
}

void ScreenKeyboard::Paint() {
  drawList_.clear();
  const Rect screen(0, 0, static_cast<float>(laidOutW_), static_cast<float>(laidOutH_));
  auto command = [&](gui::DrawKind kind, Rect r, Color fill) {
    gui::DrawCommand c;
    c.kind = kind;
    c.rect = r;
    c.clip = screen;
    c.depth = INT_MIN / 2;  // in front of every GUI depth
    c.style.name = gui::StringPool::Intern(kind == gui::DrawKind::Box ? "box" : "button");
    c.style.backgroundColor = fill;
    return c;
  };
  // The panel shares the keys' depth and is listed before them, so painting in list order leaves
  // it behind them.
  drawList_.push_back(command(gui::DrawKind::Box, area_, kPanel));
  gui::GUIStyle label("button");
  label.fontSize = kFontSize;
  label.alignment = gui::TextAnchor::MiddleCenter;
  const auto font = gui::Font::Default();
  for (const Key& k : keys_) {
    const bool special = k.action != Action::Type;
    gui::DrawCommand c = command(gui::DrawKind::Button, k.rect,
                                 k.action == Action::Shift && shift_ ? kShiftOn
                                 : special                           ? kSpecialKey
                                                                     : kKey);
    c.style.fontName = gui::StringPool::Intern(font->name);
    c.style.fontPath = font->PathFor(label.fontStyle);
    c.style.fontSize = kFontSize;
    c.style.alignment = label.alignment;
    c.lines = gui::TextLayout::Lines(k.label, label.Text(Color::white()), {k.rect.width, k.rect.height});
    drawList_.push_back(std::move(c));
  }
}

}  // namespace engine::ui
