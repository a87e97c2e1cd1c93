#!/usr/bin/env python3
"""Turns the controls' IDL into the table the stand-ins check each call against
on systems without a type library.

    idl_declarations.py Controls.idl ControlDeclarations.inc

Reads the subset of IDL that Controls.idl is written in: dual interfaces whose
members are [id(n)] methods and [propget]/[propput] properties returning
HRESULT, with an [out, retval] last parameter for a result, and coclasses
naming their default interface. Writes one C++ initializer a class.
"""
import re
import sys

KINDS = {
    "long": "Integer",
    "long*": "IntegerRef",
    "VARIANT_BOOL": "Boolean",
    "VARIANT_BOOL*": "Other",
    "BSTR": "Text",
    "BSTR*": "TextRef",
    "VARIANT": "Variant",
    "VARIANT*": "VariantRef",
}


def strip_comments(text):
    return re.sub(r"//[^\n]*", "", text)


def kind_of(param):
    # "[in, out] BSTR* lpszIPAddress" -> BSTR*
    body = re.sub(r"\[[^\]]*\]", "", param).strip()
    words = body.replace("*", " * ").split()
    stars = words.count("*")
    base = [w for w in words if w != "*"][0]
    key = base + "*" * stars
    if key not in KINDS:
        raise SystemExit(f"idl_declarations: no kind for parameter type {key!r}")
    return KINDS[key]


def split_params(text):
    # Commas inside a parameter's [attributes] do not part parameters.
    params, depth, current = [], 0, ""
    for c in text:
        depth += c == "["
        depth -= c == "]"
        if c == "," and depth == 0:
            params.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        params.append(current.strip())
    return params


def members_of(body):
    members = []
    for m in re.finditer(r"\[([^\]]*)\]\s*HRESULT\s+(\w+)\s*\(([^)]*)\)\s*;", body, re.S):
        attrs = [a.strip() for a in m.group(1).split(",")]
        name = m.group(2)
        params = split_params(m.group(3))
        ids = [a for a in attrs if a.startswith("id(")]
        if not ids:
            raise SystemExit(f"idl_declarations: {name} has no dispatch id")
        disp_id = int(ids[0][3:-1])
        kind = "Method"
        if "propget" in attrs:
            kind = "PropertyGet"
        elif "propput" in attrs:
            kind = "PropertyPut"
        result = "None"
        if params and "retval" in params[-1]:
            result = kind_of(params[-1].replace("*", "", 1))  # the pointee
            params = params[:-1]
        members.append((disp_id, name, kind, result, [kind_of(p) for p in params]))
    return members


def main():
    source, target = sys.argv[1], sys.argv[2]
    text = strip_comments(open(source, encoding="utf-8").read())
    interfaces = {}
    for m in re.finditer(r"\]\s*interface\s+(\w+)\s*:\s*IDispatch\s*\{(.*?)\n\s*\};", text, re.S):
        interfaces[m.group(1)] = members_of(m.group(2))
    classes = []
    for m in re.finditer(r"\[\s*uuid\(([0-9A-Fa-f-]+)\)[^\]]*\]\s*coclass\s+(\w+)\s*\{(.*?)\};", text, re.S):
        default = re.search(r"\[default\]\s*interface\s+(\w+)\s*;", m.group(3))
        if default is None or default.group(1) not in interfaces:
            raise SystemExit(f"idl_declarations: coclass {m.group(2)} has no default interface here")
        classes.append(("{" + m.group(1).upper() + "}", m.group(2), interfaces[default.group(1)]))
    if not classes:
        raise SystemExit("idl_declarations: no coclass found")
    out = ["// Made by idl_declarations.py from Controls.idl at build time; do not edit."]
    for clsid, name, members in classes:
        out.append(f'{{"{clsid}", "{name}", {{')
        for disp_id, member, kind, result, params in members:
            args = ", ".join(f"K::{p}" for p in params)
            out.append(f'    {{{disp_id}, "{member}", M::Kind::{kind}, K::{result}, {{{args}}}}},')
        out.append("}},")
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
