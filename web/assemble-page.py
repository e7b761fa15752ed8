#!/usr/bin/env python3
"""Writes the explainer as one HTML file: the page with its style and script inline, and the
WebAssembly module as base64 in a script element of its own, so that the page needs nothing beside
it (a page opened from file:// may not fetch a module file).

Usage: assemble-page.py PAGE.html STYLE.css SCRIPT.js MODULE.wasm OUT.html"""
import base64
import sys


def main():
    page_path, style_path, script_path, module_path, out_path = sys.argv[1:]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    with open(style_path, encoding="utf-8") as f:
        style = f.read()
    with open(script_path, encoding="utf-8") as f:
        script = f.read()
    with open(module_path, "rb") as f:
        module = base64.b64encode(f.read()).decode("ascii")
    # A closing tag inside the inlined text would end its element early.
    for name, text, tag in (("style", style, "</style"), ("script", script, "</script")):
        if tag in text.lower():
            sys.exit(f"assemble-page: the {name} holds {tag}>, which would end it inside the page")
    for marker, text in (("@STYLE@", style), ("@SCRIPT@", script), ("@MODULE@", module)):
        if page.count(marker) != 1:
            sys.exit(f"assemble-page: {page_path} must hold {marker} once")
        page = page.replace(marker, text)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
