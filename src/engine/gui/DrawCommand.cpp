#include "engine/gui/DrawCommand.hpp"

namespace engine::gui {

GuiMatrix GuiMatrix::RotationAbout(float degrees, Vector2 pivot) {
  float r = degrees * Mathf::Deg2Rad;
  float cs = std::cos(r), sn = std::sin(r);
  // y points down, so a positive angle turns clockwise as seen on the screen.
  GuiMatrix m{cs, sn, -sn, cs, 0, 0};
  m.tx = pivot.x - (m.a * pivot.x + m.c * pivot.y);
  m.ty = pivot.y - (m.b * pivot.x + m.d * pivot.y);
  return m;
}

GuiMatrix GuiMatrix::Inverse() const {
  float det = a * d - b * c;
  if (det == 0) return {};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

}  // namespace engine::gui
