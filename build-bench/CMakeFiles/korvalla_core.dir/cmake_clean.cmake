file(REMOVE_RECURSE
  "CMakeFiles/korvalla_core.dir/core/editor_state.cpp.o"
  "CMakeFiles/korvalla_core.dir/core/editor_state.cpp.o.d"
  "CMakeFiles/korvalla_core.dir/core/save_state_file.cpp.o"
  "CMakeFiles/korvalla_core.dir/core/save_state_file.cpp.o.d"
  "CMakeFiles/korvalla_core.dir/games/nes_editors.cpp.o"
  "CMakeFiles/korvalla_core.dir/games/nes_editors.cpp.o.d"
  "CMakeFiles/korvalla_core.dir/games/snes_editors.cpp.o"
  "CMakeFiles/korvalla_core.dir/games/snes_editors.cpp.o.d"
  "libkorvalla_core.a"
  "libkorvalla_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korvalla_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
