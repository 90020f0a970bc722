/*
 * Both setters change the slots and then repaint at once through Apply, so a part added to the
 * object afterwards keeps its own colour until a setter runs again.
 */
#include "account/SkinRenderer.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/ui/Image.hpp"

namespace Quorvel {

void SkinRenderer::SetMaterials(std::vector<std::shared_ptr<const SkinMaterial>> materials) {
  materials_ = std::move(materials);
  Apply();
}

void SkinRenderer::SetMaterial(std::shared_ptr<const SkinMaterial> material) {
  if (materials_.empty())
    materials_.push_back(std::move(material));
  else
    materials_.front() = std::move(material);
  Apply();
}

void SkinRenderer::Apply() {
  if (materials_.empty()) return;
  auto tint = [this](const auto& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // With 2 materials and 4 parts the slots used are 0, 1, 1, 1; a null slot leaves its part's
      // colour untouched.
      const auto& m = materials_[std::min(i, materials_.size() - 1)];
      if (m) parts[i]->color = m->color;
    }
  };
  tint(GetComponentsInChildren<engine::ShapeRenderer>(true));
  tint(GetComponentsInChildren<engine::ui::Image>(true));
}

}  // namespace Quorvel
