#pragma once
// The announcer's spoken lines, made at build time by espeak-ng from assets/sounds/announcer.txt
// (cmake/AnnouncerLines.cmake writes the source that defines SpokenLines). A build without
// espeak-ng has none, and the announcer keeps its tone motifs.
#include <cstddef>
#include <span>

namespace content {

struct SpokenLine {
  const char* name;   // the clip's name on the round controller ("GodLike", "ctWin", ...)
  int frequency;      // samples a second
  const char* pcm;    // 16-bit little-endian mono samples
  std::size_t bytes;  // of pcm
};

std::span<const SpokenLine> SpokenLines();

}  // namespace content
