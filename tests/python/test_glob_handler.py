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


@pytest.mark.parametrize("fill, _next, capacity, name", RINGS)
@pytest.mark.parametrize("excess", [0, 1, 100000])
def test_overflow_raises_and_the_ring_moves_on(fill, _next, capacity, name, excess):
    before = fill("x")
    with pytest.raises(RuntimeError) as info:
        fill("b" * (capacity + excess))
    need = capacity + excess + 1
    assert str(info.value) == f"{name}: buffer overflow, need {need} bytes, capacity {capacity}"
    after = fill("y")
    # The failed call took the slot between the two.
    assert (after - before) % (16 * capacity) == 2 * capacity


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
