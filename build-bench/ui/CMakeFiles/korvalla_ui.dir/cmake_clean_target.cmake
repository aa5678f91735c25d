file(REMOVE_RECURSE
  "libkorvalla_ui.a"
)
