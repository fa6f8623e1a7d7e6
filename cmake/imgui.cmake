# Debian's Dear ImGui (static, with its backends and the FreeType font builder) and stb.
find_package(Freetype REQUIRED)
find_library(IMGUI_LIBRARY NAMES libimgui.a imgui REQUIRED)
find_library(STB_LIBRARY NAMES libstb.a stb REQUIRED)
add_library(hm_imgui INTERFACE)
target_include_directories(hm_imgui SYSTEM INTERFACE /usr/include/imgui /usr/include/stb)
target_link_libraries(hm_imgui INTERFACE ${IMGUI_LIBRARY} ${STB_LIBRARY} Freetype::Freetype m)
