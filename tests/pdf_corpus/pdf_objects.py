"""Raw PDF files from numbered objects, for the corpus generators."""


def pdf_bytes(objects):
    """A PDF of the numbered objects (1 = catalog); each is bytes, a stream as (dictionary, data)."""
    body = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, obj in enumerate(objects, 1):
        offsets.append(len(body))
        if isinstance(obj, tuple):
            head, data = obj
            obj = head[:-2] + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        body += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    body += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return body
