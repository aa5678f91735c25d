# The windows' layouts (places, sizes, colours, pictures and menus, as data that the desktop
# windows and the browser page both read) and the registry that joins each with its game's table.
set(KORVALLA_LAYOUT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nes_layouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snes_layouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_layout.cpp
)
