#pragma once
// A linked GLSL program built from a vertex and a fragment shader.
#include <string>

namespace engine::frontend {

class GlProgram {
 public:
  // Compiles and links; throws std::runtime_error with the driver's log when either fails.
  GlProgram(const char* vertexSource, const char* fragmentSource);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  unsigned id() const { return id_; }
  int Uniform(const char* name) const;
  void Use() const;

 private:
  unsigned id_ = 0;
};

}  // namespace engine::frontend
