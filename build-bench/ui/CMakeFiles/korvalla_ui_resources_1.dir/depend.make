# Empty dependencies file for korvalla_ui_resources_1.
# This may be replaced when dependencies are built.
