"""Loads each fixture VaR page in headless chromium: the DOM it builds, each chart as XML, and
screenshots at 1200 and 600 pixels wide. Skips (77) when chromium is not installed."""
import re
import shutil
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path
import xml.etree.ElementTree as ET


class Count(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags = {}

    def handle_starttag(self, tag, attrs):
        self.tags[tag] = self.tags.get(tag, 0) + 1


def main():
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        print("chromium is not installed: browser check skipped")
        sys.exit(77)
    # Without a font holding Chinese glyphs the headings render as empty boxes and the screenshots
    # show nothing worth checking.
    if shutil.which("fc-list"):
        zh = subprocess.run(["fc-list", ":lang=zh", "family"], capture_output=True, text=True).stdout
        if not zh.strip():
            print("FAIL: no font with Chinese glyphs (scripts/setup.sh installs fonts-wqy-microhei)")
            sys.exit(1)
    exe, out = sys.argv[1], Path(sys.argv[2])
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run([exe, str(out)], check=True)
    flags = ["--headless", "--no-sandbox", "--disable-gpu"]
    expected_svg = {'chart_<b>&"x': 2, "trades": 2, "many": 2, "empty": 0}
    for page in sorted(out.glob("*_report.html")):
        name = page.name[: -len("_report.html")]
        dom = subprocess.run([browser, *flags, "--dump-dom", page.as_uri()], check=True, capture_output=True,
                             text=True, timeout=120).stdout
        c = Count()
        c.feed(dom)
        if c.tags.get("svg", 0) != expected_svg[name]:
            print("FAIL:", name, c.tags)
            sys.exit(1)
        for svg in re.findall(r"<svg.*?</svg>", dom, re.S):
            ET.fromstring(svg)
        for width in (1200, 600):
            shot = out / f"{name}_{width}.png"
            subprocess.run([browser, *flags, f"--screenshot={shot}", f"--window-size={width},900", page.as_uri()],
                           check=True, capture_output=True, timeout=120)
            if not shot.exists() or shot.stat().st_size == 0:
                print("FAIL: no screenshot", shot)
                sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
