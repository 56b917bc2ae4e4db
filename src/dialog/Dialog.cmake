# The window and its Qt adapters. The Qt-free handlers it routes to live in `discovery`.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(dialog STATIC ${dialog_qt_sources})
set_target_properties(dialog PROPERTIES AUTOMOC ON)
target_include_directories(dialog PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(dialog PUBLIC Qt6::Widgets common settings dbaccess backup startup discovery
  PRIVATE torvane_warnings)
