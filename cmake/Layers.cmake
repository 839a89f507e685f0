# One static library per layer of src/, built from src/<layer>/*.cpp; the widgets of its ui/ folder are a
# library of their own beside it (<layer>_ui). Each layer sees only its own folder and the layers it names:
# its include root holds one link, <layer> -> src/<layer>, and a layer's roots reach only the layers that
# link it. So an include against the order of the layers fails to compile.
set(OSVANTI_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# The headers most of a layer's units include, parsed once: Qt's own (widgets only for the ui libraries,
# so a layer outside ui/ still cannot use a widget it does not include) and the standard library's.
# The first layer makes the header and the others of its kind reuse it.
set(OSVANTI_LAYER_PCH <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QList> <QObject> <QString>
    <QStringList> <QVariant> <algorithm> <array> <functional> <map> <memory> <optional> <vector>)
set(OSVANTI_UI_PCH ${OSVANTI_LAYER_PCH} <QApplication> <QDialog> <QLabel> <QLineEdit> <QPainter>
    <QPushButton> <QWidget>)

# osvanti_precompile(target HEADERS header... [FIRST target]): precompiles the C++ headers for target, or
# reuses FIRST's.
function(osvanti_precompile target)
  cmake_parse_arguments(PCH "" "FIRST" "HEADERS" ${ARGN})
  if(NOT OSVANTI_PCH)
    return()
  endif()
  if(PCH_FIRST AND NOT PCH_FIRST STREQUAL target AND TARGET "${PCH_FIRST}")
    target_precompile_headers(${target} REUSE_FROM ${PCH_FIRST})
  else()
    # C++ headers only (the sim layer holds C); a generator expression spells the closing bracket so.
    list(TRANSFORM PCH_HEADERS REPLACE ">$" "$<ANGLE-R>")
    list(TRANSFORM PCH_HEADERS PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM PCH_HEADERS APPEND ">")
    target_precompile_headers(${target} PRIVATE ${PCH_HEADERS})
  endif()
endfunction()

function(osvanti_include_root target layer)
  set(root ${OSVANTI_LAYER_ROOTS}/${layer})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# osvanti_layer(NAME [DEPENDS layer...] [LIBS library...] [UI_DEPENDS layer_ui...] [EXTRA_SOURCES file...])
# DEPENDS: the layers below that this one includes; UI_DEPENDS: the ui libraries its ui/ folder includes.
function(osvanti_layer layer)
  cmake_parse_arguments(LAYER "" "" "DEPENDS;LIBS;UI_DEPENDS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp ${PROJECT_SOURCE_DIR}/src/${layer}/*.h)
  add_library(osvanti_${layer} STATIC ${sources} ${LAYER_EXTRA_SOURCES})
  osvanti_include_root(osvanti_${layer} ${layer})
  list(TRANSFORM LAYER_DEPENDS PREPEND osvanti_)
  target_link_libraries(osvanti_${layer} PUBLIC Qt6::Core ${LAYER_DEPENDS} ${LAYER_LIBS})
  # A layer with sources of another language (the sim layer's generated C) makes a header of its own.
  if(LAYER_EXTRA_SOURCES)
    osvanti_precompile(osvanti_${layer} HEADERS ${OSVANTI_LAYER_PCH})
  else()
    osvanti_precompile(osvanti_${layer} HEADERS ${OSVANTI_LAYER_PCH} FIRST osvanti_core)
  endif()

  file(GLOB ui_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/ui/*.cpp ${PROJECT_SOURCE_DIR}/src/${layer}/ui/*.h)
  if(ui_sources)
    add_library(osvanti_${layer}_ui STATIC ${ui_sources})
    list(TRANSFORM LAYER_UI_DEPENDS PREPEND osvanti_)
    target_link_libraries(osvanti_${layer}_ui PUBLIC osvanti_${layer} ${LAYER_UI_DEPENDS}
                          Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Charts)
    osvanti_precompile(osvanti_${layer}_ui HEADERS ${OSVANTI_UI_PCH} FIRST osvanti_core_ui)
    set_property(GLOBAL APPEND PROPERTY OSVANTI_UI_LIBRARIES osvanti_${layer}_ui)
  endif()
  set_property(GLOBAL APPEND PROPERTY OSVANTI_LIBRARIES osvanti_${layer})
endfunction()
