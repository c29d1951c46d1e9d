#pragma once
// A test-side CMYK JPEG encoder: the stored values of each column as given, with or without the
// APP14 marker that says the values are inverted (the marker changes nothing in what is stored).
// With ycck the values are stored transformed to YCCK (which always writes the marker).

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

inline std::string CmykJpeg(int width, int height, const std::vector<std::array<std::uint8_t, 4>> &columns,
                            bool adobeMarker, int quality, bool ycck = false)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, ycck ? JCS_YCCK : JCS_CMYK);
    cinfo.write_Adobe_marker = adobeMarker || ycck ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        const auto &ink = columns[static_cast<std::size_t>(x) * columns.size() / static_cast<std::size_t>(width)];
        for (int c = 0; c < 4; ++c) row[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)] = ink[static_cast<std::size_t>(c)];
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

}  // namespace testsupport
