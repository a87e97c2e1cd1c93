#!/usr/bin/env python3
"""Writes the conversion's spreadsheet fixtures beside this script.

Standard library only: an .xlsx and an .ods are zip archives of XML, a legacy
.xls is a BIFF8 stream in a compound file. Every file is written byte for byte
the same on every run (fixed zip times), so the committed files only change
when this script does.

Each workbook holds the same first worksheet (`SHEET`, row 1 a header), a second
worksheet that the conversion must not read, and date cells kept as numbers
with a date format (.xlsx, .xls) or as date values (.ods).

    python3 tests/data/convert/make_fixtures.py
"""

import os
import struct
import zipfile
from datetime import datetime

HERE = os.path.dirname(os.path.abspath(__file__))
ZIP_TIME = (2021, 3, 5, 8, 7, 8)


class RawXml:
    """XML written as it is, where text would be escaped."""

    def __init__(self, xml):
        self.xml = xml


def serial(dt):
    """A date as the spreadsheet counts it: days since 30 December 1899."""
    delta = dt - datetime(1899, 12, 30)
    return delta.days + delta.seconds / 86400.0


# A cell: ("n", number), ("s", text), ("d", datetime), ("t", time-of-day
# serial), ("f", formula text, cached number).
HEADER = [(1, ("s", "Sıra")), (2, ("s", "Terminal")), (3, ("s", "Personel")), (9, ("s", "Tarih Saat"))]
SHEET = [
    [(1, ("n", 1)), (2, ("n", 12)), (3, ("n", 345)), (9, ("s", "2021/03/05,08:07:09"))],
    [(2, ("n", 7)), (3, ("n", 12)), (9, ("d", datetime(2021, 3, 5, 8, 7, 9)))],
    [(2, ("n", -5)), (3, ("n", 0)), (9, ("n", 44260.5))],
    [(2, ("n", 1234)), (3, ("n", 1234567)), (4, ("s", "not read")), (9, ("s", "Ağustos öğleden sonra"))],
    [(2, ("s", "3")), (3, ("n", 4711))],
    [(2, ("n", 2)), (3, ("f", "1+1", 9)), (9, ("d", datetime(1999, 12, 31, 23, 59, 59)))],
]
OTHER = [[(2, ("n", 99)), (3, ("n", 99))]]

# Row 4 holds a text in column 3 that is no whole number; rows 2 and 3 are
# good, row 5 would be too.
BAD_CELL = [
    [(2, ("n", 1)), (3, ("n", 100)), (9, ("s", "a"))],
    [(2, ("n", 1)), (3, ("n", 101)), (9, ("s", "b"))],
    [(2, ("n", 1)), (3, ("s", "12a")), (9, ("s", "c"))],
    [(2, ("n", 1)), (3, ("n", 103)), (9, ("s", "d"))],
]


# The first two rows empty and column A empty: the used range is B3:I6.
OFFSET = [
    [],
    [],
    [(2, ("s", "Terminal")), (3, ("s", "Personel")), (9, ("s", "Tarih Saat"))],
    [(2, ("n", 12)), (3, ("n", 345)), (9, ("s", "2021/03/05,08:07:09"))],
    [(2, ("n", 7)), (3, ("n", 12)), (5, ("s", "okunmaz")), (9, ("d", datetime(2021, 3, 5, 8, 7, 9)))],
    [(2, ("n", 3)), (3, ("n", 4711))],
]

XLSX_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def worksheet(body, root='<worksheet xmlns="%s">' % XLSX_MAIN, end="</worksheet>"):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + root + body + end).encode()


# What a reader of .xlsx meets beyond plain numbers and shared strings, one
# case a cell: inline and rich text, a formula's saved text, truth and error,
# an ISO 8601 date, a formula saved without a result, cells and a row without
# an address, a built-in date format, a format that does not exist, a place
# given twice (the last counts), rows out of order, a formatted empty cell,
# text with entities and spaces; the second sheet in prefixed elements.
CELL_KINDS_STRINGS = ["A & B", RawXml('<t xml:space="preserve">  boşluklu  </t>'),
                      RawXml("<r><rPr><b/></rPr><t>Zen</t></r><r><t>gin</t></r>"
                             '<rPh sb="0" eb="1"><t>okunmaz</t></rPh>')]
CELL_KINDS = worksheet(
    '<dimension ref="A1:G6"/><sheetData>'
    '<row r="1">'
    '<c r="A1" t="inlineStr"><is><t>Satır 1</t></is></c>'
    '<c r="B1" t="inlineStr"><is><r><t>Ka</t></r><r><rPr><i/></rPr><t>yıt</t></r>'
    '<rPh sb="0" eb="1"><t>okunmaz</t></rPh></is></c>'
    '<c r="C1" t="str"><f>"me"&amp;"tin"</f><v>metin</v></c>'
    '<c r="D1" t="b"><v>1</v></c>'
    '<c r="E1" t="e"><f>1/0</f><v>#DIV/0!</v></c>'
    '<c r="F1" t="d"><v>2021-03-05T08:07:09</v></c>'
    '<c r="G1"><f>1+1</f></c>'
    "</row>"
    "<row>"
    "<c><v>1.5E3</v></c>"
    '<c t="s"><v>0</v></c>'
    '<c r="D2" s="2"><v>44260.5</v></c>'
    '<c s="7"><v>7</v></c>'
    "</row>"
    '<row r="4"><c r="C4"><v>1</v></c><c r="C4"><v>2</v></c></row>'
    '<row r="3"><c r="B3" t="s"><v>1</v></c></row>'
    '<row r="6" s="1" customFormat="1"><c r="A6" s="1"/></row>'
    "</sheetData>")
CELL_KINDS_PREFIXED = worksheet(
    '<x:sheetData><x:row r="1"><x:c r="B1"><x:v>5</x:v></x:c><x:c r="C1" t="s"><x:v>2</x:v></x:c>'
    "</x:row></x:sheetData>",
    root='<x:worksheet xmlns:x="%s">' % XLSX_MAIN, end="</x:worksheet>")

# In the 1904 date system: day 0 with a date format, a serial, and an ISO
# 8601 date (the same moment in either system).
DATE1904 = worksheet(
    "<sheetData>"
    '<row r="1"><c r="A1" s="1"><v>0</v></c></row>'
    '<row r="2"><c r="A2" s="1"><v>44260.5</v></c></row>'
    '<row r="3"><c r="A3" t="d"><v>2021-03-05T12:00:00</v></c></row>'
    "</sheetData>")


# Rows wider than one block of the workbook server: 300 columns, the even ones
# 8,000 characters of text (about 1.2 MB a row), the odd ones numbers.
WIDE_STRINGS = [chr(ord("a") + k) * 7999 + str(k) for k in range(10)]


def wide_rows():
    rows = []
    for r in range(1, 4):
        cells = []
        for c in range(1, 301):
            ref = "%s%d" % (col_name(c), r)
            if c % 2 == 0:
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, (r + c) % 10))
            else:
                cells.append('<c r="%s"><v>%d</v></c>' % (ref, r * 1000 + c))
        rows.append('<row r="%d">%s</row>' % (r, "".join(cells)))
    return worksheet("<sheetData>%s</sheetData>" % "".join(rows))


# One text cell larger than any answer of the workbook server (17 MiB).
HUGE_STRINGS = ["Başlık", "x" * (17 << 20)]
HUGE_CELL = worksheet('<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row>'
                      '<row r="2"><c r="A2" t="s"><v>1</v></c></row></sheetData>')


def col_name(c):
    name = ""
    while c:
        c, r = divmod(c - 1, 26)
        name = chr(65 + r) + name
    return name


def xml_escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write_zip(path, parts):
    """parts: (name, bytes, stored); the first one is stored as .ods needs it."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data, stored in parts:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)


# --- .xlsx -----------------------------------------------------------------

def xlsx(path, sheets, damage=None):
    """damage: a function over the list of parts, for the broken fixtures."""
    strings = []

    def sst(s):
        if s not in strings:
            strings.append(s)
        return strings.index(s)

    def sheet_xml(rows):
        out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
        for r, cells in enumerate(rows, start=1):
            if not cells:
                continue  # as the spreadsheet writes: no element for an empty row
            out.append('<row r="%d">' % r)
            for c, cell in cells:
                ref = "%s%d" % (col_name(c), r)
                kind = cell[0]
                if kind == "n":
                    out.append('<c r="%s"><v>%r</v></c>' % (ref, cell[1]))
                elif kind == "s":
                    out.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, sst(cell[1])))
                elif kind == "d":
                    out.append('<c r="%s" s="1"><v>%r</v></c>' % (ref, serial(cell[1])))
                elif kind == "f":
                    # The cached value differs from what the formula gives: a
                    # reader that evaluates would show it.
                    out.append('<c r="%s"><f>%s</f><v>%r</v></c>' % (ref, xml_escape(cell[1]), cell[2]))
            out.append("</row>")
        out.append("</sheetData></worksheet>")
        return "".join(out).encode()

    sheet_parts = [(name, sheet_xml(rows)) for name, rows in sheets]
    xlsx_package(path, sheet_parts, strings, damage)


def xlsx_package(path, sheets, strings, damage=None, date1904=False, extra_xfs=()):
    """sheets: (name, worksheet XML bytes); strings: the shared strings, as
    text or as RawXml inside their <si>; extra_xfs: cell formats after the
    general (0) and the date and time (1) ones."""
    sheet_parts = [("xl/worksheets/sheet%d.xml" % i, xml, False)
                   for i, (_, xml) in enumerate(sheets, start=1)]
    n = len(sheets)
    content_types = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        + "".join('<Override PartName="/xl/worksheets/sheet%d.xml" '
                  'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % i
                  for i in range(1, n + 1))
        + '<Override PartName="/xl/styles.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '</Types>')
    rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>')
    workbook = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        + ('<workbookPr date1904="1"/>' if date1904 else "") + "<sheets>"
        + "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (xml_escape(name), i, i)
                  for i, (name, _) in enumerate(sheets, start=1))
        + "</sheets></workbook>")
    workbook_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        + "".join('<Relationship Id="rId%d" '
                  'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
                  'Target="worksheets/sheet%d.xml"/>' % (i, i) for i in range(1, n + 1))
        + '<Relationship Id="rId%d" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
        'Target="styles.xml"/>' % (n + 1)
        + '<Relationship Id="rId%d" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
        'Target="sharedStrings.xml"/>' % (n + 2)
        + "</Relationships>")
    styles = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy/mm/dd\\ hh:mm:ss"/></numFmts>'
        '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
        '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="%d"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
        '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
        '%s</cellXfs>'
        '</styleSheet>') % (2 + len(extra_xfs), "".join(extra_xfs))
    # Strings are collected while the sheets are written.
    shared = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    body = "".join("<si>%s</si>" % s.xml if isinstance(s, RawXml) else "<si><t>%s</t></si>" % xml_escape(s)
                   for s in strings)
    shared += ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" '
               'uniqueCount="%d">%s</sst>' % (len(strings), len(strings), body))
    parts = [("[Content_Types].xml", content_types.encode(), False),
             ("_rels/.rels", rels.encode(), False),
             ("xl/workbook.xml", workbook.encode(), False),
             ("xl/_rels/workbook.xml.rels", workbook_rels.encode(), False),
             ("xl/styles.xml", styles.encode(), False),
             ("xl/sharedStrings.xml", shared.encode(), False)] + sheet_parts
    write_zip(path, damage(parts) if damage else parts)


# --- .ods ------------------------------------------------------------------

def ods(path, sheets):
    def cell_xml(cell):
        kind = cell[0]
        if kind == "n":
            return ('<table:table-cell office:value-type="float" office:value="%r"><text:p>%s</text:p>'
                    "</table:table-cell>" % (cell[1], cell[1]))
        if kind == "s":
            return ('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
                    % xml_escape(cell[1]))
        if kind == "d":
            return ('<table:table-cell table:style-name="ce1" office:value-type="date" '
                    'office:date-value="%s"><text:p>%s</text:p></table:table-cell>'
                    % (cell[1].strftime("%Y-%m-%dT%H:%M:%S"), cell[1].strftime("%Y/%m/%d %H:%M:%S")))
        if kind == "f":
            return ('<table:table-cell table:formula="of:=%s" office:value-type="float" office:value="%r">'
                    "<text:p>%r</text:p></table:table-cell>" % (xml_escape(cell[1]), cell[2], cell[2]))
        raise ValueError(kind)

    def table_xml(name, rows):
        out = ['<table:table table:name="%s">' % xml_escape(name)]
        for cells in rows:
            out.append("<table:table-row>")
            if not cells:
                out.append("<table:table-cell/>")
            at = 1
            for c, cell in cells:
                if c > at:
                    out.append('<table:table-cell table:number-columns-repeated="%d"/>' % (c - at))
                out.append(cell_xml(cell))
                at = c + 1
            out.append("</table:table-row>")
        out.append("</table:table>")
        return "".join(out)

    content = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
        'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2">'
        "<office:automatic-styles>"
        '<number:date-style style:name="N1"><number:year number:style="long"/><number:text>/</number:text>'
        '<number:month number:style="long"/><number:text>/</number:text><number:day number:style="long"/>'
        '<number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text>'
        '<number:minutes number:style="long"/><number:text>:</number:text>'
        '<number:seconds number:style="long"/></number:date-style>'
        '<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" '
        'style:data-style-name="N1"/>'
        "</office:automatic-styles>"
        "<office:body><office:spreadsheet>"
        + "".join(table_xml(name, rows) for name, rows in sheets)
        + "</office:spreadsheet></office:body></office:document-content>")
    manifest = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
        'manifest:version="1.2">'
        '<manifest:file-entry manifest:full-path="/" '
        'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        "</manifest:manifest>")
    write_zip(path, [("mimetype", b"application/vnd.oasis.opendocument.spreadsheet", True),
                     ("META-INF/manifest.xml", manifest.encode(), False),
                     ("content.xml", content.encode(), False)])


# --- .xls (BIFF8 in a compound file) ----------------------------------------

def record(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data


def unicode_string(s, length_bytes=2):
    """XLUnicodeString (length_bytes 2) or ShortXLUnicodeString (1), UTF-16."""
    raw = s.encode("utf-16-le")
    return struct.pack("<H" if length_bytes == 2 else "<B", len(s)) + b"\x01" + raw


def biff_stream(sheets):
    strings = []

    def sst(s):
        if s not in strings:
            strings.append(s)
        return strings.index(s)

    XF_GENERAL, XF_DATETIME = 0, 1

    def sheet_records(rows):
        cells = []
        last_row, last_col = 0, 0
        for r, row in enumerate(rows):
            for c, cell in row:
                last_row, last_col = max(last_row, r + 1), max(last_col, c)
                kind = cell[0]
                if kind in ("n", "f"):
                    value = cell[1] if kind == "n" else cell[2]
                    cells.append(record(0x0203, struct.pack("<HHHd", r, c - 1, XF_GENERAL, float(value))))
                elif kind == "s":
                    cells.append(record(0x00FD, struct.pack("<HHHI", r, c - 1, XF_GENERAL, sst(cell[1]))))
                elif kind == "d":
                    cells.append(record(0x0203, struct.pack("<HHHd", r, c - 1, XF_DATETIME, serial(cell[1]))))
        return (record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
                + record(0x0200, struct.pack("<IIHHH", 0, last_row, 0, last_col, 0))
                + b"".join(cells) + record(0x000A))

    bodies = [sheet_records(rows) for _, rows in sheets]

    def xf(fmt):
        # Font 0, the format, a locked cell XF under style XF 0, no alignment,
        # borders or colours.
        return record(0x00E0, struct.pack("<HHH", 0, fmt, 0x0001) + bytes(14))

    def globals_with(offsets):
        recs = [record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 6)),
                record(0x0042, struct.pack("<H", 0x04B0)),
                record(0x0022, struct.pack("<H", 0)),
                record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0)
                       + unicode_string("Arial", 1)),
                record(0x041E, struct.pack("<H", 164) + unicode_string("yyyy/mm/dd hh:mm:ss")),
                xf(0), xf(164)]
        for (name, _), off in zip(sheets, offsets):
            recs.append(record(0x0085, struct.pack("<IBB", off, 0, 0) + unicode_string(name, 1)))
        sst_body = struct.pack("<II", len(strings), len(strings)) + b"".join(
            unicode_string(s) for s in strings)
        recs.append(record(0x00FC, sst_body))
        recs.append(record(0x000A))
        return b"".join(recs)

    # Sheet offsets depend on the globals' length, which does not depend on
    # their values: lay out once with zeros, then for real.
    size = len(globals_with([0] * len(sheets)))
    offsets = []
    for body in bodies:
        offsets.append(size)
        size += len(body)
    return globals_with(offsets) + b"".join(bodies)


def compound_file(stream, name="Workbook"):
    """A version 3 compound file holding one stream in regular sectors."""
    SECTOR = 512
    FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    # Streams under 4096 bytes would live in the mini stream; pad with zeros
    # (after the last EOF record, where a reader stops).
    if len(stream) < 4096:
        stream += bytes(4096 - len(stream))
    data_sectors = (len(stream) + SECTOR - 1) // SECTOR
    fat_index, first_data, dir_index = 0, 1, 1 + data_sectors
    fat = [FREE] * (SECTOR // 4)
    fat[fat_index] = FATSECT
    for i in range(data_sectors):
        fat[first_data + i] = first_data + i + 1 if i + 1 < data_sectors else END
    fat[dir_index] = END
    assert dir_index < len(fat)

    def entry(entry_name, kind, child, start, size):
        raw = entry_name.encode("utf-16-le") + b"\x00\x00" if entry_name else b""
        return (raw.ljust(64, b"\x00") + struct.pack("<HBB", len(raw), kind, 1 if entry_name else 0)
                + struct.pack("<III", NOSTREAM, NOSTREAM, child) + bytes(16) + struct.pack("<I", 0)
                + bytes(16) + struct.pack("<II", start, size) + struct.pack("<I", 0))

    directory = (entry("Root Entry", 5, 1, END, 0) + entry(name, 2, NOSTREAM, first_data, len(stream))
                 + entry("", 0, NOSTREAM, 0, 0) + entry("", 0, NOSTREAM, 0, 0))
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16)
              + struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + bytes(6)
              + struct.pack("<IIIIIIIII", 0, 1, dir_index, 0, 4096, END, 0, END, 0)
              + struct.pack("<I", fat_index) + struct.pack("<I", FREE) * 108)
    assert len(header) == SECTOR
    body = stream.ljust(data_sectors * SECTOR, b"\x00")
    return header + struct.pack("<%dI" % len(fat), *fat) + body + directory


def xls(path, sheets):
    with open(path, "wb") as f:
        f.write(compound_file(biff_stream(sheets)))


# --- .csv ------------------------------------------------------------------

def csv(path, rows):
    def text(cell):
        kind = cell[0]
        if kind == "n":
            return repr(cell[1]) if isinstance(cell[1], float) else str(cell[1])
        if kind == "s":
            s = cell[1]
            return '"%s"' % s.replace('"', '""') if ("," in s or '"' in s) else s
        if kind == "d":
            return cell[1].strftime("%Y-%m-%d %H:%M:%S")
        if kind == "f":
            return str(cell[2])
        raise ValueError(kind)

    lines = []
    for cells in rows:
        width = max((c for c, _ in cells), default=0)
        fields = [""] * width
        for c, cell in cells:
            fields[c - 1] = text(cell)
        lines.append(",".join(fields))
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


# --- sheets written the way other programs write them ------------------------

def sheet_replaced(rows_xml, workbook_settings=""):
    """A damage function that puts rows_xml in place of the first sheet's
    rows and workbook_settings in front of the workbook's sheet list."""
    def replace(parts):
        out = []
        for n, d, st in parts:
            if n == "xl/worksheets/sheet1.xml":
                d = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                     '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                     "<sheetData>%s</sheetData></worksheet>" % rows_xml).encode()
            elif n == "xl/workbook.xml" and workbook_settings:
                d = d.replace(b"<sheets>", workbook_settings.encode() + b"<sheets>")
            out.append((n, d, st))
        return out
    return replace


def inline(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, xml_escape(text))


# Streaming writers keep text in the cell itself (t="inlineStr") rather than in
# the shared strings: row 2 holds numbers and such a text in column 9, row 3
# only such texts.
INLINE_ROWS = (
    '<row r="1">%s%s%s</row>' % (inline("B1", "Terminal"), inline("C1", "Personel"), inline("I1", "Tarih Saat"))
    + '<row r="2"><c r="B2"><v>12</v></c><c r="C2"><v>345</v></c>%s</row>' % inline("I2", "2021/03/05,08:07:09")
    + '<row r="3">%s%s%s</row>' % (inline("B3", "7"), inline("C3", "12"), inline("I3", "x")))

# A workbook that counts its days from 1 January 1904: 42798 days and 08:07:09
# after it is 5 March 2021, 08:07:09. Style 1 shows the number as a date.
DATE1904_ROWS = (
    '<row r="1"><c r="B1"><v>0</v></c></row>'
    + '<row r="2"><c r="B2"><v>12</v></c><c r="C2"><v>345</v></c><c r="I2" s="1"><v>%r</v></c></row>'
    % (42798 + 29229 / 86400.0))

# An error value kept as a value, not as a formula's result (#N/A pasted as
# values): row 2 is good, row 3 holds it in column 9.
ERROR_CONSTANT_ROWS = (
    '<row r="1"><c r="B1"><v>0</v></c></row>'
    + '<row r="2"><c r="B2"><v>1</v></c><c r="C2"><v>100</v></c><c r="I2"><v>7</v></c></row>'
    + '<row r="3"><c r="B3"><v>1</v></c><c r="C3"><v>101</v></c><c r="I3" t="e"><v>#N/A</v></c></row>')


# Characters XML cannot carry are kept as _xHHHH_ (a carriage return as
# _x000D_), and _x005F_ keeps an underscore that would start such a form:
# row 2 holds a kept form, row 3 an escaped letter, row 4 a carriage return
# inside its date and time.
ESCAPE_ROWS = (
    '<row r="1"><c r="B1"><v>0</v></c></row>'
    + '<row r="2"><c r="B2"><v>1</v></c><c r="C2"><v>100</v></c>%s</row>' % inline("I2", "a_x005F_x0041_b")
    + '<row r="3"><c r="B3"><v>1</v></c><c r="C3"><v>101</v></c>%s</row>' % inline("I3", "x_x00E7_y")
    + '<row r="4"><c r="B4"><v>1</v></c><c r="C4"><v>102</v></c>%s</row>'
    % inline("I4", "2021/03/05_x000D_08:07:09"))

# A sheet without its header row: the used range starts at row 2, so its row
# count (3) is one less than its last row (4), and row 4 must still be read.
NO_HEADER_ROWS = "".join(
    '<row r="%d"><c r="B%d"><v>1</v></c><c r="C%d"><v>%d</v></c>%s</row>'
    % (r, r, r, 98 + r, inline("I%d" % r, "t%d" % r)) for r in (2, 3, 4))

def main():
    book = [("Kayıtlar", [HEADER] + SHEET), ("Diğer", [HEADER] + OTHER)]
    xlsx(os.path.join(HERE, "records.xlsx"), book)
    ods(os.path.join(HERE, "records.ods"), book)
    xls(os.path.join(HERE, "records.xls"), book)
    csv(os.path.join(HERE, "records.csv"), [HEADER] + SHEET)
    xlsx(os.path.join(HERE, "bad-cell.xlsx"), [("Kayıtlar", [HEADER] + BAD_CELL)])
    xlsx(os.path.join(HERE, "header-only.xlsx"), [("Kayıtlar", [HEADER])])

    offset = [("Kayıtlar", OFFSET), ("Boş", [])]
    xlsx(os.path.join(HERE, "offset.xlsx"), offset)
    ods(os.path.join(HERE, "offset.ods"), [("Kayıtlar", OFFSET), ("Boş", [[]])])
    xls(os.path.join(HERE, "offset.xls"), offset)
    csv(os.path.join(HERE, "offset.csv"), OFFSET)
    xlsx_package(os.path.join(HERE, "cell-kinds.xlsx"),
                 [("Türler", CELL_KINDS), ("Önekli & Diğer", CELL_KINDS_PREFIXED)], CELL_KINDS_STRINGS,
                 extra_xfs=['<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" '
                            'applyNumberFormat="1"/>'])
    xlsx_package(os.path.join(HERE, "date1904.xlsx"), [("Tarihler", DATE1904)], [], date1904=True)
    xlsx_package(os.path.join(HERE, "wide-rows.xlsx"), [("Geniş", wide_rows())], WIDE_STRINGS)
    xlsx_package(os.path.join(HERE, "huge-cell.xlsx"), [("Büyük", HUGE_CELL)], HUGE_STRINGS)

    # Damaged packages that are still whole zip archives: the first sheet's
    # XML cut in the middle of its rows, and the first sheet left out.
    def cut_sheet(parts):
        return [(n, d[:len(d) // 2] if n == "xl/worksheets/sheet1.xml" else d, st) for n, d, st in parts]

    def drop_sheet(parts):
        return [p for p in parts if p[0] != "xl/worksheets/sheet1.xml"]

    # The package's first part cut inside its XML declaration: the XML parser
    # orcus ships reads the byte after such an end.
    def cut_declaration(parts):
        return [(n, b'<?xml version="1.0" encoding' if n == "[Content_Types].xml" else d, st)
                for n, d, st in parts]

    xlsx(os.path.join(HERE, "broken-part.xlsx"), book, cut_sheet)
    xlsx(os.path.join(HERE, "missing-part.xlsx"), book, drop_sheet)
    xlsx(os.path.join(HERE, "cut-declaration.xlsx"), book, cut_declaration)

    one = [("Kayıtlar", [HEADER])]
    xlsx(os.path.join(HERE, "inline-strings.xlsx"), one, sheet_replaced(INLINE_ROWS))
    xlsx(os.path.join(HERE, "date1904-records.xlsx"), one, sheet_replaced(DATE1904_ROWS, '<workbookPr date1904="1"/>'))
    xlsx(os.path.join(HERE, "error-constant.xlsx"), one, sheet_replaced(ERROR_CONSTANT_ROWS))
    xlsx(os.path.join(HERE, "escapes.xlsx"), one, sheet_replaced(ESCAPE_ROWS))
    xlsx(os.path.join(HERE, "no-header.xlsx"), one, sheet_replaced(NO_HEADER_ROWS))


if __name__ == "__main__":
    main()
