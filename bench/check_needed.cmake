# cmake -DPROGRAM=<file> -P check_needed.cmake
# Fails when the program, or any shared library it loads at start, is one of the GUI stack's:
# Qt, GL/EGL, X11/xcb, D-Bus or ICU. The engine-only programs stay free of them, so that their
# start-up costs what the engine needs and no more.
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "no program ${PROGRAM}")
endif()
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${PROGRAM}"
     RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(unresolved)
  message(FATAL_ERROR "${PROGRAM}: libraries not found: ${unresolved}")
endif()
set(forbidden)
foreach(library IN LISTS resolved)
  get_filename_component(name "${library}" NAME)
  if(name MATCHES "^lib(Qt[0-9]|EGL|GL|OpenGL|X11|xcb|dbus|icu)")
    list(APPEND forbidden ${name})
  endif()
endforeach()
list(LENGTH resolved count)
if(forbidden)
  message(FATAL_ERROR "${PROGRAM} loads GUI libraries at start: ${forbidden}")
endif()
message(STATUS "${PROGRAM}: ${count} shared libraries, none of the GUI stack")
