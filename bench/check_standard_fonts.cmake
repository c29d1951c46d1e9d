# cmake -DPROGRAM=<pdf_render> -DWORK=<folder> -P check_standard_fonts.cmake
# Renders a page of standard fonts with fontconfig pointed at a configuration that does not exist:
# fontconfig, once started, says so on stderr. The standard fonts' programs are found without it,
# so the page must render without that message (and with ink on it).
file(MAKE_DIRECTORY "${WORK}")
set(content "BT /F1 24 Tf 72 700 Td (Standard fonts) Tj /F2 24 Tf 0 -40 Td (fi Times) Tj /F3 24 Tf 0 -40 Td (Courier) Tj /F4 24 Tf 0 -40 Td (abg) Tj ET")
string(LENGTH "${content}" length)
set(objects
    "<< /Type /Catalog /Pages 2 0 R >>"
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R >> >> >>"
    "<< /Length ${length} >>\nstream\n${content}\nendstream"
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"
    "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>"
    "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"
    "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>")
set(pdf "%PDF-1.4\n")
set(xref "")
set(number 0)
foreach(object IN LISTS objects)
  math(EXPR number "${number} + 1")
  string(LENGTH "${pdf}" offset)
  string(LENGTH "${offset}" digits)
  math(EXPR pad "10 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(APPEND xref "${zeros}${offset} 00000 n \n")
  string(APPEND pdf "${number} 0 obj\n${object}\nendobj\n")
endforeach()
string(LENGTH "${pdf}" start)
math(EXPR size "${number} + 1")
string(APPEND pdf "xref\n0 ${size}\n0000000000 65535 f \n${xref}trailer\n<< /Size ${size} /Root 1 0 R >>\nstartxref\n${start}\n%%EOF\n")
file(WRITE "${WORK}/standard_fonts.pdf" "${pdf}")

set(ENV{FONTCONFIG_FILE} "${WORK}/no-such-fonts.conf")
execute_process(COMMAND "${PROGRAM}" --dpi 72 --page 1 --out "${WORK}/standard_fonts.png" "${WORK}/standard_fonts.pdf"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${result}): ${output}${errors}")
endif()
if(errors MATCHES "Fontconfig")
  message(FATAL_ERROR "a page of standard fonts started fontconfig: ${errors}")
endif()
# A blank A4 page at 72 DPI compresses to about 3 KB; four lines of text make it several times that.
file(SIZE "${WORK}/standard_fonts.png" bytes)
if(bytes LESS 6000)
  message(FATAL_ERROR "the page shows no text (${bytes} bytes of PNG)")
endif()
message(STATUS "standard fonts drawn without fontconfig (${bytes} bytes of PNG)")
