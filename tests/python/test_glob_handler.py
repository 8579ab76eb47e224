"""Per-thread returned-text rings: 16 slots of 8 KiB and 16 of 64 KiB."""
import pytest

import kez_testhooks as hooks

RINGS = [
    (hooks.fillStr2k, hooks.nextSlot2k, 8192, "GlobHandler::fillStr2k"),
    (hooks.fillStr10k, hooks.nextSlot10k, 65536, "GlobHandler::fillStr10k"),
]


@pytest.mark.parametrize("fill, _next, capacity, name", RINGS)
def test_text_that_fills_a_slot_exactly_fits(fill, _next, capacity, name):
    text = "a" * (capacity - 1)
    assert hooks.slotText(fill(text)) == text


# A text longer than its slot gets storage of its own; only texts past the ceiling are refused.
MAX_TEXT = 4 << 20


@pytest.mark.parametrize("fill, _next, capacity, name", RINGS)
@pytest.mark.parametrize("base, offset", [("slot", 0), ("slot", 1), ("slot", 100000), ("ceiling", -1)])
def test_longer_texts_than_a_slot_come_back_whole(fill, _next, capacity, name, base, offset):
    length = (capacity if base == "slot" else MAX_TEXT) + offset
    text = "".join(chr(ord("a") + i % 26) for i in range(26)) * (length // 26) + "z" * (length % 26)
    assert hooks.slotText(fill(text)) == text


@pytest.mark.parametrize("fill, _next, capacity, name", RINGS)
@pytest.mark.parametrize("excess", [0, 1, 100000])
def test_texts_past_the_ceiling_raise_and_the_ring_moves_on(fill, _next, capacity, name, excess):
    before = fill("x")
    with pytest.raises(RuntimeError) as info:
        fill("b" * (MAX_TEXT + excess))
    need = MAX_TEXT + excess + 1
    assert str(info.value) == f"{name}: buffer overflow, need {need} bytes, capacity {MAX_TEXT}"
    after = fill("y")
    # The failed call took the slot between the two.
    assert (after - before) % (16 * capacity) == 2 * capacity


@pytest.mark.parametrize("fill, _next, capacity, name", RINGS)
def test_long_texts_stay_valid_for_fifteen_further_calls(fill, _next, capacity, name):
    texts = [f"{i:02d}" + "L" * (capacity * (1 + i % 3)) if i % 2 == 0 else f"short {i}" for i in range(16)]
    addresses = [fill(t) for t in texts]
    for address, text in zip(addresses, texts):
        assert hooks.slotText(address) == text
    assert len(set(addresses)) == 16


@pytest.mark.parametrize("fill, next_slot, capacity, name", RINGS)
def test_seventeenth_call_reuses_the_first_slot(fill, next_slot, capacity, name):
    other_fill = RINGS[1][0] if fill is RINGS[0][0] else RINGS[0][0]
    addresses = []
    for i in range(17):
        addresses.append(fill(f"text {i}"))
        other_fill("interleaved on the other ring")
    assert addresses[16] == addresses[0]
    assert len(set(addresses[:16])) == 16
    # The ring is one block of 16 adjacent slots.
    assert max(addresses[:16]) - min(addresses[:16]) == 15 * capacity
    # Texts of the last 16 calls are still readable.
    for i in range(1, 17):
        assert hooks.slotText(addresses[i]) == f"text {i}"


@pytest.mark.parametrize("fill, next_slot, capacity, name", RINGS)
def test_next_slot_is_empty_and_counts_as_a_call(fill, next_slot, capacity, name):
    first = fill("abc")
    slot = next_slot()
    assert hooks.slotText(slot) == ""
    assert fill("") in (slot + capacity, slot - 15 * capacity)
    for _ in range(13):
        fill("z")
    assert next_slot() == first
    assert hooks.slotText(first) == ""


def test_threads_get_their_own_slots():
    assert hooks.threadsShareNoSlot(16)


def test_python_threads_have_their_own_rings():
    # Every thread keeps its 16 newest texts of each ring intact while the others fill theirs; the
    # barrier keeps all threads alive until every one has checked, so no ring is freed and reused.
    import threading

    count = 6
    barrier = threading.Barrier(count)
    addresses = [None] * count
    failures = []

    def work(k):
        try:
            mine = [(hooks.fillStr2k(f"t{k} s{i}"), hooks.fillStr10k(f"t{k} l{i}")) for i in range(16)]
            barrier.wait()
            for i, (small, large) in enumerate(mine):
                if hooks.slotText(small) != f"t{k} s{i}" or hooks.slotText(large) != f"t{k} l{i}":
                    failures.append((k, i))
            addresses[k] = {a for pair in mine for a in pair}
            barrier.wait()
        except Exception as e:  # pragma: no cover - reported below
            failures.append(e)
            barrier.abort()

    threads = [threading.Thread(target=work, args=(k,)) for k in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    assert all(len(a) == 32 for a in addresses)
    assert len(set().union(*addresses)) == 32 * count


def test_returned_texts_from_many_python_threads():
    # Python-facing methods that return ring texts, called from several threads at once: each call
    # must give its own object's text, whatever the other threads return meanwhile.
    import json
    import sys
    import threading

    import kez

    switch = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        calendars = [kez.MCalendar("", f"C{k:02d}", json.dumps([f"2025/03/{k + 1:02d}"])) for k in range(8)]
        schedules = [kez.MSchedule(json.dumps([f"2025/0{k + 1}/15", "2026/01/15"])) for k in range(8)]
        failures = []

        def work(k):
            for _ in range(300):
                if calendars[k].GetHolidayDates(f"C{k:02d}") != f"2025-03-{k + 1:02d}":
                    failures.append(("holidays", k))
                if schedules[k].dates() != f'["2025/0{k + 1}/15","2026/01/15"]':
                    failures.append(("dates", k))

        threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(switch)
    assert not failures
