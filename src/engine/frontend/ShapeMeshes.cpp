/*
 * Builds the box, sphere and cylinder as indexed triangle lists and keeps them on the GPU. Each
 * Make function fills plain position and index arrays and hands them to Upload, which returns a
 * GlMesh owning one vertex array and two buffers. ShapeMeshes creates the three meshes when
 * constructed and frees them when destroyed, so a GL context must be current at both moments.
 */
#include "engine/frontend/ShapeMeshes.hpp"

#include <cmath>
#include <vector>

#include "engine/frontend/Gl.hpp"

namespace engine::frontend {

namespace {

constexpr float kPi = 3.14159265358979f;
// Sphere and cylinder resolution: enough to read as round, few enough for a software renderer.
constexpr int kSegments = 20;
constexpr int kRings = 12;

GlMesh Upload(const std::vector<float>& xyz, const std::vector<unsigned>& indices) {
  GlMesh m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(xyz.size() * sizeof(float)), xyz.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  // The vertex array keeps its element buffer binding and the attribute's source buffer, so Draw
  // binds nothing else; the element buffer must not be unbound before this line.
  glBindVertexArray(0);
  m.indexCount = static_cast<int>(indices.size());
  return m;
}

// Clearing the struct makes a second call do nothing, because ids of 0 are skipped.
void Free(GlMesh& m) {
  if (m.ebo) glDeleteBuffers(1, &m.ebo);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  m = {};
}

GlMesh MakeBox() {
  std::vector<float> v;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index pick the sign of x, y and z: corner 5 is (0.5, -0.5, 0.5).
    v.push_back((i & 1) ? 0.5f : -0.5f);
    v.push_back((i & 2) ? 0.5f : -0.5f);
    v.push_back((i & 4) ? 0.5f : -0.5f);
  }
  const std::vector<unsigned> idx = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                     2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  return Upload(v, idx);
}

GlMesh MakeSphere() {
  std::vector<float> v;
  std::vector<unsigned> idx;
  for (int r = 0; r <= kRings; ++r) {
    float phi = kPi * static_cast<float>(r) / kRings;
    // Running to kSegments inclusive repeats the first column at the seam, so a + 1 never has to
    // wrap.
    for (int s = 0; s <= kSegments; ++s) {
      float theta = 2 * kPi * static_cast<float>(s) / kSegments;
      v.push_back(0.5f * std::sin(phi) * std::cos(theta));
      v.push_back(0.5f * std::cos(phi));
      v.push_back(0.5f * std::sin(phi) * std::sin(theta));
    }
  }
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      // With 21 vertices per ring, ring 1 segment 2 gives a = 23 and b = 44, the vertex directly
      // below it.
      unsigned a = static_cast<unsigned>(r * (kSegments + 1) + s), b = a + kSegments + 1;
      idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return Upload(v, idx);
}

GlMesh MakeCylinder() {
  std::vector<float> v;
  std::vector<unsigned> idx;
  for (int s = 0; s <= kSegments; ++s) {
    float theta = 2 * kPi * static_cast<float>(s) / kSegments;
    for (float y : {-0.5f, 0.5f}) {
      v.push_back(0.5f * std::cos(theta));
      v.push_back(y);
      v.push_back(0.5f * std::sin(theta));
    }
  }
  for (int s = 0; s < kSegments; ++s) {
    // Each column holds a bottom and then a top vertex; segment 3 gives a = 6 and the triangles 6,
    // 7, 8 and 8, 7, 9.
    unsigned a = static_cast<unsigned>(2 * s);
    idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  return Upload(v, idx);
}

}  // namespace

ShapeMeshes::ShapeMeshes() : box_(MakeBox()), sphere_(MakeSphere()), cylinder_(MakeCylinder()) {}

ShapeMeshes::~ShapeMeshes() {
  Free(box_);
  Free(sphere_);
  Free(cylinder_);
}

void ShapeMeshes::Draw(const GlMesh& mesh) {
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
}

}  // namespace engine::frontend
