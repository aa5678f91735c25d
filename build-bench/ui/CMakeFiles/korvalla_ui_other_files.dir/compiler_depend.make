# Empty custom commands generated dependencies file for korvalla_ui_other_files.
# This may be replaced when dependencies are built.
