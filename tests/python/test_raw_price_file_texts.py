"""The raw store's price reader says why it found no price, naming the price file and the line, and
reads a price field only when the whole field is the number.

It used to answer NaN with an empty lastError() for a price file that is empty, holds only its
header, is cut inside a row or is not UTF-8, and read "1O.5" as 1.0 and "10.5x" as 10.5 by their
leading digits."""
import json
import math

import pytest

import kez

DAY = {"YieldCurve": [{"curve_id": "CNY_FLAT", "referenceDate": "2025-01-02", "Tenors": ["6M", "1Y"],
                       "ZeroRates": [0.03, 0.03]}],
       "price_data_index": {"EQUITY": {"current_file": "EQ.csv"}}}
HEADER = b"instrument_code,close\n"


def price(tmp_path, body):
    (tmp_path / "KEZ_MARKET_DATA_20250102.json").write_text(json.dumps(DAY))
    (tmp_path / "EQ.csv").write_bytes(body)
    m = kez.MRawMarketManager(str(tmp_path))
    return m.getPrice("X1", "EQUITY", "2025-01-02"), m.lastError()


@pytest.mark.parametrize("body, line, words", [
    (b"", "line 1", "empty"),
    (HEADER, "line 1", "only its header"),
    (HEADER + b"X1", "line 2", "cut short"),
    (HEADER + b"X1,10\xff.5\n", "line 2", "not UTF-8"),
    (HEADER + b"Y2,3.0\nX1,1O.5\n", "line 3", "'1O.5' is not a number"),
    (HEADER + b"X1,10.5x\n", "line 2", "'10.5x' is not a number"),
    (b"code,last\nX1,10.5\n", "line 1", "lacks the column 'instrument_code'"),
])
def test_no_price_says_which_file_and_line_and_why(tmp_path, body, line, words):
    value, error = price(tmp_path, body)
    assert math.isnan(value)
    assert "EQ.csv" in error and line in error and words in error, error


@pytest.mark.parametrize("body, expected", [
    (HEADER + b"X1,10.5\n", 10.5),
    (HEADER + b"X1, 10.5 \r\n", 10.5),
    (HEADER + b"X1,abc\nX1,10.5\n", 10.5),     # the unreadable row is skipped, the next one read
    (HEADER + b"Y2,1O.5\nX1,2.5e1\n", 25.0),   # another instrument's bad field does not matter
])
def test_a_whole_number_field_is_read(tmp_path, body, expected):
    value, error = price(tmp_path, body)
    assert value == expected and error == ""
