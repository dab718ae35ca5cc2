# Turns engine/render/shaders/*.glsl into EmbeddedShaders.h/.cpp in the build tree, so the
# shaders are edited as GLSL files and still ship inside the program. mesh.frag.glsl becomes
# nw::shaders::kMeshFrag. Run by the build (see nw_embed_shaders below); as a script it takes
# SHADER_DIR and OUT_DIR.

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB files ${SHADER_DIR}/*.glsl)
  list(SORT files)
  set(header "// Generated from engine/render/shaders/*.glsl by EmbedShaders.cmake; do not edit.\n#pragma once\n\nnamespace nw::shaders {\n")
  set(source "// Generated from engine/render/shaders/*.glsl by EmbedShaders.cmake; do not edit.\n#include \"engine/render/EmbeddedShaders.h\"\n\nnamespace nw::shaders {\n")
  foreach(f ${files})
    get_filename_component(base ${f} NAME)
    string(REGEX REPLACE "\\.glsl$" "" base "${base}")
    # mesh.frag -> kMeshFrag, particle.vert -> kParticleVert
    string(REPLACE "." ";" parts "${base}")
    set(symbol "k")
    foreach(part ${parts})
      string(SUBSTRING "${part}" 0 1 first)
      string(TOUPPER "${first}" first)
      string(SUBSTRING "${part}" 1 -1 rest)
      string(APPEND symbol "${first}${rest}")
    endforeach()
    file(READ ${f} text)
    if(text MATCHES "\\)glsl\"")
      message(FATAL_ERROR "${f} contains the text )glsl\" and cannot be embedded")
    endif()
    string(APPEND header "extern const char* const ${symbol};  // ${base}.glsl\n")
    string(APPEND source "const char* const ${symbol} = R\"glsl(${text})glsl\";\n")
  endforeach()
  string(APPEND header "}  // namespace nw::shaders\n")
  string(APPEND source "}  // namespace nw::shaders\n")
  file(MAKE_DIRECTORY ${OUT_DIR}/engine/render)
  # Written only when changed, so an unchanged shader set rebuilds nothing.
  foreach(kind h cpp)
    if(kind STREQUAL "h")
      set(content "${header}")
    else()
      set(content "${source}")
    endif()
    set(out ${OUT_DIR}/engine/render/EmbeddedShaders.${kind})
    set(old "")
    if(EXISTS ${out})
      file(READ ${out} old)
    endif()
    if(NOT old STREQUAL content)
      file(WRITE ${out} "${content}")
    endif()
  endforeach()
  return()
endif()

# Adds the embedded shaders to `target` (the render module).
function(nw_embed_shaders target)
  set(dir ${CMAKE_SOURCE_DIR}/engine/render/shaders)
  set(out ${CMAKE_BINARY_DIR}/generated)
  file(GLOB glsl CONFIGURE_DEPENDS ${dir}/*.glsl)
  add_custom_command(
    OUTPUT ${out}/engine/render/EmbeddedShaders.h ${out}/engine/render/EmbeddedShaders.cpp
    COMMAND ${CMAKE_COMMAND} -DSHADER_DIR=${dir} -DOUT_DIR=${out} -P ${CMAKE_SOURCE_DIR}/engine/render/EmbedShaders.cmake
    DEPENDS ${glsl} ${CMAKE_SOURCE_DIR}/engine/render/EmbedShaders.cmake
    COMMENT "Embedding the renderer's shaders"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/engine/render/EmbeddedShaders.cpp ${out}/engine/render/EmbeddedShaders.h)
  target_include_directories(${target} PRIVATE ${out})
endfunction()
