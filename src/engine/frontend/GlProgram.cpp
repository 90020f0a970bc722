/*
 * Compiles two shader stages and links them into a program that the object owns. The constructor
 * either ends with a linked program or throws after deleting the GL objects it made. The GL
 * context has to be current from construction through destruction.
 */
#include "engine/frontend/GlProgram.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/frontend/Gl.hpp"

namespace engine::frontend {

namespace {

bool IsEs() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

GLuint Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  // ES has no default float precision in fragment shaders.
  const char* parts[] = {GlslVersionLine(), IsEs() ? "\nprecision highp float;\n" : "\n", source};
  // The version line goes first, because GLSL allows only blanks and comments before it.
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader: ") + log);
  }
  return s;
}

}  // namespace

const char* GlslVersionLine() {
  // The first call needs a current context: without one glGetString gives null, and the desktop
  // line would be cached for good.
  static const char* line = IsEs() ? "#version 300 es" : "#version 330 core";
  return line;
}

GlProgram::GlProgram(const char* vertexSource, const char* fragmentSource) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // GL only marks an attached shader for deletion, so both live on until the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(id_, sizeof log - 1, nullptr, log);
    glDeleteProgram(id_);
    throw std::runtime_error(std::string("program: ") + log);
  }
}

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

int GlProgram::Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

void GlProgram::Use() const { glUseProgram(id_); }

}  // namespace engine::frontend
