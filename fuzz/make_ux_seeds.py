#!/usr/bin/env python3
"""Makes the seed corpora of the skin framework's harnesses from the project's own resources
(res/xml, res/images): the real files, their attribute values and string-table texts, and a few
hostile shapes the loaders must survive (deep nesting, self-including and fanning-out layouts, long
substituted texts, pictures that declare a huge size). Run from anywhere; it rewrites
fuzz/corpus/<harness>/ for the harnesses listed below."""
import os
import re
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "res")
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def read(*parts):
    with open(os.path.join(RES, *parts), "rb") as f:
        return f.read()


def write(harness, name, data):
    folder = os.path.join(CORPUS, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def reset(harness):
    folder = os.path.join(CORPUS, harness)
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


XML = {name: read("xml", name) for name in ("100.xml", "101.xml", "102.xml", "105.xml")}
STRINGS = {int(m.group(1)): m.group(2)
           for m in re.finditer(rb'<s id="(\d+)">(?:<!\[CDATA\[)?(.*?)(?:\]\]>)?</s>', XML["102.xml"], re.S)}
ATTRIBUTES = sorted({m.group(1) for name in XML for m in re.finditer(rb'="([^"]*)"', XML[name])})

HARNESSES = ["bmp_reader", "png_check", "table_text", "string_markers", "position", "attribute_values",
             "xml_nesting", "skin_xml"]
for harness in HARNESSES:
    reset(harness)

# Pictures: the real ones, and one that declares a size far past the bound.
for name in sorted(os.listdir(os.path.join(RES, "images"))):
    data = read("images", name)
    if name.endswith(".bmp"):
        write("bmp_reader", name, data)
        write("bmp_reader", name.replace(".bmp", "_resource.bin"), data[14:])
    elif name.endswith(".png") and len(data) < 4096:
        write("png_check", name, data)
png = read("images", "closebtn.png")
write("png_check", "huge_ihdr.png",
      png[:8] + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16384, 16384, 8, 6, 0, 0, 0)) + png[33:])

# String-table texts with the arguments their users give.
for ident in (8, 12, 60, 64, 76, 317, 326, 513, 515):
    text = STRINGS[ident].decode("utf-8")
    write("table_text", "string_%d.bin" % ident, utf16(text) + utf16("csrss.exe") + utf16("42") + utf16("7"))
write("table_text", "widths.bin", utf16("<button id=%\u00b2d pos=\"%99999999d,0,%-3d,-0\">%.2s</button>") + utf16("1"))

# Layout texts with string markers, and tables for them.
write("string_markers", "title.bin", b"\x10before %str7% after\0Quillon\0x\0")
write("string_markers", "several.bin", b"\x00%str1%%str2%%str3%%str9% %str0% end\0one\0two\0*long\0")
write("string_markers", "open.bin", b"\x04%str1 and %str2%\0a\0b\0")

# Positions and numbers from the resources.
for i, value in enumerate(v for v in ATTRIBUTES if re.fullmatch(rb"[-|0-9]+(,[-|0-9]+)+", v)):
    write("position", "pos_%02d.bin" % i, struct.pack("<iiiiB", 0, 800, 57, 120, i & 3) + value)
write("position", "extremes.bin", struct.pack("<iiiiB", 2**31 - 1, 2**31 - 1, -2**31, 2**31 - 1, 3) +
      b"|-2147483648,-2147483647,|2147483647,-0")
for i, value in enumerate(ATTRIBUTES[:40]):
    write("attribute_values", "value_%02d.bin" % i, bytes([i % 12, i]) + value)
write("attribute_values", "textmode.bin", bytes([8, 2]) + b"18835")

# XML: the real files and shapes the nesting scanner must read as TinyXML does.
for name, data in XML.items():
    write("xml_nesting", name, data)
write("xml_nesting", "deep.xml", b"<a>" * 300 + b"x" + b"</a>" * 300)
write("xml_nesting", "hidden.xml", b"<r a='<b>' b=\"</r>\"><!-- <c> --><![CDATA[<d>]]>&#x<e>x1;<f/></r>")
write("xml_nesting", "declaration.xml", b"<?xml version='<a><b>'?><r><s/></r>")
write("xml_nesting", "multibyte.xml", b"<r>\xe0<b><c/></r>")

# The loaders: layout, strings, styles, skins, then included files by id (documents split by
# zero bytes).
# Each table on its own keeps the inputs small (TinyXML parses every document of every input).
body = re.search(rb"<body.*</body>", XML["105.xml"], re.S).group(0)
write("skin_xml", "strings.bin", b"\0" + XML["102.xml"])
write("skin_xml", "styles.bin", b"\0\0" + XML["101.xml"])
write("skin_xml", "skins.bin", b"\0\0\0" + XML["100.xml"])
write("skin_xml", "msgbox.bin", XML["105.xml"])
write("skin_xml", "msgbox_body.bin", body + b"\0<string><s id=\"7\">Quillon Memory Optimizer</s></string>")
write("skin_xml", "self_include.bin", b"\0".join([b"<dlg><dlgfile src=1/></dlg>", b"", b"", b"",
                                                   b"<dlg><text>%str7%</text><dlgfile src=1/></dlg>"]))
fan = [b"<dlg><dlgfile src=%d/><dlgfile src=%d/></dlg>" % (i + 2, i + 2) for i in range(20)] + [b"<dlg><text/></dlg>"]
write("skin_xml", "fan_out.bin", b"\0".join([b"<dlg><dlgfile src=1/></dlg>", b"", b"", b""] + fan))
long_text = b"<string><s id=\"7\">" + b"x" * 5000 + b"</s></string>"
write("skin_xml", "long_text.bin", b"\0".join([b"<dlg><text>" + b"%str7%" * 20 + b"</text></dlg>", long_text]))
write("skin_xml", "deep_dlg.bin", b"<dlg>" * 110 + b"</dlg>" * 110)
