// Leak-checker settings for programs with the window (sanitizer builds): the X, D-Bus and Mesa
// libraries keep process-lifetime allocations that they never free, which are not our leaks.
// Mesa's driver and the D-Bus library SDL opens are unloaded at exit before the check; they are
// held loaded so that their frames keep their names and the suppressions below can match them
// (an unloaded D-Bus showed as a leak of an unknown module now and then).
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libGLX.so\n"
         "leak:libGL.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libSDL2\n"
         "leak:libglapi.so\n";
}

namespace engine::frontend {

void HoldGlDriverLoaded() {
#ifndef __EMSCRIPTEN__  // no driver libraries (nor dlopen) in the browser
  for (const char* lib :
       {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libglapi.so.0", "libdbus-1.so.3"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
#endif
}

}  // namespace engine::frontend
