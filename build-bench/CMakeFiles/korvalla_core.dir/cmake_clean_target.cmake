file(REMOVE_RECURSE
  "libkorvalla_core.a"
)
