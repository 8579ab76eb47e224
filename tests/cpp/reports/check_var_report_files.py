"""Reads back the fixture VaR reports with parsers that share nothing with the writer."""
import csv
import json
import re
import shutil
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path
import xml.etree.ElementTree as ET


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def check(cond, msg):
    if not cond:
        fail(msg)


def md_tables(text):
    """Markdown tables as lists of rows of cells ('\\|' is a bar inside a cell)."""
    tables, current = [], []
    for line in text.split("\n"):
        if line.startswith("|"):
            cells = [c.strip() for c in re.split(r"(?<!\\)\|", line)[1:-1]]
            current.append(cells)
        elif current:
            tables.append(current)
            current = []
    if current:
        tables.append(current)
    return tables


class Collect(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags = {}
        self.rows = 0

    def handle_starttag(self, tag, attrs):
        self.tags[tag] = self.tags.get(tag, 0) + 1


def main():
    exe, out = sys.argv[1], Path(sys.argv[2])
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run([exe, str(out)], check=True)

    # JSON summaries parse, and texts come back as written.
    chart = json.loads((out / 'chart_<b>&"x_summary.json').read_text(encoding="utf-8"))
    check(chart["report_id"] == 'chart_<b>&"x', chart["report_id"])
    check(chart["portfolio_key"] == 'PORT,"A"|x', chart["portfolio_key"])
    check(chart["config"]["market_data_directory"] == 'C:\\md\\"hist"', chart["config"])
    # No trade values: an empty object, never a placeholder key.
    check(chart["base_trade_values"] == {}, chart["base_trade_values"])
    check(chart["trade_vars"] == [], chart["trade_vars"])
    check(chart["results"]["0.95"]["1D"] == {"var": 120.0, "es": 150.0}, chart["results"])
    trades = json.loads((out / "trades_summary.json").read_text(encoding="utf-8"))
    check([t["trade_id"] for t in trades["trade_vars"]] == ['T"2', "T,1"], trades["trade_vars"])
    check(json.loads((out / "empty_summary.json").read_text(encoding="utf-8"))["num_scenarios"] == 0, "empty")

    # CSV: every row as many fields as the header, header exact with the trade columns.
    with open(out / "trades_scenario_pnl.csv", newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = ["scenario_idx", "date_t", "date_t_minus_1", "portfolio_pv", "portfolio_loss",
              'T"2_pv', 'T"2_loss', "T,1_pv", "T,1_loss"]
    check(rows[0] == header, rows[0])
    check(len(rows) == 251, len(rows))
    check(all(len(r) == len(header) for r in rows), "ragged CSV")
    check(rows[2][2] == 'd,"q"', rows[2])
    for name in ("chart_<b>&\"x", "many", "empty"):
        with open(out / f"{name}_scenario_pnl.csv", newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        check(all(len(r) == len(rows[0]) for r in rows), name)

    # Markdown: every table row has its header's cell count; the ranks at 250 scenarios.
    for md in out.glob("*_REPORT.md"):
        text = md.read_text(encoding="utf-8")
        check("\r" not in text, md)
        for table in md_tables(text):
            check(all(len(r) == len(table[0]) for r in table), f"{md.name}: {table}")
    text = (out / "trades_REPORT.md").read_text(encoding="utf-8")
    check("0.95 @ 1D：排序后第 13 大损失" in text and "0.99 @ 1D：排序后第 3 大损失" in text, "ranks")

    # HTML: well-formed charts and the table limits.
    page = (out / 'chart_<b>&"x_report.html').read_text(encoding="utf-8")
    svgs = re.findall(r"<svg.*?</svg>", page, re.S)
    check(len(svgs) == 2, len(svgs))
    for s in svgs:
        ET.fromstring(s)
    check(len(ET.fromstring(svgs[0]).findall("{http://www.w3.org/2000/svg}rect")) == 28, "28 bars")
    p = Collect()
    p.feed(page)
    check(p.tags.get("svg") == 2, p.tags)
    many = (out / "many_report.html").read_text(encoding="utf-8")
    check(many.count('<tr><td class="n">') == 500 and "共501条" in many, "501 scenarios")
    check("<svg" not in (out / "empty_report.html").read_text(encoding="utf-8"), "empty charts")
    print("ok")


if __name__ == "__main__":
    main()
