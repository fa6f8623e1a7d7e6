# One static library per folder, named after its path: engine/dsp/eq -> hm_engine_dsp_eq.
function(hm_module)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${rel}")
  string(REPLACE "-" "_" name "${name}")
  set(target hm_${name})
  add_library(${target} STATIC ${M_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  set(HM_TARGET ${target} PARENT_SCOPE)
endfunction()

# A GoogleTest executable registered with CTest.
function(hm_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(HUSHMERE_ASAN)
    # Mesa's GL drivers stay loaded, so that the leak check can still see into them.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/keep_gl_drivers.cpp)
    target_link_options(${name} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# A test that runs the built hushmere-render as a user does; HUSHMERE_RENDER_PATH names the tool.
function(hm_render_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TARGET PkgConfig::SNDFILE)
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
  endif()
  hm_test(${name} SOURCES ${T_SOURCES} DEPS ${T_DEPS} PkgConfig::SNDFILE)
  target_compile_definitions(${name} PRIVATE HUSHMERE_RENDER_PATH="$<TARGET_FILE:hushmere-render>")
  add_dependencies(${name} hushmere-render)
endfunction()

# Compiles a text file in byte for byte (line ends and every character unchanged): generates
# generated/<module path>/<stem>_bytes.h holding `inline constexpr unsigned char VAR[] = {...};`, and
# reconfigures when the text changes. Add ${CMAKE_CURRENT_BINARY_DIR}/generated to the module's
# include path.
function(hm_embed_text file var)
  set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${file} NAME_WE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/${rel}/${stem}_bytes.h CONTENT
       "#pragma once\n// Generated from ${rel}/${file}.\ninline constexpr unsigned char ${var}[] = {${bytes}};\n")
endfunction()

# Links a plug-in module (Hushmere.clap, Hushmere.vst3's library) as a host loads it: only the
# symbols the version script `map` names are exported, the module stays loaded once opened, and
# a symbol left undefined fails the link. Under a sanitizer (ours, or one given in
# CMAKE_CXX_FLAGS) the last check is dropped: clang links
# its sanitizer runtimes into the program only, so a module's calls into them stay undefined until
# the program that loads it provides them.
function(hm_plugin_module_link target map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE
    -Wl,--exclude-libs,ALL
    -Wl,-z,nodelete
    -Wl,--version-script=${map})
  if(NOT HUSHMERE_ASAN AND NOT HUSHMERE_TSAN AND NOT HUSHMERE_FUZZ AND NOT "${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
