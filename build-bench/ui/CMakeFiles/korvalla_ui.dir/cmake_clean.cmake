file(REMOVE_RECURSE
  "CMakeFiles/korvalla_ui_autogen.dir/AutogenUsed.txt"
  "CMakeFiles/korvalla_ui_autogen.dir/ParseCache.txt"
  "korvalla_ui_autogen"
  "CMakeFiles/korvalla_ui.dir/caption_button.cpp.o"
  "CMakeFiles/korvalla_ui.dir/caption_button.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/editor_window.cpp.o"
  "CMakeFiles/korvalla_ui.dir/editor_window.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/editors.cpp.o"
  "CMakeFiles/korvalla_ui.dir/editors.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/field_box.cpp.o"
  "CMakeFiles/korvalla_ui.dir/field_box.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/korvalla_ui_autogen/mocs_compilation.cpp.o"
  "CMakeFiles/korvalla_ui.dir/korvalla_ui_autogen/mocs_compilation.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/look.cpp.o"
  "CMakeFiles/korvalla_ui.dir/look.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/main_layout.cpp.o"
  "CMakeFiles/korvalla_ui.dir/main_layout.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/main_window.cpp.o"
  "CMakeFiles/korvalla_ui.dir/main_window.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/nes_layouts.cpp.o"
  "CMakeFiles/korvalla_ui.dir/nes_layouts.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/program.cpp.o"
  "CMakeFiles/korvalla_ui.dir/program.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/snes_layouts.cpp.o"
  "CMakeFiles/korvalla_ui.dir/snes_layouts.cpp.o.d"
  "CMakeFiles/korvalla_ui.dir/window_frame.cpp.o"
  "CMakeFiles/korvalla_ui.dir/window_frame.cpp.o.d"
  "libkorvalla_ui.a"
  "libkorvalla_ui.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korvalla_ui.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
