# The windows' layouts: places, sizes, colours, pictures and menus, as data that the desktop
# windows and the browser page both read.
set(KORVALLA_LAYOUT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/nes_layouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snes_layouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_layout.cpp
)
