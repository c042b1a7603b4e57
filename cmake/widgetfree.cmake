# Which programs may make widgets, checked at configure time.
#
# A library that makes widgets is marked with blw_widgets(); a target that
# must run without them (blattwerk-export, the fuzz targets) with
# blw_widget_free(). blw_check_widget_free(), called once every target
# exists, follows the link libraries of each widget-free target and stops
# the configuration when one of them reaches a marked library or a Qt module
# of widgets (Qt6::Widgets, Qt6::PrintSupport, ...).

set(BLW_WIDGET_MODULES_REGEX "^Qt6?::(Widgets|PrintSupport|OpenGLWidgets|PdfWidgets|SvgWidgets)$")

function(blw_widgets target)
  set_property(TARGET ${target} PROPERTY BLW_WIDGETS ON)
endfunction()

function(blw_widget_free target)
  set_property(GLOBAL APPEND PROPERTY BLW_WIDGET_FREE_TARGETS ${target})
endfunction()

# The widget library or module that target reaches, with the way to it, in
# <out>; empty when there is none.
function(_blw_widget_path target out)
  set(seen "")
  set(todo "${target}")
  set(path_${target} "${target}")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(real ${t} ALIASED_TARGET)
    if(NOT real)
      set(real ${t})
    endif()
    get_target_property(marked ${real} BLW_WIDGETS)
    if(marked OR t MATCHES "${BLW_WIDGET_MODULES_REGEX}" OR real MATCHES "${BLW_WIDGET_MODULES_REGEX}")
      set(${out} "${path_${t}}" PARENT_SCOPE)
      return()
    endif()
    set(libs "")
    get_target_property(type ${real} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(l ${real} LINK_LIBRARIES)
      if(l)
        list(APPEND libs ${l})
      endif()
    endif()
    get_target_property(l ${real} INTERFACE_LINK_LIBRARIES)
    if(l)
      list(APPEND libs ${l})
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib MATCHES "^\\$<" OR NOT TARGET ${lib} OR lib IN_LIST seen)
        continue()
      endif()
      if(NOT DEFINED path_${lib})
        set(path_${lib} "${path_${t}} -> ${lib}")
      endif()
      list(APPEND todo ${lib})
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(blw_check_widget_free)
  get_property(targets GLOBAL PROPERTY BLW_WIDGET_FREE_TARGETS)
  foreach(t IN LISTS targets)
    _blw_widget_path(${t} path)
    if(path)
      message(FATAL_ERROR "${t} must run without widgets, but links them: ${path}")
    endif()
  endforeach()
endfunction()
