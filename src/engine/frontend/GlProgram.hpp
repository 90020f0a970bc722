#pragma once
// A linked GLSL program built from a vertex and a fragment shader.
#include <string>

namespace engine::frontend {

// The GLSL version line for the current context, chosen once at the first call: "#version 330 core"
// on desktop OpenGL, "#version 300 es" on OpenGL ES 3 (WebGL 2). Shader sources carry no version
// line of their own, so one source serves both.
const char* GlslVersionLine();

class GlProgram {
 public:
  // Compiles and links, each source after GlslVersionLine() (and, on ES, a default float
  // precision); throws std::runtime_error with the driver's log when either fails.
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
