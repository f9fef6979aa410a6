# The Linux program on Qt 6 Widgets.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

# An object library: its objects go straight into each program, which settles the
# core's call to CreateWidgetSet whatever the link order.
add_library(ui_qt OBJECT ui/qt/QtWidgetSet.cpp ui/qt/QtPeers.cpp)
target_link_libraries(ui_qt PUBLIC ui_core Qt6::Widgets PRIVATE PkgConfig::XCB)

# MAINICON's images, carried inside the executable as Qt resources.
function(productdemo_add_icon target)
  qt_add_resources(${target} "${target}_icon" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}
    FILES res/icon/MAINICON-16.png res/icon/MAINICON-24.png res/icon/MAINICON-32.png
          res/icon/MAINICON-48.png res/icon/MAINICON-256.png)
endfunction()

add_executable(ProductDemo ProductDemo.cpp)
target_link_libraries(ProductDemo PRIVATE forms ui_qt)
productdemo_add_icon(ProductDemo)
