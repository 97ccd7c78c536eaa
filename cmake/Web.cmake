# The browser build (emcmake): the same runtime, game and desktop front end compiled to
# WebAssembly, drawing with WebGL 2 and sounding through OpenAL on Web Audio. The libraries come
# from NIGHTLATCH_WEB_PREFIX, built once by tools/web/setup.sh from Debian's source packages.
set(NIGHTLATCH_WEB_PREFIX "" CACHE PATH "Folder of the libraries built for the browser (tools/web/setup.sh)")
if(NOT EXISTS "${NIGHTLATCH_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "NIGHTLATCH_WEB_PREFIX (${NIGHTLATCH_WEB_PREFIX}) holds no browser libraries: run ./nightlatch web")
endif()
set(P ${NIGHTLATCH_WEB_PREFIX})

# The content is served beside the page, under content/, and read from the virtual file system.
set(NIGHTLATCH_CONTENT_DIR "${CMAKE_SOURCE_DIR}/content")

# -O3 from the Release build; WebAssembly SIMD (every current phone's browser has it) and
# link-time optimisation across the game and its logic libraries (built so by tools/web/setup.sh)
add_compile_options(-Wno-unused-parameter -fwasm-exceptions -msimd128 -flto)
# emscripten's OpenAL headers have no calling-convention macros; the extension headers want them
add_compile_definitions(AL_APIENTRY= ALC_APIENTRY=)
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/tools/web/include ${P}/include-host ${P}/include ${P}/include/bullet ${P}/include/recastnavigation
                    ${P}/include/SDL2 ${P}/imgui ${P}/imgui/backends)

include(cmake/Folders.cmake)
nl_folder_library(engine)
target_compile_definitions(nl_engine PUBLIC NIGHTLATCH_CONTENT_DIR="/content")
target_link_libraries(nl_engine PUBLIC ${P}/lib/libBulletDynamics.a ${P}/lib/libBulletCollision.a
                      ${P}/lib/libLinearMath.a ${P}/lib/libDetourCrowd.a ${P}/lib/libDetour.a ${P}/lib/libRecast.a)
nl_game_libraries()
set(NL_GAME_LINK ${NL_GAME_LIBS})

add_library(nl_imgui OBJECT ${P}/imgui/imgui.cpp ${P}/imgui/imgui_draw.cpp ${P}/imgui/imgui_tables.cpp
            ${P}/imgui/imgui_widgets.cpp ${P}/imgui/backends/imgui_impl_sdl.cpp
            ${P}/imgui/backends/imgui_impl_opengl3.cpp)
target_compile_options(nl_imgui PRIVATE -w)

file(GLOB desktop_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/desktop/*.cpp)
list(FILTER desktop_srcs EXCLUDE REGEX "/(play_main|headless)\\.cpp$")
file(GLOB web_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/web/*.cpp)
add_executable(nightlatch ${desktop_srcs} ${web_srcs})
target_link_libraries(nightlatch PRIVATE ${NL_GAME_LINK} nl_imgui ${P}/lib/libSDL2.a)
target_link_options(nightlatch PRIVATE -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
                    -sINITIAL_MEMORY=67108864 -lopenal -lidbfs.js -sFORCE_FILESYSTEM=1
                    -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency,UTF8ToString,ccall -sEXPORTED_FUNCTIONS=_main,_malloc,_free -fwasm-exceptions
                    -msimd128 -flto -sENVIRONMENT=web)
set_target_properties(nightlatch PROPERTIES SUFFIX ".js")

# The served site: the page, its manifest, service worker and icons beside the program.
set(NL_SITE ${CMAKE_BINARY_DIR}/site)
set_target_properties(nightlatch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NL_SITE})
set(NL_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
# The levels' own files (each level's scene and baked navmesh) stay out of the first download:
# the page fetches them when a level starts (tools/web/build.sh puts them in site/content/).
file(READ ${CMAKE_SOURCE_DIR}/content/build.json nl_build_list)
string(JSON nl_scene_count LENGTH "${nl_build_list}" scenes)
math(EXPR nl_last "${nl_scene_count} - 1")
set(nl_level_excludes)
foreach(i RANGE 1 ${nl_last})
  string(JSON nl_file GET "${nl_build_list}" scenes ${i} file)
  string(REGEX REPLACE "\\.json$" "" nl_stem "${nl_file}")
  list(APPEND nl_level_excludes "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/content/${nl_stem}.json"
       "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/content/${nl_stem}.navmesh")
endforeach()
target_link_options(nightlatch PRIVATE ${nl_level_excludes} "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
                    "SHELL:--preload-file ${NL_FONT}@${NL_FONT}")
file(GLOB_RECURSE nl_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET nightlatch APPEND PROPERTY LINK_DEPENDS ${nl_content})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/build.json)
