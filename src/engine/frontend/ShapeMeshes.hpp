#pragma once
// The unit meshes the 3D view draws shapes with: a box of edge 1, a sphere of diameter 1 and an
// open cylinder of diameter 1 and height 1 along y (a capsule is a cylinder between two spheres).
namespace engine::frontend {

struct GlMesh {
  unsigned vao = 0, vbo = 0, ebo = 0;
  int indexCount = 0;
};

class ShapeMeshes {
 public:
  ShapeMeshes();
  ~ShapeMeshes();
  ShapeMeshes(const ShapeMeshes&) = delete;
  ShapeMeshes& operator=(const ShapeMeshes&) = delete;

  const GlMesh& box() const { return box_; }
  const GlMesh& sphere() const { return sphere_; }
  const GlMesh& cylinder() const { return cylinder_; }
  static void Draw(const GlMesh& mesh);

 private:
  GlMesh box_, sphere_, cylinder_;
};

}  // namespace engine::frontend
