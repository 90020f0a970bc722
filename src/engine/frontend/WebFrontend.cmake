# The window in the web build: SDL2 on the page's canvas, WebGL 2 (OpenGL ES 3.0) and Dear ImGui, all
# from scripts/web's library folder (VANTRELL_WEB_DEPS); the sources are the native build's.
set(web_imgui ${VANTRELL_WEB_DEPS}/imgui/src)
add_library(vantrell_imgui STATIC ${web_imgui}/imgui.cpp ${web_imgui}/imgui_draw.cpp ${web_imgui}/imgui_tables.cpp
  ${web_imgui}/imgui_widgets.cpp ${web_imgui}/backends/imgui_impl_sdl.cpp ${web_imgui}/backends/imgui_impl_opengl3.cpp)
target_include_directories(vantrell_imgui SYSTEM PUBLIC ${web_imgui} ${web_imgui}/backends)
# ES 3 shaders and headers in the OpenGL backend.
target_compile_definitions(vantrell_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(vantrell_imgui PRIVATE -w)
target_link_libraries(vantrell_imgui PUBLIC SDL2::SDL2)

vantrell_library(vantrell_engine_frontend DEPS vantrell_engine vantrell_engine_audio vantrell_engine_ui vantrell_engine_gui
  vantrell_imgui SDL2::SDL2 PkgConfig::FREETYPE vantrell_stb)
target_link_options(vantrell_engine_frontend PUBLIC -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
