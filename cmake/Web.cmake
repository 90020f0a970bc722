# The third-party packages of the web build (emscripten), in place of the system's find_package
# results: header-only libraries through scripts/web's folder of links to the installed headers, and
# the libraries scripts/web built for WebAssembly, each under VANTRELL_WEB_DEPS/NAME.
# Only the engine and its physics are built for the web so far; the other folders are left out
# through VANTRELL_ONLY (scripts/web sets it).
set(VANTRELL_WEB_DEPS "" CACHE PATH "Folder of the web build's libraries (scripts/web fills it)")
if(NOT IS_DIRECTORY "${VANTRELL_WEB_DEPS}/headers/include")
  message(FATAL_ERROR "VANTRELL_WEB_DEPS (${VANTRELL_WEB_DEPS}) has no headers/include: run scripts/web")
endif()
set(web_headers ${VANTRELL_WEB_DEPS}/headers/include)
# <coroutine> over libc++ 13's <experimental/coroutine>.
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

find_package(Threads REQUIRED)

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${web_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_headers})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${web_headers})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${web_headers})
set(MSGPACK_INCLUDE_DIR ${web_headers})

set(BULLET_INCLUDE_DIRS ${VANTRELL_WEB_DEPS}/bullet/include/bullet)
set(BULLET_LIBRARIES "")
foreach(lib BulletDynamics BulletCollision LinearMath)
  list(APPEND BULLET_LIBRARIES ${VANTRELL_WEB_DEPS}/bullet/lib/lib${lib}.a)
endforeach()

set(web_gtest ${VANTRELL_WEB_DEPS}/googletest)
foreach(lib gtest gtest_main gmock gmock_main)
  add_library(GTest::${lib} STATIC IMPORTED)
  set_target_properties(GTest::${lib} PROPERTIES IMPORTED_LOCATION ${web_gtest}/lib/lib${lib}.a)
  target_include_directories(GTest::${lib} SYSTEM INTERFACE ${web_gtest}/include)
endforeach()

# The test programs read and write files of the tree (assets, settings): under node they see the
# real file system.
add_link_options(-sNODERAWFS=1)

# The GUI's text: HarfBuzz shapes, FriBidi orders, FreeType rasterises (the window's atlas).
function(vantrell_web_library target name lib)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${VANTRELL_WEB_DEPS}/${name}/lib/${lib})
  target_include_directories(${target} SYSTEM INTERFACE ${ARGN})
endfunction()
vantrell_web_library(PkgConfig::HARFBUZZ harfbuzz libharfbuzz.a ${VANTRELL_WEB_DEPS}/harfbuzz/include/harfbuzz)
vantrell_web_library(PkgConfig::FRIBIDI fribidi libfribidi.a ${VANTRELL_WEB_DEPS}/fribidi/include/fribidi)
vantrell_web_library(PkgConfig::FREETYPE freetype libfreetype.a ${VANTRELL_WEB_DEPS}/freetype/include/freetype2)

# SDL2 for the page's canvas. Its headers come in with -I, ahead of the SDL 1 headers that emscripten
# puts on every compile's system path.
add_library(SDL2::SDL2 STATIC IMPORTED GLOBAL)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION ${VANTRELL_WEB_DEPS}/sdl2/lib/libSDL2.a)
target_include_directories(SDL2::SDL2 INTERFACE ${VANTRELL_WEB_DEPS}/sdl2/include/SDL2)

# stb as installed, its implementation compiled here (natively it comes from Debian's libstb).
file(WRITE ${CMAKE_BINARY_DIR}/web/stb.c "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n")
add_library(vantrell_stb STATIC ${CMAKE_BINARY_DIR}/web/stb.c)
target_include_directories(vantrell_stb SYSTEM PUBLIC ${web_headers})

# The game's libraries under the native build's target names.
vantrell_web_library(PkgConfig::PUGIXML pugixml libpugixml.a ${VANTRELL_WEB_DEPS}/pugixml/include)
vantrell_web_library(PkgConfig::SODIUM libsodium libsodium.a ${VANTRELL_WEB_DEPS}/libsodium/include)
# SQLite from its single-file source: one thread, no loadable extensions.
add_library(vantrell_web_sqlite3 STATIC ${VANTRELL_WEB_DEPS}/sqlite3/src/sqlite3.c)
target_include_directories(vantrell_web_sqlite3 SYSTEM PUBLIC ${VANTRELL_WEB_DEPS}/sqlite3/src)
target_compile_definitions(vantrell_web_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION=1)
target_compile_options(vantrell_web_sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS vantrell_web_sqlite3)
# ENet has no install rule: its sources are compiled here.
file(GLOB web_enet_sources ${VANTRELL_WEB_DEPS}/enet/src/*.c)
add_library(vantrell_web_enet STATIC ${web_enet_sources})
target_include_directories(vantrell_web_enet SYSTEM PUBLIC ${VANTRELL_WEB_DEPS}/enet/src/include)
target_compile_definitions(vantrell_web_enet PRIVATE HAS_SOCKLEN_T=1)
target_compile_options(vantrell_web_enet PRIVATE -w)
add_library(PkgConfig::ENET ALIAS vantrell_web_enet)
