#pragma once
// The 3D view: every live ShapeRenderer of the App (boxes, spheres, capsules) with flat shading in
// its colour, seen through the main camera (its field of view, clip planes, viewport and
// background), lit by the first live directional light, with the camera's motion blur applied.
#include <memory>

namespace engine {
class App;
class Camera;
}  // namespace engine

namespace engine::frontend {

class GlProgram;
class ShapeMeshes;
class MotionBlur;

class SceneView {
 public:
  // Where the view looks from when the App has no camera: above and behind the origin.
  static constexpr float kFallbackFieldOfView = 60.0f;

  SceneView();
  ~SceneView();
  SceneView(const SceneView&) = delete;
  SceneView& operator=(const SceneView&) = delete;

  // Draws into framebuffer `target` (0: the window's) of `width` x `height` pixels.
  void Draw(App& app, int width, int height, unsigned target = 0);
  // Shapes drawn by the last Draw.
  int shapesDrawn() const { return shapesDrawn_; }

  // The camera the view uses: the main camera, else the first live camera, else none.
  static Camera* ViewCamera(App& app);

 private:
  std::unique_ptr<GlProgram> program_;
  std::unique_ptr<ShapeMeshes> meshes_;
  std::unique_ptr<MotionBlur> blur_;
  int shapesDrawn_ = 0;
};

}  // namespace engine::frontend
