file(REMOVE_RECURSE
  "CMakeFiles/korvalla_ui_autogen"
  "korvalla_ui_autogen/mocs_compilation.cpp"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/korvalla_ui_autogen.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
