#pragma once
// The renderer of a weapon model as skins see it: a list of material slots, one per part. Setting
// the materials tints the parts that draw the model: the 3D shapes (ShapeRenderers) of the object
// and its children, and the canvas images of a 2D model (the shop's preview), in order, the i-th
// part taking the i-th material; the last material covers any parts beyond the list.
#include <memory>
#include <vector>

#include "account/SkinMaterial.hpp"
#include "engine/Component.hpp"

namespace Quorvel {

class SkinRenderer : public engine::Component {
 public:
  const std::vector<std::shared_ptr<const SkinMaterial>>& materials() const { return materials_; }
  void SetMaterials(std::vector<std::shared_ptr<const SkinMaterial>> materials);
  // The first slot.
  std::shared_ptr<const SkinMaterial> material() const { return materials_.empty() ? nullptr : materials_.front(); }
  void SetMaterial(std::shared_ptr<const SkinMaterial> material);

  engine::Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }

 private:
  void Apply();
  std::vector<std::shared_ptr<const SkinMaterial>> materials_;
};

}  // namespace Quorvel
