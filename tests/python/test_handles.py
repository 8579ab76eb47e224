"""Handles that come back into the module: live ones of the right class are used; stale, foreign,
forged and null ones are refused with a message naming the method, the argument and the expected
type, and nothing at such an address is read."""
import gc

import pytest

import kez

US_2025 = '["2025/01/01","2025/01/20","2025/07/04","2025/12/25"]'
CALENDAR_ERROR = "MSchedule: calendar type error! Expected Calendar*"
NOT_REGISTERED = ("Invalid handler in MDayCounter::YearFraction (schedule): pointer not registered in TypeRegistry "
                  "(expected Schedule*)")


def mismatch(kind):
    return f"Type mismatch in MDayCounter::YearFraction (schedule): expected Schedule*, registered as class kez::{kind}"


def schedule_from(handle):
    return kez.MSchedule("2025-01-15", "2026-01-15", 4, handle, 0, False, False, False, False, True, True, "", False)


def fractions_of(handle):
    return kez.MDayCounter(0).YearFraction(handle)


def live_calendar():
    calendar = kez.MCalendar("", "USD", US_2025)
    return calendar.getHandler(), calendar


def disposed_calendar():
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    calendar.Dispose()
    return handle, calendar


def collected(make):
    def made():
        handle, owner = make()
        del owner
        gc.collect()
        return handle, None
    return made


def live_schedule():
    built = kez.MSchedule('["2025/01/15","2025/07/15"]')
    return built.getHandler(), built


def live_day_counter():
    counter = kez.MDayCounter(0)
    return counter.getHandler(), counter


def disposed_day_counter():
    counter = kez.MDayCounter(0)
    handle = counter.getHandler()
    counter.Dispose()
    return handle, counter


def reused(make_stale, make_new):
    """A stale handle, and objects made after it went, handed out until one of them takes the old
    object's address (the allocator soon hands the freed block to another object of its size)."""
    def made():
        import kez_testhooks as hooks

        handle, owner = make_stale()
        old_address = hooks.issuedAddress(handle)
        del owner
        gc.collect()
        newer = []
        # Blocks of the same size freed later by the collector come back first, so after a long
        # run of other tests the old block can sit deep in the free list.
        while len(newer) < 1024:
            newer.append(make_new())
            if hooks.issuedAddress(newer[-1].getHandler()) == old_address:
                break
        # Whether the allocator hands the block back within 1024 objects depends on what ran before
        # (AddressSanitizer holds freed blocks back altogether); without a reuse the stale handle's
        # refusal is still what is checked.
        return handle, newer
    return made


def gbp_calendar():
    return kez.MCalendar("", "GBP", '["2025/12/26"]')


def other_schedule():
    return kez.MSchedule('["2024/01/15","2024/03/15"]')


# A proxy object of another class converts to an untyped address too: that of the Python-facing
# object, which is no core object's.
def proxy_of_calendar():
    calendar = kez.MCalendar("", "USD", US_2025)
    return calendar, calendar


def proxy_of_day_counter():
    counter = kez.MDayCounter(0)
    return counter, counter


@pytest.mark.parametrize(
    "make, consume, expected",
    [
        (disposed_calendar, schedule_from, CALENDAR_ERROR),
        (collected(live_calendar), schedule_from, CALENDAR_ERROR),
        (live_schedule, schedule_from, CALENDAR_ERROR),
        (live_day_counter, schedule_from, CALENDAR_ERROR),
        (proxy_of_day_counter, schedule_from, CALENDAR_ERROR),
        (collected(live_schedule), fractions_of, NOT_REGISTERED),
        (disposed_day_counter, fractions_of, NOT_REGISTERED),
        (collected(live_day_counter), fractions_of, NOT_REGISTERED),
        (disposed_calendar, fractions_of, NOT_REGISTERED),
        (proxy_of_calendar, fractions_of, NOT_REGISTERED),
        (live_calendar, fractions_of, mismatch("Calendar")),
        (live_day_counter, fractions_of, mismatch("DayCounter")),
        # A handle never leads to an object made later at its object's address.
        (reused(disposed_calendar, gbp_calendar), schedule_from, CALENDAR_ERROR),
        (reused(collected(live_calendar), gbp_calendar), schedule_from, CALENDAR_ERROR),
        (reused(disposed_calendar, gbp_calendar), fractions_of, NOT_REGISTERED),
        (reused(collected(live_schedule), other_schedule), fractions_of, NOT_REGISTERED),
        (reused(disposed_day_counter, lambda: kez.MDayCounter(1)), fractions_of, NOT_REGISTERED),
    ],
)
def test_stale_and_foreign_handles_are_refused(make, consume, expected):
    handle, keep = make()
    with pytest.raises(RuntimeError) as info:
        consume(handle)
    assert str(info.value).startswith(expected)
    del keep


@pytest.mark.parametrize(
    "make, consume",
    [(live_calendar, schedule_from), (live_schedule, fractions_of)],
)
def test_live_handles_of_the_right_class_are_used(make, consume):
    handle, keep = make()
    assert consume(handle) not in ("null", None)
    del keep


@pytest.mark.parametrize("consume", [schedule_from, fractions_of, kez.lockOwner, kez.unregisterOwner])
@pytest.mark.parametrize("forged", [0, 12345, 2**40, -1, 3.5, "0x1234"])
def test_forged_numbers_and_texts_are_no_handles(consume, forged):
    with pytest.raises(TypeError):
        consume(forged)


def test_integer_value_of_a_live_handle_is_no_handle():
    handle, keep = live_calendar()
    with pytest.raises(TypeError):
        schedule_from(int(handle))
    del keep


@pytest.mark.parametrize(
    "consume, expected",
    [
        (schedule_from, "null"),  # a null calendar handle gives a schedule without dates
        (fractions_of, "null"),
    ],
)
def test_null_handles(consume, expected):
    result = consume(None)
    assert (result.dates() if isinstance(result, kez.MSchedule) else result) == expected


def test_handles_are_addresses_that_stay_put():
    calendar = kez.MCalendar("", "USD", US_2025)
    counter = kez.MDayCounter(0)
    built = kez.MSchedule('["2025/01/15"]')
    for obj in (calendar, counter, built):
        assert int(obj.getHandler()) == int(obj.getHandler()) != 0
    assert len({int(o.getHandler()) for o in (calendar, counter, built)}) == 3
    calendar.Dispose()


@pytest.mark.parametrize("make_stale", [disposed_calendar, collected(live_calendar)])
def test_owner_functions_never_reach_a_later_calendar_at_the_address(make_stale):
    import kez_testhooks as hooks

    handle, newer = reused(make_stale, gbp_calendar)()
    handles = [c.getHandler() for c in newer]
    assert kez.lockOwner(handle) is None
    with pytest.raises(RuntimeError) as info:
        hooks.cloneCalendar(handle, "test (calendar)")
    assert str(info.value).startswith("Stale or unregistered calendar handler in test (calendar).")
    # Forgetting the stale handle's owner leaves the newer calendars' owners in place.
    kez.unregisterOwner(handle)
    assert all(kez.MCalendar(kez.lockOwner(h)).GetHolidayCount("GBP") == 1 for h in handles)
