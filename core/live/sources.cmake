# Editing a running game through the emulator's network commands; desktop builds only, each adding
# its platform's datagram link and the places of RetroArch's configuration.
set(KORVALLA_LIVE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/running_game.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/retroarch_config.cpp
)
