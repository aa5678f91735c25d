# The windows' layouts (places, sizes, colours, pictures and menus, as data that the desktop
# windows and the browser page both read) and the registry that joins each with its game's table.
set(KORVALLA_LAYOUT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nes_layouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snes_layouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_layout.cpp
)

# The pictures and icons that the layouts name (":/icons/nes1.png" is icons/nes1.png here): every file
# of images/ and icons/ but the script that draws them, for the desktop program's resources and the
# page's site alike.
file(GLOB KORVALLA_PICTURES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/images/* ${CMAKE_CURRENT_LIST_DIR}/icons/*)
list(FILTER KORVALLA_PICTURES EXCLUDE REGEX "/make-images\\.sh$")
