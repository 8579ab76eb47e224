"""The shared-pointer getters of the swap wrappers, and the credit default swap's codes as the swap
the wrapper holds shows them."""
import gc

import kez
import kez_testhooks as hooks


def test_shared_pointer_getters_share_the_swaps():
    swap = kez.MTotalReturnSwap("2025/01/15", "2026/01/15", 1e6, None, 10.0, None, 0.0, 1, "3M", None, 1)
    holder = swap.getTrsSharedPtr()
    assert (holder.empty(), holder.use_count()) == (False, 2)
    del swap
    gc.collect()
    assert holder.use_count() == 1
    bond_trs = kez.MBondTRS("B1", 1e7, None, "2025/01/15", "2027/01/15", 0.995, 0.012, 0.025, 2, None, 1, 0.02, 1,
                            None)
    assert bond_trs.getBondTrsSharedPtr().use_count() == 2
    cds = kez.MCreditDefaultSwap(1e7, "2025/01/10", "2030/03/20", "2025/01/17", 0.01, 0.4, None)
    assert cds.getCdsSharedPtr().use_count() == 2
    assert kez.TotalReturnSwapSharedPtr().empty()


def test_credit_default_swap_codes():
    """Day count -1 is Act365Fixed (1) and any non-zero first-coupon code is 1: the swaps value alike."""
    def legs(day_count, convention):
        swap = kez.MCreditDefaultSwap(1e7, "2025/01/10", "2030/03/20", "2025/01/17", 0.01, 0.4, None, day_count,
                                      convention)
        return list(hooks.wrappedCreditDefaultSwapLegs(swap.getHandler(), 0.02, 0.4, ["2030-03-20"], [0.012], []))

    assert legs(-1, 1) == legs(1, 1)
    assert legs(-7, 5) == legs(1, 1)
    assert legs(0, 0) != legs(1, 1)
