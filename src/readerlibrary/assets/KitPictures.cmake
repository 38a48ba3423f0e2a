# The pictures of the UI kit are drawn at build time from scalable sources
# (the Font Awesome icon font, SVG texts, page movies) and compiled into the
# reader library as one generated source file.
set(KIT_FONT /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf)
set(KIT_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_kit_pictures.py)
set(KIT_SWFWRITER_DIR ${PROJECT_SOURCE_DIR}/tools/demo-publisher)
set(KIT_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/KitPictures.cpp)
set(KIT_PICTURE_DIR ${PROJECT_BINARY_DIR}/kit-pictures)
add_custom_command(
  OUTPUT ${KIT_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND /usr/bin/python3 ${KIT_GENERATOR} ${KIT_OUTPUT} ${KIT_FONT} ${KIT_SWFWRITER_DIR} ${KIT_PICTURE_DIR}
  DEPENDS ${KIT_GENERATOR} ${KIT_FONT} ${KIT_SWFWRITER_DIR}/swfwriter.py
  COMMENT "Drawing the pictures of the UI kit"
  VERBATIM)
target_sources(reader_ui PRIVATE ${KIT_OUTPUT})
