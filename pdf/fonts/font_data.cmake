# The standard font data of pdf_core, generated at build time from installed Debian packages:
# aglfn (glyph list), fonts-urw-base35 (AFM widths, the dingbats face) and python3-fonttools.
find_file(ORVIK_GLYPH_LIST glyphlist.txt PATHS /usr/share/aglfn NO_DEFAULT_PATH REQUIRED)
find_path(ORVIK_URW_AFM_DIR NimbusSans-Regular.afm
  PATHS /usr/share/fonts/type1/urw-base35 /usr/share/fonts/urw-base35 NO_DEFAULT_PATH REQUIRED)
find_file(ORVIK_DINGBATS_OTF D050000L.otf
  PATHS /usr/share/fonts/opentype/urw-base35 /usr/share/fonts/urw-base35 NO_DEFAULT_PATH REQUIRED)

set(font_data_dir ${PROJECT_BINARY_DIR}/generated/pdf_fonts)
set(font_data_sources ${font_data_dir}/font_tables.cpp ${font_data_dir}/dingbats_font.cpp)
add_custom_command(OUTPUT ${font_data_sources}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/generate_font_data.py
          ${CMAKE_CURRENT_LIST_DIR}/data/latin_charset.txt ${ORVIK_GLYPH_LIST} ${ORVIK_URW_AFM_DIR}
          ${ORVIK_DINGBATS_OTF} ${font_data_dir}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/generate_font_data.py ${CMAKE_CURRENT_LIST_DIR}/data/latin_charset.txt
  COMMENT "Generating the standard font data"
  VERBATIM)
target_sources(pdf_core PRIVATE ${font_data_sources})
# The generated sources alone, for checks that a fresh machine has everything the generators need.
add_custom_target(generated_sources DEPENDS ${font_data_sources})
