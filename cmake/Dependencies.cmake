# System libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)   # Debian's libstb carries the implementations
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

find_path(RECAST_INCLUDE_DIR recastnavigation/Recast.h REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(NW_${lib}_LIBRARY ${lib} REQUIRED)
endforeach()
find_path(STB_INCLUDE_DIR stb/stb_truetype.h REQUIRED)
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)   # header-only glTF reader (engine/model)

add_library(nw_deps INTERFACE)
target_include_directories(nw_deps INTERFACE ${RECAST_INCLUDE_DIR}/recastnavigation ${STB_INCLUDE_DIR}/stb ${TINYGLTF_INCLUDE_DIR})
target_link_libraries(nw_deps INTERFACE
  PkgConfig::BULLET PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::OPENAL PkgConfig::HTTPLIB PkgConfig::STB
  SQLite::SQLite3 nlohmann_json::nlohmann_json
  ${NW_DetourCrowd_LIBRARY} ${NW_Detour_LIBRARY} ${NW_Recast_LIBRARY}
  Threads::Threads ${CMAKE_DL_LIBS})
