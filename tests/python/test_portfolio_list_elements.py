"""The fourteen portfolio list classes (core and M-classes) take the same elements in every form that
puts one in: the constructor from a sequence, (n, element), append, push_back, insert, assign, resize,
an item set and a slice set. An element is an object of the list's portfolio class or None, as the
lists' help says; any other element is refused with TypeError naming the list, the form, the
element's place and the class expected, in Python terms (no C++ type in the text), and the list is
left as it was. Each row runs in a forked child, so a crash on a hostile element fails one row."""
import pytest

import kez
from test_container_guards import forked

LISTS = [(name + "Vector", name) for name in
         ["BondPortfolioAdapter", "EquityPortfolioAdapter", "OptionPortfolioAdapter", "FundPortfolioAdapter",
          "RatePortfolioAdapter", "FuturePortfolioAdapter", "FXPortfolioAdapter", "MBondPortfolioAdapter",
          "MEquityPortfolioAdapter", "MFXPortfolioAdapter", "MFundPortfolioAdapter", "MFuturePortfolioAdapter",
          "MOptionPortfolioAdapter", "MRatePortfolioAdapter"]]


def element(item_name, key):
    return getattr(kez, item_name)(key)


def other_class(item_name):
    # a portfolio of another kind: a wrong element of the same family
    return kez.MBondPortfolioAdapter("W") if item_name != "MBondPortfolioAdapter" else kez.MFundPortfolioAdapter("W")


# (form, what it does to a list holding [a, b], given one element x): each leaves a Python list
# holding the same elements, written beside it
FORMS = {
    "constructor": (lambda cls, v, x: cls([v[0], x, v[1]]), lambda ref, x: [ref[0], x, ref[1]]),
    "n copies": (lambda cls, v, x: cls(2, x), lambda ref, x: [x, x]),
    "append": (lambda cls, v, x: (v.append(x), v)[1], lambda ref, x: ref + [x]),
    "push_back": (lambda cls, v, x: (v.push_back(x), v)[1], lambda ref, x: ref + [x]),
    "insert": (lambda cls, v, x: (v.insert(1, x), v)[1], lambda ref, x: ref[:1] + [x] + ref[1:]),
    "assign": (lambda cls, v, x: (v.assign(3, x), v)[1], lambda ref, x: [x, x, x]),
    "resize": (lambda cls, v, x: (v.resize(4, x), v)[1], lambda ref, x: ref + [x, x]),
    "item set": (lambda cls, v, x: (v.__setitem__(1, x), v)[1], lambda ref, x: ref[:1] + [x]),
    "slice set": (lambda cls, v, x: (v.__setitem__(slice(0, 1), [x, x]), v)[1], lambda ref, x: [x, x] + ref[1:]),
    "extended slice set": (lambda cls, v, x: (v.__setitem__(slice(None, None, -1), [x, None]), v)[1],
                           lambda ref, x: [None, x]),
}


def keys(listed):
    return [None if x is None else x.getPortfolioKey() for x in listed]


def check_form(form, wrong):
    make, expect = FORMS[form]
    problems = []
    for cls_name, item_name in LISTS:
        cls = getattr(kez, cls_name)
        a, b = element(item_name, "A"), element(item_name, "B")
        for x in ([element(item_name, "X"), None] if wrong is None else [wrong(item_name)]):
            v = cls()
            v.append(a)
            v.append(b)
            try:
                got = make(cls, v, x)
            except TypeError as error:
                text = str(error)
                if wrong is None:
                    problems.append(f"{cls_name} {form} {x!r}: refused: {text}")
                elif (cls_name not in text or f"expected {item_name} or None" not in text or keys(v) != ["A", "B"]
                      or any(cpp in text for cpp in ("std::", "boost", "kez::", "shared_ptr"))):
                    problems.append(f"{cls_name} {form}: refusal {text!r} left {keys(v)}")
                continue
            if wrong is not None:
                problems.append(f"{cls_name} {form}: took {x!r}")
                continue
            want = expect([a, b], x)
            if keys(got) != keys(want) or not all(isinstance(y, getattr(kez, item_name)) for y in got if y is not None):
                problems.append(f"{cls_name} {form} {x!r}: {keys(got)}, a list: {keys(want)}")
    return problems


WRONG = {"a number": lambda item: 5, "a text": lambda item: "A", "another portfolio class": other_class,
         "a list": lambda item: [element(item, "L")]}


@pytest.mark.parametrize("form", sorted(FORMS))
def test_an_element_or_none_is_taken_by_every_form(form):
    forked(lambda: check_form(form, None))


@pytest.mark.parametrize("wrong", sorted(WRONG))
@pytest.mark.parametrize("form", sorted(FORMS))
def test_a_wrong_element_is_refused_naming_its_place_and_the_class(form, wrong):
    forked(lambda: check_form(form, WRONG[wrong]))


def test_the_refusal_names_the_position_in_a_sequence():
    bad = kez.MFundPortfolioAdapter("F")
    with pytest.raises(TypeError, match=r"^MBondPortfolioAdapterVector\.__init__: items\[2\] is "
                                        r"MFundPortfolioAdapter, expected MBondPortfolioAdapter or None$"):
        kez.MBondPortfolioAdapterVector([kez.MBondPortfolioAdapter("K", "k"), None, bad])
    v = kez.BondPortfolioAdapterVector()
    with pytest.raises(TypeError, match=r"^BondPortfolioAdapterVector\.__setitem__: values\[1\] is int, "
                                        r"expected BondPortfolioAdapter or None$"):
        v[0:0] = [None, 5]
    with pytest.raises(TypeError, match=r"^BondPortfolioAdapterVector\.append: the element is int, "
                                        r"expected BondPortfolioAdapter or None$"):
        v.append(5)
    assert len(v) == 0
