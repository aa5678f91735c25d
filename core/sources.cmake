# The engine's sources and the game tables, shared by the desktop build and the browser's; each
# build adds its platform's file calls.
set(KORVALLA_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/file_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_state_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_replacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/state_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/zlib_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/container_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/core_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/fceux_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/fceumm_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/snes9x_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/mednafen_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/gzip_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/nestopia_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/bsnes_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/retroarch_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/container_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../games/nes_editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../games/snes_editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../games/game_editors.cpp
)
