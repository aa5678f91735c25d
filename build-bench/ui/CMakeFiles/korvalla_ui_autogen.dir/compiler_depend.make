# Empty custom commands generated dependencies file for korvalla_ui_autogen.
# This may be replaced when dependencies are built.
