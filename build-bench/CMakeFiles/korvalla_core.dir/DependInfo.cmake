
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/core/editor_state.cpp" "CMakeFiles/korvalla_core.dir/core/editor_state.cpp.o" "gcc" "CMakeFiles/korvalla_core.dir/core/editor_state.cpp.o.d"
  "/work/main/core/save_state_file.cpp" "CMakeFiles/korvalla_core.dir/core/save_state_file.cpp.o" "gcc" "CMakeFiles/korvalla_core.dir/core/save_state_file.cpp.o.d"
  "/work/main/games/nes_editors.cpp" "CMakeFiles/korvalla_core.dir/games/nes_editors.cpp.o" "gcc" "CMakeFiles/korvalla_core.dir/games/nes_editors.cpp.o.d"
  "/work/main/games/snes_editors.cpp" "CMakeFiles/korvalla_core.dir/games/snes_editors.cpp.o" "gcc" "CMakeFiles/korvalla_core.dir/games/snes_editors.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
