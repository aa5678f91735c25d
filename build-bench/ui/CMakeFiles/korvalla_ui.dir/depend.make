# Empty dependencies file for korvalla_ui.
# This may be replaced when dependencies are built.
