/*
 * Draws an App's shapes in one forward pass, using a single shader program and shared meshes
 * scaled to each shape. Draw first turns the chosen camera, or a fixed fallback, into a ViewSetup,
 * then clears, picks the light and draws the shapes in the order the App returns them. MotionBlur
 * brackets the pass: its Begin decides which framebuffer receives the drawing, and its End brings
 * the result to the target. Constructing the view makes GL objects, so a context must be current
 * by then.
 */
#include "engine/frontend/SceneView.hpp"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/Light.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/frontend/Gl.hpp"
#include "engine/frontend/GlProgram.hpp"
#include "engine/frontend/MotionBlur.hpp"
#include "engine/frontend/ShapeMeshes.hpp"

namespace engine::frontend {

namespace {

const char* kVertex = R"(layout(location = 0) in vec3 position;
uniform mat4 model;
uniform mat4 viewProjection;
out vec3 worldPosition;
void main() {
  vec4 w = model * vec4(position, 1.0);
  worldPosition = w.xyz;
  gl_Position = viewProjection * w;
})";

// Flat shading: the face normal comes from the screen-space derivatives of the world position,
// turned towards the eye (the engine is left-handed, so winding says nothing reliable here).
const char* kFragment = R"(in vec3 worldPosition;
out vec4 fragColor;
uniform vec4 color;
uniform vec3 eye;
uniform vec3 lightDirection;
uniform vec3 lightColor;
uniform float ambient;
void main() {
  vec3 n = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
  if (dot(n, eye - worldPosition) < 0.0) n = -n;
  float diffuse = max(dot(n, -lightDirection), 0.0);
  vec3 lit = color.rgb * (ambient + (1.0 - ambient) * diffuse * lightColor);
  fragColor = vec4(lit, color.a);
})";

// Share of the light that reaches faces turned away from it.
constexpr float kAmbient = 0.35f;

glm::vec3 G(Vector3 v) { return {v.x, v.y, v.z}; }

// The object's world matrix (rotation and scale of every parent included).
glm::mat4 WorldMatrix(const Transform& t) {
  // Each column is where the transform sends a unit axis, and the last is where it puts the
  // origin. Direction columns end in 0 and the position in 1, so only points are moved by the
  // translation.
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(G(t.TransformVector(Vector3::right())), 0);
  m[1] = glm::vec4(G(t.TransformVector(Vector3::up())), 0);
  m[2] = glm::vec4(G(t.TransformVector(Vector3::forward())), 0);
  m[3] = glm::vec4(G(t.position()), 1);
  return m;
}

glm::mat4 Translate(glm::vec3 d) {
  glm::mat4 m(1.0f);
  m[3] = glm::vec4(d, 1);
  return m;
}

glm::mat4 Scale(glm::vec3 s) {
  glm::mat4 m(1.0f);
  m[0][0] = s.x;
  m[1][1] = s.y;
  m[2][2] = s.z;
  return m;
}

// MakeView fills only the matrix and the eye; its caller must set the other three fields, as both
// branches in Draw do.
struct ViewSetup {
  glm::mat4 viewProjection;
  glm::vec3 eye;
  Color background;
  Rect viewport;  // normalised
  float motionBlur;
};

// Left-handed view: camera space x right, y up, z forward, mapped straight to clip space.
ViewSetup MakeView(Vector3 eye, Quaternion rotation, float fov, float nearPlane, float farPlane, float aspect) {
  glm::mat4 camera(1.0f);
  camera[0] = glm::vec4(G(rotation * Vector3::right()), 0);
  camera[1] = glm::vec4(G(rotation * Vector3::up()), 0);
  camera[2] = glm::vec4(G(rotation * Vector3::forward()), 0);
  camera[3] = glm::vec4(G(eye), 1);
  glm::mat4 view = glm::inverse(camera);
  // The field of view is vertical and in degrees: 60 gives f = 1.732, so at depth 10 the top edge
  // of the view lies 5.77 above its centre.
  float f = 1.0f / std::tan(fov * 0.5f * Mathf::Deg2Rad);
  // The two limits keep the near plane above 0 and the far plane beyond it, so the divisions by
  // their difference can't hit zero.
  nearPlane = std::max(nearPlane, 1e-4f);
  farPlane = std::max(farPlane, nearPlane * 1.001f);
  glm::mat4 p(0.0f);
  p[0][0] = f / aspect;
  p[1][1] = f;
  // With w equal to the depth z, the near plane comes out at -1 and the far plane at +1 after the
  // divide, GL's usual clip range.
  p[2][2] = (farPlane + nearPlane) / (farPlane - nearPlane);
  p[3][2] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  // Copies z into w with a plus sign because forward is +z here; the right-handed form has -1.
  p[2][3] = 1.0f;
  ViewSetup s;
  s.viewProjection = p * view;
  s.eye = G(eye);
  return s;
}

}  // namespace

SceneView::SceneView()
    : program_(std::make_unique<GlProgram>(kVertex, kFragment)),
      meshes_(std::make_unique<ShapeMeshes>()),
      blur_(std::make_unique<MotionBlur>()) {}

// Defined here because the header only declares the owned types, and unique_ptr needs them
// complete to delete them.
SceneView::~SceneView() = default;

// Camera's lookups take no app argument, so the scope is entered before either is called. The
// result is null when the App has no camera, and the caller must handle that.
Camera* SceneView::ViewCamera(App& app) {
  App::Scope scope(app);
  if (Camera* c = Camera::main()) return c;
  auto all = Camera::allCameras();
  return all.empty() ? nullptr : all.front();
}

void SceneView::Draw(App& app, int width, int height, unsigned target) {
  App::Scope scope(app);
  shapesDrawn_ = 0;
  Camera* cam = ViewCamera(app);
  ViewSetup view;
  if (cam) {
    Rect r = cam->rect;
    // Measured in pixels of the camera's part of the frame: half the width of 1280 by 720 gives
    // 640 / 720 = 0.889. The floor of one pixel avoids a division by zero for an empty rectangle.
    float aspect =
        std::max(1.0f, r.width * static_cast<float>(width)) / std::max(1.0f, r.height * static_cast<float>(height));
    view = MakeView(cam->transform().position(), cam->transform().rotation(), cam->fieldOfView, cam->nearClipPlane,
                    cam->farClipPlane, aspect);
    view.background = cam->backgroundColor;
    view.viewport = r;
    view.motionBlur = cam->motionBlur;
  } else {
    Vector3 eye(0, 8, -14);
    view = MakeView(eye, Quaternion::LookRotation(Vector3::zero() - eye), kFallbackFieldOfView, 0.3f, 1000.0f,
                    static_cast<float>(width) / static_cast<float>(std::max(1, height)));
    view.background = Color(0.19f, 0.3f, 0.47f, 1.0f);
    view.viewport = Rect(0, 0, 1, 1);
    view.motionBlur = 0;
  }

  // Must come before the clears and drawing, since it binds the framebuffer they go to.
  blur_->Begin(width, height, view.motionBlur, target);
  glViewport(0, 0, width, height);
  // The first clear must reach the whole frame, so that what lies outside the camera's viewport is
  // black.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // The viewport is a fraction of the frame: x 0.25 of 1280 starts at pixel 320. Sizes are kept to
  // at least one pixel.
  int vx = static_cast<int>(view.viewport.x * static_cast<float>(width));
  int vy = static_cast<int>(view.viewport.y * static_cast<float>(height));
  int vw = std::max(1, static_cast<int>(view.viewport.width * static_cast<float>(width)));
  int vh = std::max(1, static_cast<int>(view.viewport.height * static_cast<float>(height)));
  glViewport(vx, vy, vw, vh);
  // A clear ignores the viewport, so the scissor is what confines the background colour to the
  // camera's rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  glClearColor(view.background.r, view.background.g, view.background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  // Used when there is no directional light: white, slanting downwards.
  glm::vec3 lightDir = glm::normalize(glm::vec3(0.35f, -1.0f, 0.45f));
  glm::vec3 lightColor(1.0f);
  for (Light* l : app.FindObjectsOfType<Light>()) {
    if (l->type != Light::Type::Directional) continue;
    // This is the way the light travels; the shader negates it to compare it with the face normal.
    lightDir = glm::normalize(G(l->transform().forward()));
    lightColor = glm::vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
    break;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // A mirroring scale also flips the winding, so both sides are drawn and the shader turns the
  // normal.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program_->Use();
  const int uModel = program_->Uniform("model"), uColor = program_->Uniform("color");
  glUniformMatrix4fv(program_->Uniform("viewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniform3fv(program_->Uniform("eye"), 1, glm::value_ptr(view.eye));
  glUniform3fv(program_->Uniform("lightDirection"), 1, glm::value_ptr(lightDir));
  glUniform3fv(program_->Uniform("lightColor"), 1, glm::value_ptr(lightColor));
  glUniform1f(program_->Uniform("ambient"), kAmbient);

  auto draw = [&](const GlMesh& mesh, const glm::mat4& m) {
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(m));
    ShapeMeshes::Draw(mesh);
  };
  for (ShapeRenderer* s : app.FindObjectsOfType<ShapeRenderer>()) {
    if (!s->visible || s->color.a <= 0) continue;
    glUniform4f(uColor, s->color.r, s->color.g, s->color.b, s->color.a);
    // Applied right to left: the mesh is scaled, moved to the shape's centre, then taken to the
    // world. The centre is therefore in local units and turns and scales with the object.
    glm::mat4 base = WorldMatrix(s->transform()) * Translate(G(s->center));
    switch (s->shape) {
      case ShapeRenderer::Shape::Box:
        draw(meshes_->box(), base * Scale(G(s->size)));
        break;
      case ShapeRenderer::Shape::Sphere:
        // Only size.x counts for a sphere; y and z are ignored.
        draw(meshes_->sphere(), base * Scale(glm::vec3(s->size.x)));
        break;
      case ShapeRenderer::Shape::Capsule: {
        // The height includes the caps and is never less than the diameter. Size x 1 and y 3 give
        // half = 1: a cylinder 2 long with caps centred at +1 and -1, so 3 in all. With y at or
        // below x, half is 0, the cylinder is skipped and both caps coincide as one sphere.
        float d = std::fabs(s->size.x), h = std::max(std::fabs(s->size.y), d);
        float half = 0.5f * (h - d);  // from the centre to each cap's centre
        if (half > 0) draw(meshes_->cylinder(), base * Scale(glm::vec3(d, 2 * half, d)));
        draw(meshes_->sphere(), base * Translate({0, half, 0}) * Scale(glm::vec3(d)));
        draw(meshes_->sphere(), base * Translate({0, -half, 0}) * Scale(glm::vec3(d)));
        break;
      }
    }
    // Counts objects, not draw calls: a capsule adds one, and skipped shapes add none.
    ++shapesDrawn_;
  }
  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
  // Without blur, End returns at once, so the full viewport has to be restored here for whatever
  // draws next.
  glViewport(0, 0, width, height);
  blur_->End();
}

}  // namespace engine::frontend
