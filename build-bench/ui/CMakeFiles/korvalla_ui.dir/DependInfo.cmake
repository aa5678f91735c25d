
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/caption_button.cpp" "ui/CMakeFiles/korvalla_ui.dir/caption_button.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/caption_button.cpp.o.d"
  "/work/main/ui/editor_window.cpp" "ui/CMakeFiles/korvalla_ui.dir/editor_window.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/editor_window.cpp.o.d"
  "/work/main/ui/editors.cpp" "ui/CMakeFiles/korvalla_ui.dir/editors.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/editors.cpp.o.d"
  "/work/main/ui/field_box.cpp" "ui/CMakeFiles/korvalla_ui.dir/field_box.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/field_box.cpp.o.d"
  "/work/main/build-bench/ui/korvalla_ui_autogen/mocs_compilation.cpp" "ui/CMakeFiles/korvalla_ui.dir/korvalla_ui_autogen/mocs_compilation.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/korvalla_ui_autogen/mocs_compilation.cpp.o.d"
  "/work/main/ui/look.cpp" "ui/CMakeFiles/korvalla_ui.dir/look.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/look.cpp.o.d"
  "/work/main/ui/main_layout.cpp" "ui/CMakeFiles/korvalla_ui.dir/main_layout.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/main_layout.cpp.o.d"
  "/work/main/ui/main_window.cpp" "ui/CMakeFiles/korvalla_ui.dir/main_window.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/main_window.cpp.o.d"
  "/work/main/ui/nes_layouts.cpp" "ui/CMakeFiles/korvalla_ui.dir/nes_layouts.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/nes_layouts.cpp.o.d"
  "/work/main/ui/program.cpp" "ui/CMakeFiles/korvalla_ui.dir/program.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/program.cpp.o.d"
  "/work/main/ui/snes_layouts.cpp" "ui/CMakeFiles/korvalla_ui.dir/snes_layouts.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/snes_layouts.cpp.o.d"
  "/work/main/ui/window_frame.cpp" "ui/CMakeFiles/korvalla_ui.dir/window_frame.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui.dir/window_frame.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build-bench/CMakeFiles/korvalla_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
