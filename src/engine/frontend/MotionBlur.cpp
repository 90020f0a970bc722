/*
 * Mixes each frame with the accumulated result of earlier ones, using an offscreen scene image and
 * two history images that swap roles. Begin picks the framebuffer for the scene and rebuilds the
 * images when the size changes; the caller draws, then End mixes, copies to the target and swaps.
 * End relies on the size, target and amount stored by Begin, so the two calls must come in that
 * order each frame. Construction and destruction also make GL calls and need a current context.
 */
#include "engine/frontend/MotionBlur.hpp"

#include <algorithm>

#include "engine/frontend/Gl.hpp"
#include "engine/frontend/GlProgram.hpp"

namespace engine::frontend {

namespace {

// Needs no vertex buffer: ids 0, 1 and 2 give p (0,0), (2,0) and (0,2), so clip corners (-1,-1),
// (3,-1) and (-1,3). That one triangle covers the viewport, with uv running 0 to 1 across it.
const char* kVertex = R"(out vec2 uv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

const char* kFragment = R"(in vec2 uv;
out vec4 color;
uniform sampler2D current;
uniform sampler2D history;
uniform float weight;
void main() {
  color = vec4(mix(texture(current, uv).rgb, texture(history, uv).rgb, weight), 1.0);
})";

void MakeColor(unsigned& tex, int w, int h) {
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and without them the texture would count as
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

MotionBlur::MotionBlur() : program_(std::make_unique<GlProgram>(kVertex, kFragment)) { glGenVertexArrays(1, &vao_); }

MotionBlur::~MotionBlur() {
  Release();
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

// Zeroing the names makes a repeated call harmless, and the zero size makes the next blurred Begin
// rebuild the images.
void MotionBlur::Release() {
  if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
  if (sceneColor_) glDeleteTextures(1, &sceneColor_);
  if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
  for (int i = 0; i < 2; ++i) {
    if (historyFbo_[i]) glDeleteFramebuffers(1, &historyFbo_[i]);
    if (historyColor_[i]) glDeleteTextures(1, &historyColor_[i]);
    historyFbo_[i] = historyColor_[i] = 0;
  }
  sceneFbo_ = sceneColor_ = sceneDepth_ = 0;
  width_ = height_ = 0;
  historyValid_ = false;
}

void MotionBlur::Resize(int w, int h) {
  Release();
  width_ = w;
  height_ = h;
  MakeColor(sceneColor_, w, h);
  glGenRenderbuffers(1, &sceneDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glGenFramebuffers(1, &sceneFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  for (int i = 0; i < 2; ++i) {
    MakeColor(historyColor_[i], w, h);
    glGenFramebuffers(1, &historyFbo_[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, historyFbo_[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, historyColor_[i], 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void MotionBlur::Begin(int w, int h, float amount, unsigned target) {
  amount_ = std::clamp(amount, 0.0f, 1.0f);
  active_ = amount_ > 0;
  target_ = target;
  if (!active_) {
    // Otherwise blur switched on again later would mix in a picture from before the pause.
    historyValid_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    return;
  }
  if (w != width_ || h != height_) Resize(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
}

void MotionBlur::End() {
  if (!active_) return;
  // A texture can't be read while it is being drawn into, so the result goes to the history image
  // not holding the last one.
  int next = 1 - current_;
  glBindFramebuffer(GL_FRAMEBUFFER, historyFbo_[next]);
  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // The scissor would clip both the triangle and the blit.
  glDisable(GL_SCISSOR_TEST);
  program_->Use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glActiveTexture(GL_TEXTURE1);
  // After a resize the history holds no picture yet, so the scene stands in for it at weight 0.
  glBindTexture(GL_TEXTURE_2D, historyValid_ ? historyColor_[current_] : sceneColor_);
  glUniform1i(program_->Uniform("current"), 0);
  glUniform1i(program_->Uniform("history"), 1);
  // At amount 0.5 the weight is 0.425: the new frame gives 0.575 of the result and the history the
  // rest.
  glUniform1f(program_->Uniform("weight"), historyValid_ ? kHistoryWeight * amount_ : 0.0f);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, historyFbo_[next]);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target_);
  current_ = next;
  historyValid_ = true;
}

}  // namespace engine::frontend
