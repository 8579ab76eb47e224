"""Option inputs that cannot be valued are refused with ValueError naming them, never turned into a
figure (TRADE_PRICE inf, NaN passed off as a price)."""
import pytest

import kez


def fx_adapter():
    # AUD/USD call, 5m AUD: the same trade an FX desk books in the examples.
    option = kez.MVanillaOption(0, 0.66, 0.105, 0.6, 0.6, 0.042, 0.039, 0.6575, 1, 5_000_000)
    adapter = kez.FXOptionsAdapter(option.getHandler(), "AUDUSD", "FXA", "DESK/FX")
    adapter._kept = option
    return adapter


@pytest.mark.parametrize("bad", [float("nan"), float("inf"), -float("inf")])
def test_fx_trade_premium_must_be_finite(bad):
    adapter = fx_adapter()
    with pytest.raises(ValueError, match="premium"):
        adapter.setTradePremium(bad)
    # A finite premium still goes in.
    adapter.setTradePremium(0.01)
