#!/usr/bin/env python3
"""Writes the seeds of the decoder, security handler, shading and canvas render targets into
fuzz/corpus/<target>/: small files of the kinds the hostile set holds large (tests/pdf_corpus/
hostile_kinds.py), so that the fuzzers start on the roads those files take. Encrypted seeds are
made with qpdf and JPEG 2000 ones with opj_compress (both run as programs).
Usage: fuzz/make_seeds.py   (rewrites those folders' made seeds; other files in them stay)"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "pdf_corpus"))
import hostile_kinds as hk  # noqa: E402
from pdf_objects import pdf_bytes  # noqa: E402

corpus = os.path.join(root, "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pnm(width, height, channels):
    """A small picture with gradients and a sharp edge, as PGM or PPM."""
    pixels = bytes((x * 255 // width + c * 80 + (60 if x > y else 0)) % 256
                   for y in range(height) for x in range(width) for c in range(channels))
    return b"P%d\n%d %d\n255\n" % (5 if channels == 1 else 6, width, height) + pixels


def opj(picture, suffix, options, tmp):
    source = os.path.join(tmp, "in" + (".pgm" if picture.startswith(b"P5") else ".ppm"))
    out = os.path.join(tmp, "out" + suffix)
    with open(source, "wb") as f:
        f.write(picture)
    subprocess.run(["opj_compress", "-i", source, "-o", out] + options, check=True, stdout=subprocess.DEVNULL)
    with open(out, "rb") as f:
        return f.read()


def jpx_seeds(tmp):
    gray, rgb = pnm(32, 24, 1), pnm(40, 30, 3)
    seeds = {
        "gray_codestream.j2k": opj(gray, ".j2k", ["-n", "3"], tmp),
        "rgb_jp2.jp2": opj(rgb, ".jp2", ["-n", "4"], tmp),
        "rgb_tiles_lossy.j2k": opj(rgb, ".j2k", ["-t", "16,16", "-r", "20,10", "-n", "2"], tmp),
        "rgb_precincts_rpcl.jp2": opj(rgb, ".jp2", ["-p", "RPCL", "-c", "[16,16],[16,16]", "-n", "3"], tmp),
        "flat_declared_large.j2k": hk.j2k_codestream(512, 384, 3, levels=5, pad_to=300),
        "flat_many_tiles.j2k": hk.j2k_codestream(256, 256, 1, tile=32, levels=2),
    }
    seeds["truncated_half.jp2"] = seeds["rgb_jp2.jp2"][:len(seeds["rgb_jp2.jp2"]) // 2]
    for name, data in seeds.items():
        write("jpx_decoder", name, data)
    return seeds


def jbig2_seeds():
    page = hk.jbig2_page(hk.bilevel(40, 24))
    seeds = {
        "generic": b"\0\0" + page,
        "striped": b"\0\0" + hk.jbig2_striped(32, 8, 6),
        "table_globals": struct.pack(">H", len(hk.jbig2_table_globals())) + hk.jbig2_table_globals() +
        hk.jbig2_page(hk.bilevel(24, 16), first_segment=1),
        # The whole page in the globals and only the end of page in the data.
        "page_in_globals": struct.pack(">H", len(page)) + page + hk.jbig2_segment(3, 49, 1, b""),
    }
    for name, data in seeds.items():
        write("jbig2_decoder", name, data)
    return seeds


def objects_of(pdf):
    return {int(n): body for n, body in re.findall(rb"(\d+) 0 obj\s*(.*?)\s*endobj", pdf, re.S)}


def security_seeds(tmp):
    plain = os.path.join(tmp, "plain.pdf")
    with open(plain, "wb") as f:
        f.write(pdf_bytes([b"<< /Type /Catalog /Pages 2 0 R /Lang (de-DE) /Names << /X [(one) (two)] >> >>",
                           b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                           (b"<< >>", b"BT /F1 12 Tf 10 50 Td (Seed text) Tj ET 0 0 m 200 100 l S")]))
    kinds = {
        "r6_aes256": ["256"], "r5_aes256": ["256", "--force-R5"], "r4_aes128": ["128", "--use-aes=y"],
        "r4_rc4": ["128", "--force-V4", "--use-aes=n"], "r3_rc4": ["128", "--use-aes=n"], "r2_rc4_40": ["40"],
    }
    # (name suffix, password given, user password, owner password)
    passwords = [("user", b"(user)", "user", "owner"), ("owner", b"(owner)", "user", "owner"),
                 ("empty_user", b"()", "", "owner"), ("wrong", b"(nobody)", "user", "owner"),
                 ("utf8", b"(p\xc3\xa4ssw\xc3\xb6rd)", "p\u00e4ssw\u00f6rd", "owner")]
    for kind, options in kinds.items():
        for suffix, given, user, owner in passwords:
            if suffix == "utf8" and kind not in ("r6_aes256", "r2_rc4_40"):
                continue
            out = os.path.join(tmp, "enc.pdf")
            subprocess.run(["qpdf", "--allow-weak-crypto", "--object-streams=disable", "--encrypt", user, owner]
                           + options + ["--", plain, out], check=True)
            with open(out, "rb") as f:
                pdf = f.read()
            objs = objects_of(pdf)
            encrypt_num = int(re.search(rb"/Encrypt (\d+) 0 R", pdf).group(1))
            first_id = re.search(rb"/ID\s*\[\s*(<[0-9a-fA-F]*>)", pdf).group(1)
            stream_num = next(n for n, body in objs.items() if b"stream" in body)
            body = objs[stream_num]
            data = body[body.index(b"stream") + 6:].lstrip(b"\r\n")
            data = data[:data.rindex(b"endstream")].rstrip(b"\r\n")
            catalog = next(body for body in objs.values() if b"/Catalog" in body)
            seed = (b" ".join(objs[encrypt_num].split()) + b"\n[" + first_id + b" " + given + b" %d 0]\n" % stream_num +
                    b" ".join(catalog.split()) + b"\n" + data)
            write("security_handler", "%s_%s" % (kind, suffix), seed)
    # Strings left plain (StrF Identity) beside AES-256 streams.
    with open(os.path.join(corpus, "security_handler", "r6_aes256_user"), "rb") as f:
        seed = f.read()
    write("security_handler", "r6_aes256_strings_identity", seed.replace(b"/StrF /StdCF", b"/StrF /Identity", 1))


def shading_seeds():
    """Shading inputs: objects ended by a line endobj, the first the shading."""
    def seed(*objects):
        parts = []
        for obj in objects:
            parts.append(obj[0] + b"\nstream\n" + obj[1] if isinstance(obj, tuple) else obj)
        return b"\nendobj\n".join(parts)

    calc_head, calc_body = hk.calculator(2, 3, 60)
    calc1_head, calc1_body = hk.calculator(1, 3, 30)
    sampled = (b"<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [4] /BitsPerSample 8 >>",
               bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0]))
    red_blue = b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"
    mesh_head = (b"<< /ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                 b"/VerticesPerRow 6 /Decode [0 200 0 200 0 1] /Function 1 0 R >>")
    triangles = bytes([0, 10, 10, 0,  0, 190, 10, 128,  0, 100, 190, 255,  1, 190, 190, 60,  2, 10, 190, 200])
    coons = bytes([0]) + bytes(b for i in range(12) for b in (i * 20 % 200, (i * 37) % 200)) + bytes([255, 0, 0, 0, 255, 0,
                                                                                                       0, 0, 255, 90, 90, 90])
    seeds = {
        "function_calculator": seed(b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] "
                                    b"/Matrix [200 0 0 200 0 0] /Function 1 0 R /Background [0 1 0] >>",
                                    (calc_head, calc_body)),
        "function_sampled_2d": seed(b"<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] "
                                    b"/Matrix [200 0 0 200 0 0] /Function 1 0 R >>",
                                    (b"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
                                     bytes([0, 255, 128, 30]))),
        "axial_stitching": seed(b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 50] /Extend [true false] "
                                b"/Function << /FunctionType 3 /Domain [0 1] /Functions [1 0 R 2 0 R] /Bounds [0.4] "
                                b"/Encode [0 1 1 0] >> >>", red_blue, (sampled[0], sampled[1])),
        "radial_extend": seed(b"<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [60 60 5 120 110 80] "
                              b"/Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                              b"/C1 [1 0.5 0 0.2] /N 2 >> >>"),
        "separation_calculator_tint": seed(b"<< /ShadingType 2 /ColorSpace [/Separation /Spot /DeviceCMYK 1 0 R] "
                                           b"/Coords [0 0 200 200] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] "
                                           b"/C1 [1] /N 1 >> >>", hk.calculator(1, 4, 40)),
        "devicen_sampled_tint": seed(b"<< /ShadingType 2 /ColorSpace [/DeviceN [/A /B /C] /DeviceRGB 1 0 R] "
                                     b"/Coords [0 100 200 100] /Function [2 0 R 2 0 R 2 0 R] >>",
                                     (b"<< /FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2 2] "
                                      b"/BitsPerSample 8 >>", bytes(range(0, 240, 10))),
                                     b"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1.5 >>"),
        "free_triangles_function": seed((b"<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                                         b"/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 200 0 200 0 1] "
                                         b"/Function 1 0 R >>", triangles), red_blue),
        "lattice_calculator": seed((mesh_head, zlib.decompress(hk.lattice_mesh(6, 5))), (calc1_head, calc1_body)),
        "lattice_flate": seed((mesh_head[:-2] + b" /Filter /FlateDecode >>", hk.lattice_mesh(6, 5)), red_blue),
        "coons_rgb": seed((b"<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                           b"/BitsPerFlag 8 /Decode [0 200 0 200 0 1 0 1 0 1] >>", coons)),
        "tensor_indexed": seed((b"<< /ShadingType 7 /ColorSpace [/Indexed /DeviceRGB 3 <ff000000ff000000ffffff00>] "
                                b"/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 200 0 200 0 3] >>",
                                bytes([0]) + bytes(b for i in range(16) for b in ((i % 4) * 60, (i // 4) * 60)) +
                                bytes([0, 1, 2, 3]))),
    }
    for name, data in seeds.items():
        write("shading", name, data)


def canvas_seeds(jpx, tmp):
    """Pages for the render target on a real canvas: the hostile kinds made small, and the
    transparency, pattern, shading and annotation pages of the null-canvas target's seeds."""
    calc_head, calc_body = hk.calculator(2, 3, 60)
    tint_head, tint_body = hk.calculator(3, 3, 30)
    img = b"<< /Type /XObject /Subtype /Image /Width %d /Height %d "
    pages = {
        "function_shading_calculator.pdf": hk.one_page(
            b"q 10 10 280 180 re W n /Sh sh Q /Pattern cs /P scn 40 40 m 260 60 l 150 180 l f",
            b"<< /Shading << /Sh 5 0 R >> /Pattern << /P 6 0 R >> >>",
            [b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [300 0 0 200 0 0] /Function 7 0 R >>",
             b"<< /PatternType 2 /Shading 5 0 R /Matrix [0.5 0.2 -0.2 0.5 60 20] >>", (calc_head, calc_body)]),
        "devicen_image_calculator_tint.pdf": hk.one_page(
            b"q 200 0 0 150 50 25 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>",
            [hk.stream_obj(img % (16, 12) + b"/ColorSpace [/DeviceN [/A /B /C] /DeviceRGB 6 0 R] /BitsPerComponent 8 >>",
                           bytes((i * 37) % 256 for i in range(16 * 12 * 3)), compress=True), (tint_head, tint_body)]),
        "lattice_mesh.pdf": hk.one_page(
            b"q 1 0 0 0.7 20 10 cm /Sh sh Q", b"<< /Shading << /Sh 5 0 R >> >>",
            [(b"<< /ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 20 "
              b"/Decode [0 255 0 255 0 1] /Function 6 0 R /Filter /FlateDecode >>", hk.lattice_mesh(20, 15)),
             b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0] /C1 [0 0.2 0.6] /N 1 >>"]),
        "jbig2_striped_globals.pdf": hk.one_page(
            b"q 200 0 0 150 50 25 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>",
            [(img % (32, 48) + b"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode "
              b"/DecodeParms << /JBIG2Globals 6 0 R >> >>", hk.jbig2_striped(32, 8, 6)),
             (b"<< >>", hk.jbig2_table_globals())]),
        "jbig2_globals_flate.pdf": hk.one_page(
            b"q 200 0 0 150 50 25 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>",
            [(img % (40, 24) + b"/ImageMask true /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 6 0 R >> >>",
              hk.jbig2_page(hk.bilevel(40, 24))),
             hk.stream_obj(b"<< >>", bytes(4000), compress=True)]),
        "jpx_truncated_and_flat.pdf": hk.one_page(
            b"q 90 0 0 60 10 120 cm /A Do Q q 90 0 0 60 110 120 cm /B Do Q q 90 0 0 60 210 120 cm /C Do Q "
            b"q 280 0 0 100 10 10 cm /D Do Q",
            b"<< /XObject << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R >> >>",
            [(img % (40, 30) + b"/Filter /JPXDecode >>", jpx["truncated_half.jp2"]),
             (img % (40, 30) + b"/Filter /JPXDecode >>", jpx["rgb_jp2.jp2"]),
             (img % (40, 30) + b"/Filter /JPXDecode /SMaskInData 1 >>", jpx["rgb_tiles_lossy.j2k"]),
             (img % (512, 384) + b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode >>",
              jpx["flat_declared_large.j2k"])]),
        "tiling_fine_step.pdf": hk.one_page(
            b"/Pattern cs /P scn 0 0 300 200 re f", b"<< /Pattern << /P 5 0 R >> >>",
            [(b"<< /PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 3 3] /XStep 2 /YStep 2.5 "
              b"/Matrix [1 0.3 0 1 0 0] /Resources << >> >>", b"1 0 0 rg 0 0 1 1 re f 0 0 1 RG 0 0 m 3 3 l S")]),
        "group_soft_mask_shading.pdf": hk.one_page(
            b"/GS gs 0 0 1 rg 20 20 260 160 re f /Fm Do", b"<< /ExtGState << /GS 5 0 R >> /XObject << /Fm 8 0 R >> >>",
            [b"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R /BC [0.5] >> /BM /Multiply /ca 0.8 >>",
             (b"<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency /CS /DeviceGray >> "
              b"/Resources << /Shading << /S 7 0 R >> >> >>", b"/S sh"),
             b"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 300 0] /Function << /FunctionType 2 "
             b"/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",
             (b"<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency /I true /K true >> "
              b"/Resources << /ExtGState << /A << /ca 0.5 /BM /Difference >> >> >> >>",
              b"/A gs 1 0 0 rg 50 50 100 100 re f 0 1 0 rg 100 80 100 100 re f")]),
        "annotations_many.pdf": pdf_bytes([
            b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /DA (/Helv 0 Tf 0 g) >> >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Annots [" +
            b" ".join(b"%d 0 R" % n for n in range(5, 13)) + b"] >>",
            (b"<< >>", b"0.9 g 0 0 300 200 re f"),
            *[b"<< /Type /Annot /Subtype /%s /Rect [%d %d %d %d] /C [1 0 0] /IC [0 0 1] /CA 0.6 /BS << /W 3 /D [2 1] /S /D >> "
              b"/Vertices [10 10 50 50 90 10] /QuadPoints [10 60 90 60 10 40 90 40] /InkList [[10 10 40 80 90 20]] >>"
              % (kind, 10 + 35 * i, 20 + 10 * i, 80 + 35 * i, 90 + 10 * i)
              for i, kind in enumerate([b"Square", b"Circle", b"Line", b"Polygon", b"PolyLine", b"Highlight",
                                        b"Ink", b"StrikeOut"])],
        ]),
    }
    for name, data in pages.items():
        write("pdf_render_canvas", name, data)
    # An AES-256 page (qpdf encrypts the shading page with an empty user password).
    plain, enc = os.path.join(tmp, "p.pdf"), os.path.join(tmp, "e.pdf")
    with open(plain, "wb") as f:
        f.write(pages["function_shading_calculator.pdf"])
    subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--", plain, enc], check=True)
    with open(enc, "rb") as f:
        write("pdf_render_canvas", "aes256_function_shading.pdf", f.read())
    for name in sorted(os.listdir(os.path.join(corpus, "pdf_render"))):
        if name.startswith(("transparency_", "tiling_", "shading_", "annotations_", "text_clip")):
            shutil.copy(os.path.join(corpus, "pdf_render", name), os.path.join(corpus, "pdf_render_canvas", name))


def large_stream_seeds():
    """A page whose picture stream passes the size from which the reader leaves a stream's data in
    the file, with text beside it, and the same file with the picture's Length a little short and
    behind a reference: the reader's two roads, for the reader and the text's fuzzers."""
    picture = bytes((i * 7 + i // 300) % 256 for i in range(200 * 120 * 3))
    content = b"q 200 0 0 120 50 500 cm /Im0 Do Q BT /F1 12 Tf 72 400 Td (Beside the picture) Tj ET"
    for length, name in ((b"%d" % len(picture), "large_picture.pdf"), (b"9 0 R", "large_picture_length_ref.pdf")):
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                   b"/Resources << /XObject << /Im0 5 0 R >> /Font << /F1 6 0 R >> >> >>",
                   (b"<< >>", content),
                   b"<< /Type /XObject /Subtype /Image /Width 200 /Height 120 /ColorSpace /DeviceRGB "
                   b"/BitsPerComponent 8 /Length " + length + b" >>\nstream\n" + picture + b"\nendstream",
                   b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", b"null", b"null",
                   b"%d" % (len(picture) - 10)]
        pdf = pdf_bytes(objects)
        write("pdf_reader", name, pdf)
        write("text_extractor", "a" + name, b"\x00" + pdf)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        large_stream_seeds()
        jpx = jpx_seeds(tmp)
        jbig2_seeds()
        security_seeds(tmp)
        shading_seeds()
        canvas_seeds(jpx, tmp)


if __name__ == "__main__":
    main()
