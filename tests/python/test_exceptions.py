"""Every C++ exception kind that can leave the library maps to one Python exception, first match wins."""
import pytest

import kez
import kez_testhooks as hooks
from conftest import strip_location


@pytest.mark.parametrize(
    "kind, text, expected_type, expected_text",
    [
        ("cstr", "", RuntimeError, "a fixed text"),
        ("string", "thrown as std::string", RuntimeError, "thrown as std::string"),
        ("invalid_argument", "bad value", ValueError, "bad value"),
        ("out_of_range", "index 9", IndexError, "index 9"),
        ("runtime_error", "at run time", RuntimeError, "at run time"),
        ("logic_error", "some logic", RuntimeError, "some logic"),
        ("bad_alloc", "", RuntimeError, "std::bad_alloc"),
        ("int", "", RuntimeError, "C++ unknown exception"),
    ],
)
def test_exception_kinds_map_to_python_types(kind, text, expected_type, expected_text):
    with pytest.raises(expected_type) as info:
        hooks.throwKind(kind, text)
    assert type(info.value) is expected_type
    assert str(info.value) == expected_text


def test_library_error_keeps_message_and_location():
    with pytest.raises(RuntimeError) as info:
        hooks.throwKind("error", "checked failure")
    message = str(info.value)
    assert strip_location(message) == "checked failure"
    assert message.startswith("checked failure (kezhooks::throwKind: TestHooks.cpp, l.")


def test_undecodable_message_bytes_are_replaced_not_lost():
    with pytest.raises(RuntimeError) as info:
        hooks.throwBytes("41ff42")
    assert str(info.value) == "A\ufffdB"


@pytest.mark.parametrize(
    "call, expected_type, expected_text",
    [
        (lambda: hooks.throwKind(1, "x"), TypeError,
         "in method 'throwKind', argument 1 of type 'std::string const &'"),
        (lambda: hooks.throwKind(None, "x"), ValueError,
         "invalid null reference in method 'throwKind', argument 1 of type 'std::string const &'"),
        (lambda: hooks.throwKind("string"), TypeError, None),
        (lambda: hooks.char2VecDouble(3.5), TypeError, None),
        (lambda: hooks.fillStr2k(b"bytes"), TypeError, None),
    ],
)
def test_swig_argument_errors_stand(call, expected_type, expected_text):
    with pytest.raises(expected_type) as info:
        call()
    if expected_text is not None:
        assert str(info.value) == expected_text


def test_interpreter_survives_many_failures():
    for _ in range(2000):
        with pytest.raises(RuntimeError):
            hooks.throwKind("error", "again")
    assert hooks.char2VecDouble("[1]") == (1.0,)


def test_module_imports_from_build_folder():
    assert kez.__name__ == "kez"
