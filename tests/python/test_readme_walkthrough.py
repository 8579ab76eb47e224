"""The README's Python walkthrough runs as written: its python code blocks, in order, in one namespace,
from the source root."""
import contextlib
import io
import math
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def walkthrough_blocks():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    return re.findall(r"^```python\n(.*?)^```", text, flags=re.S | re.M)


def test_the_readme_python_blocks_run_in_order(monkeypatch):
    blocks = walkthrough_blocks()
    assert len(blocks) >= 4
    monkeypatch.chdir(ROOT)
    namespace = {"__name__": "readme"}
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        for block in blocks:
            exec(compile(block, "README.md", "exec"), namespace)
    # The figures the walkthrough prints are finite and of the sizes its text describes.
    assert 0.0 < namespace["curve"].DiscountFactor("2030-01-15") < 1.0
    assert 0.02 < namespace["swap"].MarketParRate() < 0.06
    assert math.isfinite(namespace["swap"].NPV()) and math.isfinite(namespace["swap"].DV01())
    assert abs(namespace["mid"] - 0.041) < 1e-9
    assert namespace["cap"].Price() > 0.0
