"""JSON-array arguments: strict and lenient readers, and the JSON text writers."""
import json
import math

import pytest

import kez_testhooks as hooks
from conftest import strip_location

FORMAT_HINT = 'Expected JSON array format (e.g., ["2025/01/15","2025/02/15"] or [1.0,2.0,3.0]), but got: "'


def invalid_json(name, text, rest):
    return f"Invalid JSON format for parameter '{name}'. {FORMAT_HINT}{text}\". JSON parse error at: {rest}"


def not_array(name, kind, text):
    return f"Parameter '{name}' must be a JSON array, but got JSON type: {kind}. Input: \"{text}\""


# ----- strict readers -----

@pytest.mark.parametrize(
    "text, start, expected",
    [
        (None, [7.0], [7.0]),
        ("", [7.0], [7.0]),
        ("[]", [7.0], [7.0]),
        ("[1.0,2.0,3.0]", [], [1.0, 2.0, 3.0]),
        (' \n\t[1, -2.5e-3 ,3E2]', [9.0], [9.0, 1.0, -0.0025, 300.0]),
        ("[1,2]x", [], [1.0, 2.0]),
    ],
)
def test_parse_vec_double_appends(text, start, expected):
    assert list(hooks.parseVecDouble(start, text)) == expected


@pytest.mark.parametrize(
    "text, expected",
    [
        ("[2.9,-2.9,0]", [2, -2, 0]),
        ("[1,2]x", [1, 2]),
        # Beyond the 32-bit range the integer value saturates instead of wrapping.
        ("[3e9,-3e9,2147483647,-2147483648]", [2147483647, -2147483648, 2147483647, -2147483648]),
    ],
)
def test_parse_vec_int(text, expected):
    assert list(hooks.parseVecInt([], text)) == expected


# A child that is no number is refused, naming its index and JSON kind, instead of reading as 0.
@pytest.mark.parametrize(
    "name, call, text, index, kind",
    [
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), '[2,"1.5"]', 1, 4),
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), "[true]", 0, 1),
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), "[1,null]", 1, 2),
        ("char2VecDouble", hooks.char2VecDouble, "[[1]]", 0, 5),
        ("char2VecDouble", hooks.char2VecDouble, '[{"a":1}]', 0, 6),
        ("parseVecInt", lambda t: hooks.parseVecInt([], t), "[1,false]", 1, 0),
        ("parseVecInt", lambda t: hooks.parseVecInt([], t), '["7"]', 0, 4),
    ],
)
def test_strict_number_readers_refuse_other_kinds(name, call, text, index, kind):
    with pytest.raises(RuntimeError) as info:
        call(text)
    assert strip_location(info.value) == (
        f"{name}: Array item at index {index} must be a number, but got type: {kind} for parameter '{name}'")
    assert f"(StaticParse::{name}: StaticParse.cpp, l." in str(info.value)


@pytest.mark.parametrize(
    "name, call, text, expected",
    [
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), "   ", invalid_json("parseVecDouble", "   ", "")),
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), "[1,2", invalid_json("parseVecDouble", "[1,2", "")),
        ("parseVecInt", lambda t: hooks.parseVecInt([], t), "[1,,2]", invalid_json("parseVecInt", "[1,,2]", ",2]")),
        ("parseVecInt", lambda t: hooks.parseVecInt([], t), "abc", invalid_json("parseVecInt", "abc", "abc")),
        ("char2VecDouble", hooks.char2VecDouble, "[NaN]", invalid_json("char2VecDouble", "[NaN]", "NaN]")),
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), "1,2,3", not_array("parseVecDouble", "other", "1,2,3")),
        ("char2VecDouble", hooks.char2VecDouble, '"a,b"', not_array("char2VecDouble", "other", '"a,b"')),
        ("parseVecInt", lambda t: hooks.parseVecInt([], t), '{"a":1}', not_array("parseVecInt", "object", '{"a":1}')),
        ("char2VecCallPutType", hooks.char2VecCallPutType, "null", not_array("char2VecCallPutType", "other", "null")),
        # Megabytes of malformed text are quoted by their first 200 bytes, and "..." marks the cut.
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), "[" + "1," * 700000,
         invalid_json("parseVecDouble", "[" + "1," * 99 + "1...", "")),
        ("parseVecInt", lambda t: hooks.parseVecInt([], t), "[1,," + "2," * 700000,
         invalid_json("parseVecInt", "[1,," + "2," * 98 + "...", "," + "2," * 99 + "2...")),
        ("parseVecDouble", lambda t: hooks.parseVecDouble([], t), "1," * 700000,
         not_array("parseVecDouble", "other", "1," * 100 + "...")),
        # A cut never splits a character: "[" and 99 two-byte characters fill 199 bytes.
        ("parseVecInt", lambda t: hooks.parseVecInt([], t), "[" + "\u00e9" * 1000,
         invalid_json("parseVecInt", "[" + "\u00e9" * 99 + "...", "\u00e9" * 100 + "...")),
    ],
)
def test_strict_readers_reject_what_is_no_array(name, call, text, expected):
    with pytest.raises(RuntimeError) as info:
        call(text)
    assert strip_location(info.value) == expected
    assert "(StaticParse::validateAndParseJsonArray: StaticParse.cpp, l." in str(info.value)


def test_validate_gives_nothing_for_empty_text_and_an_array_otherwise():
    assert hooks.validateArray(None, "p") is False
    assert hooks.validateArray("", "p") is False
    assert hooks.validateArray("[]", "p") is True


@pytest.mark.parametrize(
    "text, start, expected, kept",
    [
        ('["a","b,c",""]', ["z"], ["z", "a", "b,c", ""], None),
        ('["a\\"q","\\u00e9"]', [], ['a"q', "\u00e9"], None),
        ('["a",1,"c"]', ["z"], "parseVecString: Array item at index 1 must be a string, but got type: 3 "
                               "for parameter 'parseVecString'", 2),
        ('[null]', [], "parseVecString: Array item at index 0 must be a string, but got type: 2 "
                       "for parameter 'parseVecString'", 0),
        ('[[\"a\"]]', [], "parseVecString: Array item at index 0 must be a string, but got type: 5 "
                         "for parameter 'parseVecString'", 0),
    ],
)
def test_parse_vec_string(text, start, expected, kept):
    if kept is None:
        assert list(hooks.parseVecString(start, text)) == expected
        return
    with pytest.raises(RuntimeError) as info:
        hooks.parseVecString(start, text)
    message, _, kept_text = str(info.value).rpartition(" | kept ")
    assert strip_location(message) == expected
    assert "(StaticParse::parseVecString: StaticParse.cpp, l." in message
    # Elements read before the failing one stay in the caller's vector.
    assert int(kept_text) == kept


@pytest.mark.parametrize(
    "text, expected",
    [
        ('[" put ","c",1,"0"]', [1, 0, 1, 0]),
        ('["CALL","Put","\\tP\\n","1"]', [0, 1, 1, 1]),
        ("[0.7,true,false]", [0, 1, 0]),
        ("[]", []),
        (None, []),
    ],
)
def test_call_put_codes(text, expected):
    assert list(hooks.char2VecCallPutType(text)) == expected


@pytest.mark.parametrize(
    "text, expected",
    [
        ('["X"]', "char2VecCallPutType: Invalid OptionType string 'X' at index 0. "
                  "Expected 'CALL'/'PUT'/'C'/'P' or integer 0/1."),
        ('["c"," callx "]', "char2VecCallPutType: Invalid OptionType string ' callx ' at index 1. "
                            "Expected 'CALL'/'PUT'/'C'/'P' or integer 0/1."),
        ("[0,2]", "char2VecCallPutType: Invalid OptionType int 2 at index 1. Expected 0(CALL) or 1(PUT)."),
        ("[-1]", "char2VecCallPutType: Invalid OptionType int -1 at index 0. Expected 0(CALL) or 1(PUT)."),
    ],
)
def test_call_put_errors(text, expected):
    with pytest.raises(RuntimeError) as info:
        hooks.char2VecCallPutType(text)
    assert strip_location(info.value) == expected


def test_enum_and_vector_helpers():
    assert list(hooks.parseVecEnum("[0,1,2.5]")) == [0, 1, 2]
    assert list(hooks.parseVecDoubleToVector("[0.5]")) == [0.5]
    assert list(hooks.parseVecDoubleToVector(None)) == []


# ----- lenient readers -----

@pytest.mark.parametrize(
    "text, ok, expected",
    [
        (None, False, [5]),
        ("", False, [5]),
        ("   ", False, [5]),
        ("[1,", False, [5]),
        ("[1,2.7,true]", True, [5, 1, 2, 1]),
        ('{"a":3,"b":-4.2}', True, [5, 3, -4]),
        ("7", True, [5]),
    ],
)
def test_try_parse_vec_int(text, ok, expected):
    assert hooks.tryParseVecInt([5], text) == (ok, tuple(expected))


def test_parse_vec_bool_uses_integer_value():
    assert hooks.parseVecBool([], "[0,0.5,1,-3,true,false,null,\"x\"]") == (True, (0, 0, 1, 1, 1, 0, 0, 0))
    assert hooks.parseVecBool([1], "no json") == (False, (1,))


def same_matrix(got, expected):
    if len(got) != len(expected):
        return False
    for row, want in zip(got, expected):
        if len(row) != len(want):
            return False
        for a, b in zip(row, want):
            if not (a == b or (math.isnan(a) and math.isnan(b))):
                return False
    return True


NAN = float("nan")


@pytest.mark.parametrize(
    "text, ok, expected",
    [
        ('[[1,NaN],[null,"x"],5]', True, [[1.0, NAN], [NAN, NAN]]),
        ("[[1,2],[3,4]]", True, [[1.0, 2.0], [3.0, 4.0]]),
        ("[[Infinity,-Infinity,None,true,false]]", True, [[NAN] * 5]),
        # Exponents written by Python's json.dumps are numbers, not bare words.
        ("[[1e-05,2.5E+3,3e2,-1.0e-7]]", True, [[1e-05, 2500.0, 300.0, -1e-07]]),
        ('[["NaN","a\\"b,c"],[1]]', True, [[NAN, NAN], [1.0]]),
        ("[]", True, []),
        ('{"a":[1]}', False, [[9.0]]),
        ("[[1,2]", False, [[9.0]]),
        (None, False, [[9.0]]),
        ("", False, [[9.0]]),
    ],
)
def test_parse_matrix_double(text, ok, expected):
    got_ok, got = hooks.parseMatrixDouble([[9.0]], text)
    assert got_ok is ok
    assert same_matrix(got, expected)


def test_parse_matrix_double_reads_python_json_dumps():
    rows = [[1e-05, 0.1, 123456789.0], [-2.5e-12, float("nan"), float("inf")]]
    ok, got = hooks.parseMatrixDouble([], json.dumps(rows))
    assert ok
    assert same_matrix(got, [[1e-05, 0.1, 123456789.0], [-2.5e-12, NAN, NAN]])


@pytest.mark.parametrize(
    "text, expected",
    [
        ("NaN", "null"),
        ("[1e5,e5,x1e5]", "[1e5,null,null]"),
        ('["Infinity",Infinity]', '["Infinity",null]'),
        ('["a\\"b",c]', '["a\\"b",null]'),
        ("[-Infinity,-1e-3,_x9]", "[null,-1e-3,null]"),
        ("[1.e5,2.5e]", "[1.e5,2.5null]"),
    ],
)
def test_replace_bare_words(text, expected):
    assert hooks.replaceBareWords(text) == expected


@pytest.mark.parametrize(
    "text, ok, expected",
    [
        ('[["a",1],{"b":2,"c":"x"}]', True, {"a": 1.0, "b": 2.0}),
        ('{"a":1,"b":"x","c":2.5}', True, {"a": 1.0, "c": 2.5}),
        ('[["a","1"],[1,"a"],["z"],5]', True, {}),
        ('"x"', False, {}),
        ("", False, {}),
        ("[", False, {}),
    ],
)
def test_try_parse_string_map(text, ok, expected):
    got_ok, got = hooks.tryParseStringMap({}, text)
    assert got_ok is ok
    assert dict(got) == expected


@pytest.mark.parametrize(
    "text, ok, expected",
    [
        ('{"a":"x","b":1}', True, {"a": "x", "k": "v"}),
        ('[{"a":"y"},["b","z"],{"c":"w","d":null}]', True, {"a": "y", "c": "w", "k": "v"}),
        ("5", False, {"k": "v"}),
        (None, False, {"k": "v"}),
    ],
)
def test_try_parse_text_map(text, ok, expected):
    got_ok, got = hooks.tryParseTextMap({"k": "v"}, text)
    assert got_ok is ok
    assert dict(got) == expected


# ----- writers -----

@pytest.mark.parametrize(
    "write, value, expected",
    [
        (hooks.vecDoubleToJson, [0.1, 2], "[0.10000000000000001,2.00000000000000000]"),
        (hooks.vecDoubleToJson, [], "[]"),
        (hooks.vecDoubleToJson, [-0.25, float("nan"), float("inf")], "[-0.25000000000000000,null,null]"),
        (hooks.vecIntToJson, [1, -2, 2147483647], "[1,-2,2147483647]"),
        (hooks.vecIntToJson, [], "[]"),
        (hooks.matrixToJson, [[1.5]], "[[1.500000]]"),
        (hooks.matrixToJson, [[1, -2.25], [], [float("-inf")]], "[[1.000000,-2.250000],[],[null]]"),
        (hooks.matrixToJson, [], "[]"),
        (hooks.cubeToJson, [[[1], [2, 3]], []], "[[[1.000000],[2.000000,3.000000]],[]]"),
        (hooks.cubeToJson, [], "[]"),
        (hooks.vecStringToJson, [], "[]"),
        (hooks.vecStringToJson, ["a", "", "b c"], '["a","","b c"]'),
        (hooks.vecStringToJson, ['a"b', "c"], '["a\\"b","c"]'),
        (hooks.vecStringToJson, ["back\\slash", "tab\tnl\n\x01"], '["back\\\\slash","tab\\tnl\\n\\u0001"]'),
        (hooks.vecCharToJson, "", "[]"),
        (hooks.vecCharToJson, 'AB"', '["A","B","\\""]'),
        (hooks.mapToJson, {}, "{}"),
        (hooks.mapToJson, {"b": 0.5, "a": 1234567, "c": 1e-7}, '{"a":1.23457e+06,"b":0.5,"c":1e-07}'),
        (hooks.mapToJson, {"n": float("nan"), 'q"': 1}, '{"n":null,"q\\"":1}'),
        (hooks.textMapToJson, {}, "{}"),
        (hooks.textMapToJson, {"k": "v", "x": 'a"\\'}, '{"k":"v","x":"a\\"\\\\"}'),
    ],
)
def test_writers(write, value, expected):
    assert write(value) == expected


@pytest.mark.parametrize(
    "write, value",
    [
        (hooks.vecStringToJson, ['q"', "\\", "\x00\x1f\x7f", "\u00e9\u4e2d"]),
        (hooks.textMapToJson, {"\n": "\t", '"': "\\"}),
        (hooks.mapToJson, {"x": 1e300, "y": -2.5e-300}),
    ],
)
def test_writers_give_valid_json(write, value):
    parsed = json.loads(write(value))
    if isinstance(value, dict):
        assert set(parsed) == set(value)
    else:
        assert parsed == value


def test_vec_double_to_text_round_trips_through_the_small_ring():
    assert hooks.vecDoubleToText([1.5, -2]) == "[1.50000000000000000,-2.00000000000000000]"
    # 19 + 1 bytes per value: 410 values need 8,202 bytes with the brackets and the terminating zero,
    # more than a slot holds, and still come back whole.
    assert hooks.vecDoubleToText([0.5] * 410) == "[" + ",".join(["0.50000000000000000"] * 410) + "]"
    # Past the 4 MiB ceiling the text is refused.
    count = 220000
    need = 19 * count + (count - 1) + 2 + 1
    with pytest.raises(RuntimeError) as info:
        hooks.vecDoubleToText([0.5] * count)
    assert str(info.value) == f"GlobHandler::fillStr2k: buffer overflow, need {need} bytes, capacity {4 << 20}"


# ----- dates and periods -----
# Spreadsheet serials: 2025-01-15 is 45672 (45658 for 2025-01-01 plus 14); 1901-01-01 is 367.

@pytest.mark.parametrize(
    "text, expected",
    [
        ('["2025/01/15","2025-02-15","15/03/2025","20250415",""]',
         ["2025-01-15", "2025-02-15", "2025-03-15", "2025-04-15", ""]),
        ("[]", []),
        (None, []),
        ("", []),
    ],
)
def test_char2vec_date(text, expected):
    assert list(hooks.char2VecDate(text)) == expected


@pytest.mark.parametrize(
    "text, expected, kept",
    [
        ('["2025/01/15",20250115]', "parseVecDate: Array item at index 1 must be a string (date), "
                                   "but got type: 3 for parameter 'parseVecDate'", 2),
        ('[null]', "parseVecDate: Array item at index 0 must be a string (date), "
                   "but got type: 2 for parameter 'parseVecDate'", 1),
        ("2025/01/15,2025/02/15", not_array("parseVecDate", "other", "2025/01/15,2025/02/15"), 1),
        ("   ", invalid_json("parseVecDate", "   ", ""), 1),
    ],
)
def test_parse_vec_date_errors(text, expected, kept):
    with pytest.raises(RuntimeError) as info:
        hooks.parseVecDate(["2024-12-31"], text)
    message, _, kept_text = str(info.value).rpartition(" | kept ")
    assert strip_location(message) == expected
    assert int(kept_text) == kept


def test_date_parser_errors_pass_through():
    with pytest.raises(RuntimeError) as info:
        hooks.char2VecDate('["2025/02/30"]')
    assert "Day outside of month range" in str(info.value)


def test_serial_dates_and_single_dates():
    assert hooks.char2Date("2025-01-15") == 45672
    assert hooks.char2Date("") == 0
    assert hooks.char2Date(None) == 0
    assert hooks.parseVecSerialDate([1], '["2025/01/15","1901/01/01"]') == (True, (1, 45672, 367))
    assert hooks.parseVecSerialDate([1], "x") == (False, (1,))
    with pytest.raises(RuntimeError) as info:
        hooks.parseVecSerialDate([], '["2025/01/15",45672]')
    assert strip_location(info.value) == (
        "parseVecSerialDate: Array item at index 1 must be a string (date), but got type: 3 "
        "for parameter 'parseVecSerialDate'")


def test_excel_dates():
    assert hooks.parseVecExcelDate('[45672,"2025/02/15",null,367.9]') == (
        True, ("2025-01-15", "2025-02-15", "", "1901-01-01"))
    assert hooks.parseVecExcelDate("") == (False, ())
    with pytest.raises(RuntimeError) as info:
        hooks.parseVecExcelDate("[366]")
    assert str(info.value) == "excel date need > 1901/1/1"


def test_periods():
    assert hooks.tryParseVecPeriod('["3M","1y","2W"]') == (True, ("3M", "1Y", "2W"))
    assert hooks.tryParseVecPeriod(None) == (False, ())
    with pytest.raises(RuntimeError) as info:
        hooks.tryParseVecPeriod('["3M",6]')
    assert "index 1 must be a string (period)" in str(info.value)
    with pytest.raises(RuntimeError) as info:
        hooks.tryParseVecPeriod('["3X"]')
    assert "Last character of a period string must be one of {d, w, m, y}" in str(info.value)


def test_date_matrix():
    assert hooks.parseMatrixDate('[["2025/01/15","2025/02/15"],[],5]') == (
        True, (("2025-01-15", "2025-02-15"), (), ()))
    assert hooks.parseMatrixDate("{") == (False, ())


@pytest.mark.parametrize(
    "text, ok, expected",
    [
        ('[{"2025-01-15":1,"2025-02-15":2}]', True, {"2025-01-15": 1.0}),
        ('{"2025-01-15":1,"2025/01/15":3,"2025-02-15":"x"}', True, {"2025-01-15": 3.0}),
        ('[{"2025-01-15":"x"},5,{"20250215":2.5}]', True, {"2025-02-15": 2.5}),
        ("5", False, {}),
        ("", False, {}),
    ],
)
def test_try_parse_date_map(text, ok, expected):
    got_ok, got = hooks.tryParseDateMap(text)
    assert got_ok is ok
    assert dict(got) == expected


def test_date_writers():
    assert hooks.vecDateToJson([]) == "[]"
    assert hooks.vecDateToJson(["2025-01-15", ""]) == '["2025/01/15",""]'
    assert hooks.dateValueMapToJson({"2025/02/15": 0.5, "2025/01/15": 1234567}) == (
        '{"2025-01-15":1.23457e+06,"2025-02-15":0.5}')
    assert hooks.dateTextMapToJson({"20250115": 'a"b'}) == '{"2025-01-15":"a\\"b"}'
    assert hooks.dateTextMapToJson({}) == "{}"
