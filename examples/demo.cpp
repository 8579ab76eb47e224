// A short tour of the foundation: located errors, currencies, rounding, enumerations and the
// Black-Scholes calculator with its Greeks and implied volatility (option type 0 is a call),
// a short-end curve bootstrapped from bills and FRAs, a swap curve bootstrapped on swaps, and a
// Heston model calibrated to 16 calls.
#include <boost/make_shared.hpp>

#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/core/Currency.hpp"
#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/core/Rounding.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/FixedRateBondCurveData.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CurveData.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/rateoptions/BDTTree.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"
#include "kez/overnight/OvernightRateLinkedSwap.hpp"
#include "kez/persistence/ValueEncoding.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/rateoptions/CapVolStripping.hpp"
#include "kez/rateoptions/Caps.hpp"
#include "kez/rateoptions/Swaption.hpp"
#include "kez/rateoptions/SwaptionCube.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/vol/HestonModel.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/options/VanillaStrategy.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/engines/AutoCallProducts.hpp"
#include "kez/options/ParForward.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/FXForward.hpp"
#include "kez/options/SingleCumulative.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Walks through the library by building small markets in memory, pricing on them and printing
// results that can be checked against the inputs. The work sits in a chain of try blocks. The
// first and longest shares a reference date, a swap convention and a bootstrapped swap curve among
// its sections, so their order matters there; the later blocks build their own data. A failure in
// one block prints a message to the error stream and ends the program with code 1, so the blocks
// after it do not run.
void section(const char* title) { std::printf("\n== %s\n", title); }

} // namespace

// Many checks here are round trips: a quote goes in, a curve or model is solved, and the quote is
// computed again. A printed fair rate that equals its quote, or a value near zero, is the sign
// that a section still works. Nothing compares these figures in code, so a wrong number does not
// change the exit code.
int main() {
    try {
        section("Errors");
        try {
            // The first argument is the location, the rest are pieces of the message, text and
            // numbers mixed. The inner handler takes the error, so the tour goes on instead of
            // reaching the handlers at the end of the block.
            KEZ_FAIL_IN("kez::Date::Date", " Date (", 12, ") outside of range.");
        } catch (const kez::Error& e) {
            std::printf("located error: %s\n", e.what());
        }

        section("Currencies");
        // One code is in lower case on purpose: the printed line puts the input next to what
        // ToString returns for it.
        for (const char* code : {"USD", "gbp", "JPY", "CHF"}) {
            const kez::Currency ccy(code);
            std::printf("%-4s -> %s, day basis %d\n", code, ccy.ToString().c_str(), ccy.BasisListIndex());
        }
        std::printf("forward points factor USD/JPY: %g, EUR/USD: %g\n", kez::forwardPointsFactor("USD", "JPY"),
                    kez::forwardPointsFactor("EUR", "USD"));

        section("Rounding");
        // The second argument changes meaning with the mode: decimals for NEAREST, the denominator
        // for FRAC. So 8 means steps of 0.125, and 99.30 lies between 99.25 and 99.375.
        const kez::Rounder nearest(kez::Rounder::NEAREST, 2), eighths(kez::Rounder::FRAC, 8);
        // Eighths need three decimals, hence %.3f for the second figure. The tie -2.5 shows the
        // rule of the third: away from zero gives -3, where rounding to even would give -2.
        std::printf("NEAREST 2dp of 101.23456: %.2f; FRAC 1/8 of 99.30: %.3f; half away of -2.5: %g\n",
                    nearest.Round(101.23456), eighths.Round(99.30), kez::roundHalfAway(-2.5, 0));

        section("Enumerations");
        // The blanks around the word are part of the test, showing that the parser accepts padded
        // text.
        std::printf("stringToPayReceiveType(\" Pay \") -> %s\n",
                    kez::PayReceiveTypeToString(kez::stringToPayReceiveType(" Pay ")).c_str());
        // The refusal is thrown as a std::string, which does not derive from std::exception. A
        // handler for std::exception alone would let it pass, so this one names the string type.
        try {
            (void)kez::stringToPayReceiveType("sideways");
        } catch (const std::string& text) {
            std::printf("refused: %s\n", text.c_str());
        }

        section("Black-Scholes (EUR/USD call, 1y, K=1.10, S=1.08, vol 9%, rd 4.5%, rf 3%)");
        const double S = 1.08, K = 1.10, vol = 0.09, T = 1.0, rd = 0.045, rf = 0.03;
        // Argument order is type, strike, volatility, two times, domestic rate, foreign rate,
        // spot. With continuous rates the forward is 1.08 * exp(0.045 - 0.03) = 1.096322, slightly
        // below the strike of 1.10.
        const kez::BSVanilla call(0, K, vol, T, T, rd, rf, S);
        const double price = call.Price();
        std::printf("price %.8f  forward %.6f\n", price, call.Forward());
        std::printf("delta %.6f  gamma %.6f  vega %.6f  theta/day %.8f  rho %.6f\n", call.Delta(true), call.Gamma(),
                    call.Vega(), call.Theta(), call.Rho());
        // The order differs from the constructor: spot comes before strike and the foreign rate
        // before the domestic one. These are all plain doubles, so a swapped pair would compile
        // and give a wrong volatility. Fed with the price just computed, the result should return
        // to 0.09.
        const double implied = kez::BSVanilla::VolImpliedFromPrice(0, S, T, T, K, rf, rd, price, 2.0, 1e-12, 200);
        std::printf("implied volatility from that price: %.10f\n", implied);

        section("Short-end curve (bills and FRAs under Act/360, continuous zero rates, linear)");
        // This date, act360 and the convention and swap curve made below are used by later
        // sections of the same try block. Some inner blocks declare their own ref, which hides
        // this one until their closing brace.
        const kez::Date ref(15, 1, 2025);
        const kez::DayCounter act360(kez::DayCounter::Act360);
        // Maturities and rates pair by position: 30 days at 2.51%, 91 at 2.55%, 181 at 2.6%.
        const kez::DiroCurveData bills(act360, ref, {ref + 30, ref + 91, ref + 181}, {0.0251, 0.0255, 0.026}, {}, {});
        // In FRA notation 6x9 covers the months from 6 to 9 and 9x12 those from 9 to 12. They
        // carry the curve on from the last bill at 181 days, so the five instruments reach one
        // year.
        const kez::FRACurveData fras(ref, {"6x9", "9x12"}, {0.027, 0.0275}, act360, {}, {}, kez::Calendar(), 0u,
                                     false, kez::ModifiedFollowing, false, false, 1e6);
        // The vector holds CurveData by value, so both groups are copied into it as that type
        // before the set is made.
        const auto set = boost::make_shared<kez::CalibrationSet>(std::vector<kez::CurveData>{bills, fras});
        // The final false is the flag that the twenty-instrument benchmark calls global.
        const kez::SwapCurve curve(ref, set, 1, 2, kez::DayCounter(kez::DayCounter::ActActISDA), false);
        // Each entry pairs a pillar date with the instrument that belongs to it, so the label, the
        // zero rate and the discount factor on one line refer to the same date.
        for (const auto& pillar : curve.PillarInstruments())
            std::printf("%-8s %s  zero %.6f  DF %.8f\n", pillar.second->Label().c_str(),
                        pillar.first.ToString("-").c_str(),
                        curve.ZeroRate(pillar.first, kez::DayCounter(kez::DayCounter::NONE)),
                        curve.DiscountFactor(pillar.first));
        // A bill pays simple interest, so its quote fixes the discount factor directly: 1 / (1 +
        // 0.0255 * 91 / 360) = 0.993595. Both printed numbers should agree, because the bill
        // matures on a pillar and the curve was solved through it.
        std::printf("3M bill reprices: DF %.10f vs 1/(1+0.0255*91/360) = %.10f\n", curve.DiscountFactor(ref + 91),
                    1.0 / (1.0 + 0.0255 * 91.0 / 360.0));

        section("Swap curve on swaps (two bills, then 2y/5y/10y swaps: annual Act/365F fixed vs 3M floating)");
        // Fixed annual against floating quarterly on a 3M index. The same object later builds the
        // 5-year payer, so changing a field here moves both the curve and that swap.
        kez::RateConvention convention;
        convention.swapStartLag = 0;
        convention.fixedFrequency = kez::Annual;
        convention.floatFrequency = kez::Quarterly;
        convention.fixingIndexTenor = kez::Period("3M");
        convention.fixDaysBackward = 0;
        convention.floatCompounding = false;
        // Kept in a named vector because the loop below compares each swap with its own quote.
        // Entries follow the maturities 2, 5 and 10 years.
        const std::vector<double> quotes{0.031, 0.034, 0.037};
        const kez::VanillaSwapCurveData swaps(ref, {ref.Advance(2, kez::Years), ref.Advance(5, kez::Years),
                                                    ref.Advance(10, kez::Years)},
                                              quotes, convention, {}, {}, kez::Calendar("USD"));
        // The swaps go in first and the two bills after them, although the bills mature earlier.
        // The short end then rests on 91 and 181 days, and the swaps take over from 2 years.
        auto swapSet = boost::make_shared<kez::CalibrationSet>(std::vector<kez::CurveData>{swaps});
        swapSet->add(kez::CalibrationInstrumentPtr(new kez::Diro(act360, ref, ref + 91, 0.029)));
        swapSet->add(kez::CalibrationInstrumentPtr(new kez::Diro(act360, ref, ref + 181, 0.030)));
        // Held by shared pointer because the pricing calls take curves that way. The bond, saving
        // and bond-spread sections further down all read this curve, so it must stay unchanged.
        const auto swapCurve = boost::make_shared<kez::SwapCurve>(ref, swapSet, 0, 2, act360, false);
        // quotes[i] is matched to swap i by position, which relies on the set holding the swaps in
        // the order given. The bills are not in this list. The fair rate should equal the quote
        // and the value should be close to zero, since the curve was solved to reprice these
        // swaps.
        for (std::size_t i = 0; i < swapSet->m_vanillaSwapObjects.size(); ++i) {
            kez::VanillaSwap& s = *swapSet->m_vanillaSwapObjects[i];
            std::printf("swap to %s  quote %.4f  fair rate %.10f  NPV %.2e\n", s.EndDate().ToString("-").c_str(),
                        quotes[i], s.FairValue(swapCurve, swapCurve, swapCurve, swapCurve),
                        s.Price(nullptr, swapCurve, swapCurve, swapCurve, 1.0));
        }
        // One pillar makes this curve flat at 3.2%. It only fills the curve slots of the
        // constructor; the valuation below passes the swap curve explicitly.
        const kez::YieldCurve flat(ref, {ref.Advance(1, kez::Years)}, {0.032}, kez::Continuous, 1, 2);
        kez::VanillaSwap payer(ref, ref, ref.Advance(5, kez::Years), -1, convention, 0.035, 1e6, flat, flat, flat,
                               kez::Calendar("USD"), {});
        // The market quote for 5 years is 3.4%, so the par rate should come out there. Paying 3.5%
        // is more than par, which makes the value negative for the payer.
        std::printf("5y payer at 3.5%% on the swap curve: NPV %.2f, par rate %.6f\n",
                    payer.NPV(swapCurve, swapCurve, swapCurve), payer.FairValue(swapCurve, swapCurve, swapCurve, swapCurve));
        section("Credit curve from CDS quotes");
        {
            // Hazard rates bootstrapped from CFETS-style spreads in basis points, then a 4-year
            // swap priced on the curve (protection buyer; convention 1 values exactly).
            const kez::Date cdsRef(17, 1, 2025);
            // Zero rates on two pillars, 3% at one year and 3.5% at ten, which surround the
            // longest spread tenor of five years.
            const auto cdsDiscount = boost::make_shared<kez::YieldCurve>(
                cdsRef, std::vector<kez::Date>{cdsRef.Advance(1, kez::Years), cdsRef.Advance(10, kez::Years)},
                std::vector<double>{0.03, 0.035}, kez::Continuous, 1, 2);
            // A std::map sorts its keys as text, so walking it gives 1Y, 3Y, 5Y, 6M and not the
            // order of maturity. Code that reads these spreads has to order them by date and not
            // rely on iteration.
            const std::map<std::string, double> spreadsBp{{"6M", 40.0}, {"1Y", 55.0}, {"3Y", 90.0}, {"5Y", 120.0}};
            const auto credit = boost::make_shared<kez::CreditCurve>(cdsRef, spreadsBp, cdsDiscount, 0.4, 3, 2,
                                                                      nullptr, 0, 1);
            // Dates, hazard rates and survival probabilities are parallel vectors with one entry
            // per pillar. Survival should fall from line to line as long as the hazard rates are
            // positive.
            for (std::size_t i = 0; i < credit->m_dates.size(); ++i)
                std::printf("pillar %s  hazard %.6f  survival %.6f\n", credit->m_dates[i].ToString("-").c_str(),
                            credit->m_hazardRates[i], credit->m_survivalProbabilities[i]);
            const kez::DayCounter act360cds(kez::DayCounter::Act360);
            // The premium of 0.01 is 100 basis points a year. The quotes around this maturity are
            // 90 at 3 years and 120 at 5, so the fair spread is close to the premium and the value
            // is small against the 10 million notional.
            const kez::CreditDefaultSwap cds(1e7, cdsRef, kez::Date(20, 3, 2029), cdsRef, 0.01, 0.4,
                                             boost::make_shared<kez::Calendar>(), act360cds, 1, "demo");
            std::printf("4y CDS at 100bp: value %.2f, accrued premium %.2f\n", cds.Price(credit, cdsDiscount),
                        cds.m_accruedPremium);
        }
        section("Callable bond on a Black-Derman-Toy tree");
        {
            // A 5-year 5 % semiannual bond callable at par at years 1 to 4, on zero yields of
            // 4 / 4.5 / 5 % (1y / 2y / 5y) and a 15 % short-rate volatility, 50 lattice points.
            kez::BDTTree tree(0.05, 2, 5.0, 1, false, 100.0, std::vector<double>(4, 100.0), {1.0, 2.0, 3.0, 4.0},
                              {1.0, 2.0, 5.0}, {0.04, 0.045, 0.05}, {0.15, 0.15, 0.15}, 0, 0, 0.04, 0.15, 0.01, 1.0,
                              0.0, 50, {true});
            // The issuer holds the call, so it lowers what the bond is worth to the investor. The
            // callable price should be near the straight price less the option.
            std::printf("straight %.4f  call %.4f  callable %.4f\n", tree.OptionFreePrice(), tree.OptionPrice(),
                        tree.Price());
            // All three figures start from the same market price of 99. The spread is returned as
            // a fraction, so 1e4 turns it into basis points, and the 1e6 scales DV01 to one
            // million of face.
            std::printf("at 99: option-adjusted spread %.2f bp, spread duration %.4f, DV01 per 1mm %.2f\n",
                        1e4 * tree.OptionAdjustSpread(99.0, 1e-8, 100), tree.Duration(99.0, 1e-4),
                        tree.DV01(99.0, 1e-4, 1e6));
        }
        section("Cross-currency swap of a fixed and a floating leg");
        {
            // Receive 3 % semi-annually on 10m in base currency, pay 3M floating on the notional at
            // 7.1 in term currency, both principals exchanged; values in either currency and per
            // period at the FX rate and the final rate.
            const kez::Date xRef(15, 1, 2025);
            // Two curves with their own levels, one per currency: about one point higher in the
            // base currency than in the term currency.
            const kez::YieldCurve baseCurve(xRef, {xRef.Advance(1, kez::Years), xRef.Advance(5, kez::Years)},
                                            {0.028, 0.031}, kez::Continuous, 1, 2);
            const kez::YieldCurve termCurve(xRef, {xRef.Advance(1, kez::Years), xRef.Advance(5, kez::Years)},
                                            {0.018, 0.021}, kez::Continuous, 1, 2);
            const kez::DayCounter a365(kez::DayCounter::Act365Fixed), a360(kez::DayCounter::Act360);
            // The fixed leg needs one curve for discounting. Its rate of 3% is the first argument;
            // the floating leg below has 0.0 in that place.
            const kez::CurrencySwapLeg fixedBase(0.03, baseCurve, kez::Calendar(), kez::Semiannual,
                                                 kez::ModifiedFollowing, a365, kez::Semiannual,
                                                 kez::ModifiedFollowing, a365, false);
            // The term curve is passed twice because a floating leg needs one curve to project its
            // fixings and one to discount. Giving the same curve to both makes this a single-curve
            // valuation.
            const kez::CurrencySwapLeg floatingTerm(0.0, kez::Quarterly, kez::ModifiedFollowing, a360, kez::Calendar(),
                                                    kez::Quarterly, kez::ModifiedFollowing, a360, kez::Quarterly,
                                                    kez::Period("3M"), kez::ModifiedFollowing, termCurve, termCurve,
                                                    kez::Calendar(), true, 0, false, kez::AVG_COMPOUNDING, {},
                                                    nullptr, true, 0);
            // The start is two days after the reference date. At 7.1 the 10 million of base
            // notional corresponds to 71 million in the term currency; the last argument, 7.0, is
            // the final rate.
            kez::XCurrencySwap xccy(xRef, xRef.Advance(2, kez::Days), xRef.Advance(3, kez::Years), 1e7, fixedBase,
                                    floatingTerm, 1, 7.1, true, true, 7.0);
            // The boolean picks the currency of the result: false for base, true for term, as the
            // printed labels show.
            std::printf("3y fixed/floating: NPV %.2f base, %.2f term; par coupon %.6f\n", xccy.NPV(false),
                        xccy.NPV(true), xccy.ParCoupon(true, false));
            // The first true selects the base leg here and in LegPVs. The two results are read
            // with one index and the loop is bounded by the dates alone, so both calls must name
            // the same leg.
            const std::vector<kez::Date> dates = xccy.LegPaymentDates(true);
            const std::vector<double> pvs = xccy.LegPVs(true, true);
            for (std::size_t i = 0; i < dates.size(); ++i)
                std::printf("base leg %s  PV in term currency %.2f\n", dates[i].ToString("-").c_str(), pvs[i]);
        }
        section("Caplet volatilities stripped from cap quotes, and a cap priced on them");
        {
            // Par volatilities by strike (rows) and cap term (columns) on a 3M index.
            const kez::Date capRef(15, 1, 2025);
            // The curve reaches 15 years, well past the longest cap term of 5.
            const kez::YieldCurve capCurve(capRef, {capRef.Advance(1, kez::Years), capRef.Advance(15, kez::Years)},
                                           {0.028, 0.034}, kez::Continuous, 1, 2);
            const std::vector<double> strikes{0.02, 0.03, 0.04};
            const std::vector<kez::Period> terms{kez::Period("1Y"), kez::Period("2Y"), kez::Period("3Y"),
                                                 kez::Period("5Y")};
            // Three rows for the strikes and four columns for the terms, so the shape has to
            // follow the two vectors above. For example, the last entry of the second row, 0.195,
            // is the 5Y cap struck at 3%.
            const kez::VolMatrix quotes{{0.24, 0.23, 0.22, 0.21}, {0.21, 0.205, 0.20, 0.195}, {0.22, 0.215, 0.21, 0.20}};
            const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
            // The same curve is given twice, so projection and discounting agree. The result holds
            // a volatility per caplet and serves below as the volatility source of a cap.
            const kez::CapVolStripping strip(capRef, kez::Period("2D"), kez::Period("2D"), kez::Period("3M"), strikes,
                                             terms, quotes, capCurve, capCurve, kez::Calendar(), act365, 0, 0, 0, 2, 0,
                                             kez::ETOVolStripping(), 0);
            // Index 6 is the seventh fixing and the access is unchecked. Cap terms up to 5Y on a
            // 3M index give well over seven; shortening the terms to 1Y would leave too few.
            const kez::Date fixing = strip.FixingDates()[6];
            std::printf("%d caplets; at %s: vol %.4f at 3%%, ATM vol %.4f\n", strip.CapletCount(),
                        fixing.ToString("-").c_str(), strip.YieldVolAtTandK(fixing, 0.03), strip.YieldATMVolAtT(fixing));
            // Three years at four periods a year make twelve caplets. The cap ends in April 2028,
            // inside the five years that the stripped volatilities cover, and its strike of 3% is
            // one of the quoted strikes.
            kez::CapFloor cap(1, capRef, kez::Date(17, 4, 2025), kez::Date(17, 4, 2028), 4, 0.03, 0, false, capCurve,
                              strip, 0, act365, 1e6, kez::Calendar());
            std::printf("3y quarterly cap at 3%% on 1e6: %.2f over %d caplets\n", cap.Price(), cap.NumCaplets());
        }
        section("Swaption priced off a volatility cube");
        {
            // Smiles in percent on 1Y/2Y/5Y expiries by 2Y/5Y/10Y tenors at -100..100 bp, an ATM grid,
            // and a 1Y x 5Y payer struck 50 bp out of the money, its volatility read from the cube.
            const kez::Date cubeRef(15, 1, 2025);
            const kez::YieldCurve cubeCurve(cubeRef, {cubeRef.Advance(1, kez::Years), cubeRef.Advance(30, kez::Years)},
                                            {0.028, 0.034}, kez::Continuous, 1, 2);
            // Labels and smile rows grow together in the loop below, so row n always belongs to
            // label n. Expiry is the outer loop: 1Yx2Y, 1Yx5Y, 1Yx10Y, then 2Yx2Y and so on, nine
            // rows in all.
            std::vector<std::string> labels;
            kez::SwaptionCube::Grid smile;
            for (const char* e : {"1Y", "2Y", "5Y"})
                for (const char* u : {"2Y", "5Y", "10Y"}) {
                    labels.push_back(std::string(e) + "x" + u);
                    // Five volatilities in percent, one for each offset from -100 to 100 basis
                    // points. Every node gets the same smile.
                    smile.push_back({23.0, 21.4, 20.0, 19.6, 20.1});
                }
            // Rows are expiries and columns tenors, so 1Y by 5Y is the second entry of the first
            // row, 20.0. That equals the middle of the smile row, which keeps the two sources
            // consistent at this node.
            const kez::SwaptionCube::Grid atm{{21.0, 20.0, 19.0}, {20.0, 19.2, 18.5}, {18.6, 18.0, 17.4}};
            const auto cube = boost::make_shared<kez::SwaptionCube>(
                cubeRef, labels, std::vector<double>{-100, -50, 0, 50, 100}, smile,
                std::vector<std::string>{"1Y", "2Y", "5Y"}, std::vector<std::string>{"2Y", "5Y", "10Y"}, atm, true,
                kez::SwaptionCube::LINEAR, 2, kez::DayCounter(kez::DayCounter::Act365Fixed), kez::Calendar(),
                kez::Annual, kez::Quarterly, kez::Quarterly, cubeCurve);
            const kez::Date expiry(15, 1, 2026);
            // The forward swap rate that the cube takes as at the money. The strike of the
            // swaption and the offset into the smile are both measured from it.
            const double F = cube->atmStrike(expiry, kez::Period("5Y"));
            // The expiry and tenor are a node of the cube and 50 basis points is a smile column,
            // so little or no interpolation is needed: the last figure should be close to 19.6.
            // Volatilities here are in percent, unlike the fractions in most other sections.
            std::printf("1Y x 5Y: forward %.6f, ATM vol %.3f%%, vol at F + 50bp %.3f%%\n", F,
                        cube->atmVol(expiry, kez::Period("5Y")), cube->getVol(F + 0.005, expiry, kez::Period("5Y")));
            const kez::Calendar plain;
            // The underlying swap begins on the value date that follows the expiry, not on the
            // expiry itself. Its end is counted five years from this start, so that its length
            // matches the 5Y tenor read from the cube.
            const kez::Date start = plain.ValueDate(expiry, true);
            // Struck at F + 0.005, the 50 basis points out of the money for a payer. The four
            // curve slots all get the cube's own curve, which keeps the swap's forward in line
            // with F.
            const kez::VanillaSwap underlying(
                cubeRef, start, plain.AddPeriod(start, kez::Period("5Y"), kez::Actual, false, false), F + 0.005, plain,
                kez::Annual, kez::DayCounter(kez::DayCounter::Act365Fixed), false, kez::Quarterly,
                kez::DayCounter(kez::DayCounter::Act365Fixed), cubeCurve, cubeCurve, cubeCurve, cubeCurve,
                boost::make_shared<kez::Calendar>(plain), -99.9, -99.9, 1, kez::Once, 100.0, "", 2, 0.0,
                kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, -1, true, 0, 4, plain, plain, false, 0, 0,
                false, false, false, std::vector<double>(), 1.0);
            kez::Black76Swaption payer(underlying, expiry, 0.0, false, -1, cubeRef, 0);
            // An adapter that presents the cube under a surface name. The same name, DEMO, is
            // passed to Price and Vega below and has to match.
            const auto surface = boost::make_shared<kez::SwaptionCubeVolSurface>("DEMO", cube);
            // The pricing calls take shared pointers, so the local curve is copied once and used
            // for all four curve arguments.
            const auto c = boost::make_shared<kez::YieldCurve>(cubeCurve);
            std::printf("payer 1Y x 5Y at %.4f%%: price %.6f per unit notional at vol %.4f, vega %.6f\n",
                        100.0 * payer.Strike(), payer.Price(c, c, c, c, surface, "DEMO", ""),
                        payer.SurfaceVolatility(), payer.Vega(c, c, c, c, surface, "DEMO", ""));
        }
        section("Fixed-rate bond from a yield and on the swap curve (5y semiannual 3.5%, ActActICMA)");
        {
            kez::FixedRateBond bond(boost::make_shared<kez::Calendar>(), ref, ref.Advance(5, kez::Years),
                                    kez::Semiannual, 0.035, kez::DayCounter(kez::DayCounter::ActActICMA));
            // The coupon of 3.5% is below the yield of 4%, so the price is under par. The bond
            // starts on its pricing date, so nothing has accrued and the dirty and clean prices
            // should agree.
            std::printf("at 4%%: dirty %.6f  clean %.6f  accrued %.6f\n", bond.DirtyPrice(0.04), bond.CleanPrice(0.04),
                        bond.AccruedInterest());
            // A round trip in the other direction: the curve gives a price, and the price gives
            // back the single yield that matches it.
            const double onCurve = bond.Price(swapCurve);
            std::printf("on the swap curve: dirty %.6f, yield %.6f\n", onCurve, bond.Yield(onCurve));
            // The spread is set on the bond and lowers its price by discounting 50 basis points
            // higher. The curve is shared with later sections, so the next line prints its own
            // spread to show that it has not moved.
            bond.ZeroRateSpread(0.005);
            std::printf("50bp over the swap curve: dirty %.6f (curve spread stays %.4f)\n", bond.Price(swapCurve),
                        swapCurve->GetZeroRateSpread());
            // A different constructor, without a calendar and with Act/365 Fixed. The CHN methods
            // that follow use this bond, not the ActActICMA one above, so the two dirty prices at
            // 4% need not be equal.
            kez::FixedRateBond chnBond(ref, ref.Advance(5, kez::Years), kez::Semiannual, 0.035, kez::INTEREST, kez::Date(),
                                       100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
            std::printf("CHN conventions at 4%%: dirty %.6f, duration %.6f, convexity %.4f\n",
                        chnBond.dirtyPriceFromYieldCHN(0.04, true, 0, true), chnBond.DurationCHN(0.04),
                        chnBond.ConvexityCHN(0.04));
        }
        section("Basis swap margin and a single-currency spread curve");
        {
            // Quarterly 3m against quarterly 3m basis swaps from 2025-01-15; the term leg projects
            // and both legs discount at a flat 3 %, the base leg at a flat 3.4 %. The fair base
            // margin of each swap is its quote; the spread curve solves the base projection curve
            // back from those quotes as continuous spreads over the 3 % curve.
            const kez::Date ref(15, 1, 2025);
            const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
            const auto cal = boost::make_shared<kez::Calendar>();
            // Builds a flat curve from a single pillar at one year, while the swaps below run to
            // ten, so it leans on the curve carrying its rate beyond the last pillar. The day
            // counter is set after construction because the constructor call here does not take
            // one.
            const auto flat = [&](double z) {
                auto curve = boost::make_shared<kez::YieldCurve>(ref, std::vector<kez::Date>{kez::Date(15, 1, 2026)},
                                                                 std::vector<double>{z}, kez::Continuous, 1, 2);
                curve->m_dayCounter = act365;
                return curve;
            };
            // Only the base projection uses the 3.4% curve; the market curve fills the remaining
            // slots.
            const kez::YieldCurvePtr market = flat(0.03), base = flat(0.034);
            auto basisSet = boost::make_shared<kez::CalibrationSet>();
            for (int y : {1, 2, 3, 5, 7, 10}) {
                auto swap = boost::make_shared<kez::BasisSwap>(
                    ref, ref, kez::Date(15, 1, 2025 + y), 0.0, cal, kez::Quarterly, act365, kez::Quarterly, act365,
                    nullptr, 0, 0, 1e6, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing,
                    kez::ModifiedFollowing, false, false, 0.0, true, 0, 0, cal, cal, true, 0, 0, cal, cal, 0, 0);
                // The constructor was given dates, so the tenor is filled in by hand, before the
                // swap joins the calibration set.
                swap->m_tenor = kez::Period(y, kez::Years);
                // Order matters: the fair margin is computed first, then stored as the quote, and
                // the value printed next should be close to zero. The base leg projects 40 basis
                // points more than the term leg, so its margin comes out at about -40.
                const double margin = swap->FairValue(base, market, market, market, 1.0);
                swap->Quote(margin);
                std::printf("%2dy basis swap: fair base margin %8.3f bp, value there %.2e\n", y, 1e4 * margin,
                            swap->Price(base, market, market, market));
                // Added after Quote, so the set holds the swap with its fair margin as the target
                // to solve for.
                basisSet->add(swap);
            }
            // Solves the base projection curve back from the six margins. The loop below should
            // print 0.034 at each tenor, the level that the margins were made from.
            const kez::SingleCurrencySpreadCurve spreadCurve(ref, basisSet, market, 5, 2, true, 1, nullptr, market,
                                                             market, market, 0);
            for (int y : {1, 5, 10})
                std::printf("spread curve zero rate at %2dy: %.6f\n", y,
                            spreadCurve.ZeroRate(kez::Date(15, 1, 2025 + y), act365, true, kez::Continuous));
        }
        section("Saving and restoring the swap curve with its swaps (flat key map and property tree)");
        {
            // Two stored forms of the same curve, each restored into its own object, so an error
            // in one form shows as a difference in one column.
            const kez::FlatMap map = kez::saveToMap(*swapCurve);
            const boost::property_tree::ptree tree = kez::saveToPtree(*swapCurve);
            // Empty curves that the load calls fill in place. They must be loaded before any
            // query.
            kez::SwapCurve fromMap, fromTree;
            kez::loadFromMap(fromMap, map);
            kez::loadFromPtree(fromTree, tree);
            std::printf("%zu flat keys; DF(5y) saved %.12f, from map %.12f, from tree %.12f\n", map.size(),
                        swapCurve->DiscountFactor(ref.Advance(5, kez::Years)),
                        fromMap.DiscountFactor(ref.Advance(5, kez::Years)),
                        fromTree.DiscountFactor(ref.Advance(5, kez::Years)));
            // A shared pointer that does not own its target: fromTree lives on the stack, so the
            // deleter does nothing. Without it the pointer would try to delete a local object. It
            // is declared after fromTree and so goes away first.
            const kez::YieldCurvePtr restored(&fromTree, [](kez::YieldCurve*) {});
            // The swaps came back inside the curve's own portfolio. Valuing them on the restored
            // curve should again give about zero, which tests the instruments and the curve
            // together.
            for (const auto& swap : fromTree.m_instrumentsPortfolio->m_vanillaSwapObjects)
                std::printf("restored swap to %s  NPV on the restored curve %.2e\n",
                            swap->EndDate().ToString("-").c_str(), swap->Price(nullptr, restored, restored, restored, 1.0));
        }
        section("Overnight-rate curve from OIS quotes (Act/360, annual periods, flat overnight rates between maturities)");
        {
            // Overnight index swaps come filled from their flat key maps, as a stored calibration set
            // gives them back.
            const kez::Date oisRef(2, 1, 2025);
            const auto oisCalendar = boost::make_shared<kez::Calendar>();
            auto oisSet = boost::make_shared<kez::CalibrationSet>();
            // A vector of pairs keeps the order of maturity, which a map keyed by the tenor text
            // would not.
            const std::vector<std::pair<std::string, double>> oisQuotes{
                {"1M", 0.0430}, {"3M", 0.0425}, {"6M", 0.0410}, {"1Y", 0.0390}, {"2Y", 0.0365}, {"5Y", 0.0350}};
            for (const auto& [tenor, quote] : oisQuotes) {
                // The tenor is added first and the result then moved to a business day by the
                // Following rule. The loop below adjusts its anniversaries the same way, so that
                // the two can be compared.
                const kez::Date end =
                    oisCalendar->Adjust(oisCalendar->Advance(oisRef, kez::Period(tenor), false, false), kez::Following);
                std::vector<std::string> dates{oisRef.ToISOString()};
                // Adds each anniversary that falls strictly before the end, which is then appended
                // once on its own. 5Y gives the start, four anniversaries and the end, six dates;
                // 1M skips the loop and keeps two. With <= the end date would appear twice.
                for (int k = 1; oisCalendar->Adjust(oisRef.Advance(k, kez::Years), kez::Following) < end; ++k)
                    dates.push_back(oisCalendar->Adjust(oisRef.Advance(k, kez::Years), kez::Following).ToISOString());
                dates.push_back(end.ToISOString());
                // Each value is a list of text, even for single numbers, so the quote goes through
                // NumberToText. The two schedules, oi_s1 and oi_s2, get the same dates, which
                // gives both legs the same periods.
                kez::FlatMap map{{"oi_s1:m_dates", dates},
                                 {"oi_s2:m_dates", dates},
                                 {"oi:m_settlementDate", {oisRef.ToISOString()}},
                                 {"oi:m_valueDate", {oisRef.ToISOString()}},
                                 {"oi:m_dayCount", {"Act360"}},
                                 {"oi:m_tenor", {tenor}},
                                 {"oi:m_notional", {"1000000"}},
                                 {"oi:m_fixedRate", {kez::NumberToText(quote)}},
                                 {"oi:m_currency", {"USD"}}};
                auto swap = boost::make_shared<kez::OvernightIndexSwap>();
                // A fresh list for each swap, so that nothing noted while reading one map carries
                // over to the next.
                kez::WrittenObjectList written;
                swap->fromMap(map, written, "");
                oisSet->add(swap);
            }
            const auto overnight = boost::make_shared<kez::OvernightRateCurve>(
                oisRef, oisSet, 2, std::vector<int>{0}, 10, std::vector<kez::Date>(), std::vector<kez::Date>(),
                std::vector<double>(), std::vector<kez::Date>(), kez::YieldCurvePtr(), kez::YieldCurvePtr(),
                kez::YieldCurvePtr(), kez::YieldCurvePtr(), 1.0, kez::OvernightRateCurve::OverrideMap(),
                std::vector<kez::Date>(), oisCalendar, kez::DayCounter(kez::DayCounter::Act360), true, 0.0, 5e-6,
                false);
            // The curve's pointer to itself, used below in the slots that want a shared curve
            // pointer.
            const kez::YieldCurvePtr on = overnight->m_selfPtr;
            // The swap's fixed rate is the quote it was filled with, so the fair rate beside it
            // should agree. The overnight rate is asked one day before the end date because that
            // day still lies in the stretch set by this swap; the end date itself begins the next
            // one.
            for (const auto& swap : oisSet->m_overnightIndexSwaps)
                std::printf("%-3s quote %.4f%%  fair rate %.6f%%  overnight rate to maturity %.6f%%\n",
                            swap->Label().c_str(), 100.0 * swap->m_fixedRate,
                            100.0 * swap->FairValue(on, on, on, on, 1.0),
                            100.0 * overnight->OvernightRate(swap->EndDate() - 1));
        }
        section("Bond curve from bond yields and its spread over the swap curve");
        {
            const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
            std::vector<kez::Date> maturities;
            for (int y : {1, 2, 3, 5, 7, 10})
                maturities.push_back(ref.Advance(y, kez::Years));
            // Maturities, frequencies and the two rate lists each hold six entries and pair up by
            // position. Adding a maturity means extending all four, including the count of 6.
            const kez::FixedRateBondCurveData bonds(ref, maturities, std::vector<int>(6, kez::Annual),
                                                    {0.03, 0.032, 0.034, 0.036, 0.038, 0.04},
                                                    {0.031, 0.033, 0.0345, 0.037, 0.039, 0.0405}, act365, true, {}, {},
                                                    kez::Calendar());
            const kez::BondCurve bondCurve(ref, kez::CalibrationSet({bonds}), 1, 2, act365, false);
            // Compares the bond curve with the swap curve of the earlier section, so these figures
            // move when the swap quotes above are changed.
            const kez::BondSpreadCurve spreads(*swapCurve, ref, bondCurve);
            // The par rate is a fraction and is scaled by 100 for printing, while both spreads are
            // printed as returned, already in basis points.
            for (const kez::Date& d : maturities)
                std::printf("%s: DF %.6f  par %.4f%%  par spread %7.2f bp  zero spread %7.2f bp\n",
                            d.ToString("-").c_str(), bondCurve.DiscountFactor(d), 100.0 * bondCurve.ParRate(d),
                            spreads.yieldSpread(d), spreads.zeroSpread(d));
        }
        section("Saving and restoring a bond set, and the bond curve rebuilt from it");
        {
            const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
            const kez::FixedRateBondCurveData bonds(
                ref, {ref.Advance(1, kez::Years), ref.Advance(3, kez::Years), ref.Advance(5, kez::Years)},
                std::vector<int>(3, kez::Annual), {0.025, 0.035, 0.04}, {0.028, 0.036, 0.042}, act365, true, {}, {},
                kez::Calendar());
            // Hides the calibration set of the short-end section until the end of this block. It
            // holds three bonds, of 1, 3 and 5 years.
            const kez::CalibrationSet set({bonds});
            const kez::FlatMap map = kez::saveToMap(set);
            const boost::property_tree::ptree tree = kez::saveToPtree(set);
            kez::CalibrationSet fromMap, fromTree;
            kez::loadFromMap(fromMap, map);
            kez::loadFromPtree(fromTree, tree);
            // at() throws if the key is absent, and the handler at the end of the block would then
            // report it, so this line also checks the naming of the keys. The stored value is a
            // list, hence front().
            std::printf("%zu flat keys, %zu bonds in the tree; settlement of the first: %s\n", map.size(),
                        tree.get_child("m_FixedRateBondObjects").size(),
                        map.at("cs_fb1:m_settlement").front().c_str());
            // The three curves are built with identical arguments and differ just in the source of
            // the bonds. The columns printed below should therefore agree to all eight decimals.
            const kez::BondCurve saved(ref, set, -1, 2, act365, false);
            const kez::BondCurve restoredMap(ref, fromMap, -1, 2, act365, false);
            const kez::BondCurve restoredTree(ref, fromTree, -1, 2, act365, false);
            for (int y : {1, 3, 5}) {
                const kez::Date d = ref.Advance(y, kez::Years);
                std::printf("%s: DF saved %.8f  from map %.8f  from tree %.8f\n", d.ToString("-").c_str(),
                            saved.DiscountFactor(d), restoredMap.DiscountFactor(d), restoredTree.DiscountFactor(d));
            }
        }
        section("Bond future and repo");
        {
            const kez::Date today(10, 1, 2025);
            const auto cny = boost::make_shared<kez::Calendar>("CNY");
            const auto plain = boost::make_shared<kez::Calendar>();
            const kez::DayCounter icma(kez::DayCounter::ActActICMA);
            // The contract is for March 2025 with a 3% coupon, looked at from 10 January. Its
            // delivery and last trading dates are worked out with the CNY calendar, while the
            // bonds below use a plain one.
            kez::BondFuture future(cny, today, kez::Period("10Y"), kez::Date(1, 3, 2025), 0.03, 2, icma, 1e7);
            std::vector<kez::FixedRateBondPtr> basket;
            // The coupons lie below, at and above the 3% of the contract. A conversion factor
            // compares a bond with that coupon, so the three factors should fall below, near and
            // above 1.
            for (const auto& [coupon, maturity] : std::vector<std::pair<double, kez::Date>>{
                     {0.025, kez::Date(15, 8, 2034)}, {0.03, kez::Date(15, 11, 2034)}, {0.04, kez::Date(19, 3, 2035)}})
                basket.push_back(
                    boost::make_shared<kez::FixedRateBond>(plain, today, maturity, kez::Semiannual, coupon, icma));
            // The basket has to be in place before the cheapest bond or a fair value is asked for,
            // as both choose among these bonds.
            future.SetDeliverableBonds(basket);
            std::printf("%s: delivery %s, last trading %s, tick value %g\n", future.ContractCode().c_str(),
                        future.DeliveryDate().ToISOString().c_str(), future.LastTradingDate().ToISOString().c_str(),
                        future.TickValue());
            for (const auto& bond : basket)
                std::printf("  %.2f%% %s: conversion factor %.8f\n", 100.0 * bond->m_coupon,
                            bond->MaturityDate().ToISOString().c_str(), future.ConversionFactor(bond, kez::Date()));
            // One pillar twenty years out, which covers the longest bond, maturing in March 2035,
            // and makes the curve flat at 1.8%.
            auto curve = boost::make_shared<kez::YieldCurve>(today, std::vector<kez::Date>{kez::Date(10, 1, 2045)},
                                                             std::vector<double>{0.018}, kez::Continuous, 1, 2);
            curve->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
            const kez::FixedRateBondPtr ctd = future.CheapestToDeliver(curve, kez::Date());
            // Position details are passed as text under named attributes. They are set before
            // Price, which gives the value of the position; FairValue gives a price for the
            // contract.
            future.SetAttribute("fut_open_price", "110.3");
            future.SetAttribute("fut_contracts", "2");
            std::printf("cheapest: %.2f%% %s, fair value %.6f, position value %.2f\n", 100.0 * ctd->m_coupon,
                        ctd->MaturityDate().ToISOString().c_str(), future.FairValue(curve), future.Price(curve));

            // The first date, 3 February, falls inside the term that runs from 2 January to 2
            // April. So 32 of the 90 days have passed, and the accrual covers part of the
            // interest. The bond underneath is the first of the basket, the 2.5% one.
            const kez::RepurchaseProduct repo(kez::Date(3, 2, 2025), kez::Date(2, 1, 2025), kez::Date(2, 4, 2025), 0.02,
                                              0.025, kez::DayCounter(kez::DayCounter::Act360), 1e6, 2, 95.0, basket[0],
                                              101.5, 3, *cny, 0);
            std::printf("repo: start %.2f, end %.2f, interest %.2f, accrual %.4f, NPV %.4f\n", repo.StartNominal(),
                        repo.EndNominal(), repo.Interest(), repo.Accrual(), repo.NPV());
        }
        section("Overnight/term basis swap: the margin over daily-compounded overnight against 3M");
        {
            const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
            const auto calendar = boost::make_shared<kez::Calendar>();
            auto onSet = boost::make_shared<kez::CalibrationSet>();
            // A single overnight quote of 4% is the whole calibration set, so the curve extends
            // that one rate over the two years of the swap.
            onSet->add(boost::make_shared<kez::OvernightRate>(act365, ref, calendar->AddBusinessDays(ref, 1), 0.04));
            const auto onCurve = boost::make_shared<kez::OvernightRateCurve>(
                ref, onSet, 2, std::vector<int>{0}, 10, std::vector<kez::Date>(), std::vector<kez::Date>(),
                std::vector<double>(), std::vector<kez::Date>(), kez::YieldCurvePtr(), kez::YieldCurvePtr(),
                kez::YieldCurvePtr(), kez::YieldCurvePtr(), 1.0, kez::OvernightRateCurve::OverrideMap(),
                std::vector<kez::Date>(), calendar, act365, true, 0.0, 5e-6, false);
            auto term = boost::make_shared<kez::YieldCurve>(ref, std::vector<kez::Date>{ref.Advance(1, kez::Years)},
                                                            std::vector<double>{0.0425}, kez::Continuous, 1, 2);
            term->m_dayCounter = act365;
            std::vector<kez::Date> quarters;
            // Nine dates, three months apart, bound eight periods. The leg below depends on these
            // counts.
            for (int q = 0; q <= 8; ++q) quarters.push_back(calendar->Adjust(ref.Advance(3 * q, kez::Months), kez::Following));
            // Builds one floating leg on the shared schedule; side is -1 for one leg and 1 for the
            // other. Vector lengths follow the schedule: nine notionals, one per date, but eight
            // margins and eight index tenors, one per period. A change in the number of quarters
            // must change all three.
            const auto leg = [&](int side) {
                return kez::FloatingLeg(kez::Date(), kez::Schedule(quarters), side, std::vector<double>(9, 1e6), act365,
                                        std::vector<double>(8, 0.0), false, calendar,
                                        std::vector<kez::Period>(8, kez::Period("3M")), 0, -99.0, -99.0, false, 0, 0,
                                        {}, -1, false, true, 0, 0, nullptr, nullptr, false, false, kez::COMP_NONE,
                                        kez::STUB_NONE, kez::STUBRATE_CLOSEST, kez::Following, false, false,
                                        kez::NoFrequency, act365);
            };
            // This swap is put together member by member, so the legs and the settlement date have
            // to be set before FairValue. The base leg wraps a plain floating leg to turn its
            // periods into compounded overnight ones; the term leg uses the plain form.
            kez::OvernightRateLiborBasisSwap swap;
            swap.m_baseLeg = boost::make_shared<kez::OvernightRateLinkedLeg>(leg(-1), true, 0, std::map<kez::Date, double>());
            swap.m_termLeg = boost::make_shared<kez::FloatingLeg>(leg(1));
            swap.m_settlementDate = ref;
            const kez::YieldCurvePtr on = onCurve;
            // Only the third curve is the 4.25% one; the overnight curve fills the rest,
            // discounting included. The quarterly rates are about 4.02% and 4.27%, so the margin
            // that levels the legs is about 25 basis points.
            const double margin = swap.FairValue(on, on, term, on, 1.0);
            // Stores the fair margin as the quote, so the price printed next should be close to
            // zero.
            swap.Quote(margin);
            std::printf("2Y overnight 4%% vs 3M at 4.25%% cc: fair margin %.4f bp, value there %.2e\n", 1e4 * margin,
                        swap.Price(on, on, term, on, 1.0));
        }
    } catch (const std::exception& e) {
        // Three handlers close this block because thrown text, as a C string or a std::string,
        // shares no base with std::exception. A type without a handler here would end the program
        // without a message from this code.
        std::cerr << "demo failed: " << e.what() << "\n";
        return 1;
    } catch (const char* text) {
        std::cerr << "demo failed: " << text << "\n";
        return 1;
    } catch (const std::string& text) {
        std::cerr << "demo failed: " << text << "\n";
        return 1;
    }
    // Bond risk: Z-spread, key-rate durations and return contribution of a 5-year CHN bond.
    try {
        // The horizon is one year after settlement and is used by the return figures at the end of
        // the block.
        const kez::Date settle(15, 3, 2025), horizon(15, 3, 2026);
        kez::FixedRateBond bond(settle, kez::Date(15, 6, 2030), kez::Semiannual, 0.04, kez::INTEREST, kez::Date(),
                                100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
        // The single pillar lies 10000 days out, over 27 years, so all cash flows up to June 2030
        // fall before it on a flat 3%.
        kez::YieldCurve curve(settle, std::vector<kez::Date>{settle + 10000}, std::vector<double>{0.03},
                              kez::Continuous, 1, 2);
        curve.m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
        // The bond's yield of 4% is above the 3% curve, so the spread is positive. It comes back
        // as a fraction and is shown in basis points.
        std::printf("\n== Bond risk ==\nZ-spread at 4%%: %.4f bp\n", 10000.0 * bond.ZSpread(0.04, curve));
        const std::vector<kez::Period> tenors{kez::Period("1Y"), kez::Period("2Y"), kez::Period("3Y"),
                                              kez::Period("5Y"), kez::Period("7Y"), kez::Period("10Y")};
        // One sensitivity per tenor, in the same order, which the loop uses to label them. The
        // bond matures a little over five years after settlement, so the 10Y entry should be close
        // to zero while 7Y can still pick up part of the last payment.
        const std::vector<double> krd = bond.KeyRateDuration(curve, tenors, true);
        for (std::size_t i = 0; i < krd.size(); ++i)
            std::printf("key-rate duration %-3s %.4f\n", tenors[i].ToString().c_str(), krd[i]);
        // Splits the return up to the horizon into separate parts: passing time at an unchanged 3%
        // yield, the move from 3% to 3.5%, the coupons paid, and what they earn when reinvested at
        // 2%. A rising yield makes the second part negative.
        std::printf("return to %s at 3%% -> 3.5%%: convergence %.4f, market move %.4f, paid interest %.4f, "
                    "reinvestment at 2%% %.4f\n",
                    horizon.ToString("-").c_str(), bond.RCConvergence(0.03, horizon),
                    bond.RCMarketMove(0.03, 0.035, horizon), bond.RCPaidInterest(horizon),
                    bond.RCReinvestReturn(horizon, 0.02));
    } catch (const std::exception& e) {
        std::cerr << "bond risk demo failed: " << e.what() << "\n";
        return 1;
    }
    // Heston: 16 calls (four expiries, strikes 90 to 120) priced at known parameters with a 1% band,
    // calibrated back with a hold-out quarter of the quotes.
    try {
        section("Heston calibration");
        // The order is kappa, theta, sigma, rho and the square root of v0, as in the output below.
        // The last is a volatility: 0.06 means a starting variance of 0.0036.
        const std::vector<double> truth{1.5, 0.05, 0.08, -0.4, 0.06};
        kez::HestonInput input;
        input.spot = 100;
        // The same code, 2, is passed to HestonPrices both here and at the end. It has to agree,
        // or the model would be fitted to prices made under another setting.
        input.assetClass = 2;
        // Four maturities by four strikes, flattened into two parallel vectors of 16. The
        // remaining inputs are then sized from the strikes, so adding a strike or maturity needs
        // no other change to them.
        for (int days : {91, 182, 365, 730})
            for (double strike : {90.0, 100.0, 110.0, 120.0}) {
                input.maturities.push_back(days / 365.0);
                input.strikes.push_back(strike);
            }
        const std::size_t n = input.strikes.size();
        input.optionTypes.assign(n, 0);
        input.underlyings.assign(n, 100.0);
        input.domesticRates.assign(n, 0.03);
        input.foreignRates.assign(n, 0.01);
        kez::CarrMadanSettings settings;
        // The quotes come from the model itself at known parameters, so a good calibration should
        // come back near truth. Market quotes would not offer such a check.
        input.midPrices = kez::HestonModel::HestonPrices(truth, input.strikes, input.maturities, input.underlyings,
                                                         input.domesticRates, input.foreignRates, 2,
                                                         input.optionTypes, settings);
        for (double mid : input.midPrices) {
            input.bidPrices.push_back(0.99 * mid);
            input.askPrices.push_back(1.01 * mid);
        }
        // Same order as truth and deliberately not equal to it: kappa starts at 1 against 1.5 and
        // rho at -0.5 against -0.4, so the optimiser has something to do.
        input.initialGuess = {1, 0.05, 0.05, -0.5, 0.05};
        kez::HestonModel model(input, 6, "", "data/vAdovaz");
        // The result holds at least seven numbers: the five parameters in the order of truth, then
        // the two hold-out errors read from positions 5 and 6.
        const std::vector<double> fit = model.HestonCalibration(3);
        std::printf("kappa %.4f theta %.4f sigma %.4f rho %.4f sqrt(v0) %.4f\n", fit[0], fit[1], fit[2], fit[3],
                    fit[4]);
        std::printf("hold-out price error %.5f, outside the bid-ask band %.5f\n", fit[5], fit[6]);
        // Spot 100, one year, rates 3% and 1%, as in the quotes. The simulator returns 1000 paths
        // and as many antithetic ones, two sets of the same length.
        const kez::HestonPaths paths = model.HestStockPathSimulator(100, 1, 0.03, 0.01, 100, 1000, {}, 7u);
        double payoff = 0;
        // Takes the last point of each path and of its antithetic partner as the final price and
        // adds both call payoffs at strike 100. That makes 2000 payoffs, the divisor used below;
        // changing the path count means changing that divisor.
        for (std::size_t i = 0; i < paths.paths.size(); ++i)
            payoff += std::max(paths.paths[i].back() - 100, 0.0) + std::max(paths.antitheticPaths[i].back() - 100, 0.0);
        // Both figures use the fitted parameters, so they should be close whatever the quality of
        // the fit. What separates them is simulation noise and the time steps of the paths.
        std::printf("1Y ATM call: Fourier %.4f, 2000 simulated paths %.4f\n",
                    kez::HestonModel::HestonPrices(fit, {100}, {1}, {100}, {0.03}, {0.01}, 2, {0}, settings)[0],
                    std::exp(-0.03) * payoff / 2000.0);
    } catch (const std::exception& e) {
        std::cerr << "Heston demo failed: " << e.what() << "\n";
        return 1;
    } catch (const char* text) {
        std::cerr << "Heston demo failed: " << text << "\n";
        return 1;
    }
    // Local volatility of a future: flat forward 80, 3% curve, puts 60/70 and calls 80/90/100 on three
    // expiries priced by Black-76 from a volatility quadratic in ln(K/F) and T, fitted back by Dupire.
    try {
        const kez::Date ref(6, 1, 2025);
        // Coefficients in the order x, T, x squared, T squared, x times T, constant. Written in
        // the order that the formula below uses, so that the fitted parameters can be read against
        // them.
        const std::vector<double> beta{-0.1, 0.02, 0.3, -0.005, 0.01, 0.2};
        std::vector<kez::Date> expiries;
        std::vector<std::int32_t> types;
        std::vector<double> strikes, premiums;
        for (int days : {91, 182, 364})
            for (double K : {60.0, 70.0, 80.0, 90.0, 100.0}) {
                // Log-moneyness is taken against the forward of 80, so x is 0 for the middle
                // strike. At K = 60 and 91 days x = -0.2877 and T = 0.2493, which gives a
                // volatility of 0.2576; at K = 80 it is 0.2047.
                const double T = days / 365.0, x = std::log(K / 80.0);
                const double vol = beta[0] * x + beta[1] * T + beta[2] * x * x + beta[3] * T * T + beta[4] * x * T + beta[5];
                expiries.push_back(ref + days);
                types.push_back(K < 80 ? 1 : 0);
                strikes.push_back(K);
                // types.back() reads the option type pushed two lines earlier, so that push has to
                // come before this one. The strike at the forward, 80, counts as a call.
                premiums.push_back(kez::BSVanilla::FutureOptPrice(types.back(), K, 80.0, 0.03, vol, T));
            }
        std::vector<kez::Date> pillars;
        for (int days : {365, 730, 1825, 3650}) pillars.push_back(ref + days);
        const kez::YieldCurve rates(ref, pillars, std::vector<double>(pillars.size(), 0.03), kez::Continuous, 1, 2);
        // The forward curve has 80 at 30 and at 400 days, which spans the three expiries from 91
        // to 364 days, so each sees the flat forward that the premiums were priced on.
        const kez::LocalVol lv(ref, expiries, types, strikes, premiums, rates,
                               kez::ForwardCurve(ref, {ref + 30, ref + 400}, {80.0, 80.0}, 2), 4, 6, "",
                               kez::Calendar(), 0, ref + 2, {}, 3, false, {});
        std::printf("\n== Local volatility (Future, Dupire) ==\nparameters:");
        for (double p : lv.Parameters()) std::printf(" %.6g", p);
        // At this strike and expiry the input quadratic gives 0.2017. That is an implied
        // volatility; a local volatility from Dupire's formula generally differs from it when the
        // surface is not flat.
        std::printf("\nvolatility at 90, %s: %.12f\n", (ref + 182).ToISOString().c_str(), lv.GetVolatility(90, ref + 182));
    } catch (const std::exception& e) {
        std::cerr << "Local volatility demo failed: " << e.what() << "\n";
        return 1;
    } catch (const char* text) {
        std::cerr << "Local volatility demo failed: " << text << "\n";
        return 1;
    }
    // FX volatility surface: USD/CNY from ATM, risk reversals and butterflies at 3M and 1Y, with
    // the forward read from the points curve or implied from the two money-market curves.
    try {
        const kez::Date ref(15, 1, 2025);
        const std::vector<kez::Date> pillars{kez::Date(15, 1, 2026), kez::Date(15, 1, 2027)};
        // USD at 4.5% against CNY at 2% implies a one-year forward of 7.10 * exp(-0.025) = 6.9247.
        // The points curve below says 7.10 - 1800 / 10000 = 6.92, so the two sources agree closely
        // but not exactly.
        const kez::YieldCurve usd(ref, pillars, std::vector<double>{0.045, 0.045}, kez::Continuous, 1, 2);
        const kez::YieldCurve cny(ref, pillars, std::vector<double>{0.02, 0.02}, kez::Continuous, 1, 2);
        const std::vector<kez::Period> pointTenors{kez::Period("1M"), kez::Period("1Y"), kez::Period("2Y")};
        const kez::FXForwardPointsCurve points(ref, pointTenors, std::vector<double>(3, -1800.0), 7.10, 2,
                                               kez::Calendar(), "USD/CNY", 10000.0);
        const std::vector<kez::Period> tenors{kez::Period("3M"), kez::Period("1Y")};
        // One row per label and one column per tenor, so the rows must keep the order of the
        // labels below. For example, 0.02 in the second row is the 1Y risk reversal at 25 delta.
        const kez::XMatrix quotes(std::vector<std::vector<double>>{
            {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
        const std::vector<std::string> labels{"ATM", "25RR", "25BF", "10RR", "10BF"};
        std::printf("\n== FX volatility surface (USD/CNY 7.10) ==\n");
        // The loop changes a single constructor argument, the target. Comparing the two printed
        // lines shows which of forward, USD rate and CNY rate is taken from the inputs and which
        // is implied from the others.
        for (int target : {1, 3}) {
            const kez::FXVolSurface surface(ref, 7.10, tenors, labels, quotes, usd, cny, kez::Calendar(), 0, 0, 2,
                                            points, false, false, kez::Date(), target, "USD/CNY", 2);
            const kez::Date delivery = surface.m_deliveryDates.back();
            std::printf("target %d, delivery %s: forward %.6f, points %.4f, USD rate %.6f, CNY rate %.6f\n", target,
                        delivery.ToISOString().c_str(), surface.GetForward(delivery, true, false),
                        surface.GetForwardPoint(delivery, true, false), surface.GetForeignRate(delivery, true, false),
                        surface.GetDomesticRate(delivery, true, false));
            // The volatility output is printed for the first target only; for 3 the loop prints
            // its forward line and stops here.
            if (target != 1) continue;
            // Volatilities are stored with one column per delta label, the other way round from
            // the quotes. Within a column, entry 0 is the 3M expiry and entry 1 the 1Y expiry.
            for (std::size_t i = 0; i < surface.m_deltaStrings.size(); ++i)
                std::printf("  %-4s %.4f %.4f\n", surface.m_deltaStrings[i].c_str(), surface.m_volatilities.column(i)[0],
                            surface.m_volatilities.column(i)[1]);
            // One date before the first expiry, one between the two and one beyond the last, so
            // the line shows both interpolation in time and what happens outside the quotes.
            for (const kez::Date& d : {kez::Date(14, 2, 2025), kez::Date(4, 8, 2025), kez::Date(15, 7, 2026)})
                std::printf("  ATM vol %s: %.6f\n", d.ToISOString().c_str(), surface.GetATMVol(d));
            // The smile at the 1Y expiry: the strikes of the labels and volatilities across strikes.
            const kez::Date expiry = surface.m_expiryDates.back();
            std::printf("  smile %s (cubic spline in strike):\n", expiry.ToISOString().c_str());
            for (const char* label : {"10P", "25P", "ATM", "25C", "10C"}) {
                // The strike is solved from the label first and the volatility then read at that
                // strike, so each printed pair is a point of the smile.
                const double strike = surface.GetStrike(label, expiry, 0.0);
                std::printf("    %-4s strike %.6f vol %.6f\n", label, strike, surface.GetVolatility(strike, expiry, 0.0));
            }
            for (double strike : {6.0, 6.5, 7.0, 7.5, 8.0, 8.5})
                std::printf("    strike %.2f vol %.6f\n", strike, surface.GetVolatility(strike, expiry, 0.0));
            // These calls go to the overload that takes text and returns the combination itself.
            // The figures can be set against the 1Y quotes of 0.02 and 0.005.
            std::printf("    25RR %.6f, 25BF %.6f\n", surface.GetVolatility(std::string("25RR"), expiry, 0.0),
                        surface.GetVolatility(std::string("25BF"), expiry, 0.0));
        }
        // Smile code 15: the smile engine (strike natural spline) behind the quote adapter.
        kez::FXVolSurface engine(ref, 7.10, tenors, labels, quotes, usd, cny, kez::Calendar(), 0, 0, 15, points, false,
                                 false, kez::Date(), 1, "USD/CNY", 2);
        // Two dates with different uses: volatilities are asked by expiry, the forward and both
        // rates by delivery. Mixing them up would compile, since both are of type Date.
        const kez::Date expiry = engine.m_expiryDates.back(), delivery = engine.m_deliveryDates.back();
        std::printf("engine form, expiry %s: forward %.6f, USD rate %.6f, CNY rate %.6f, ATM vol %.6f, "
                    "vol at 6.80 %.6f\n",
                    expiry.ToISOString().c_str(), engine.GetForward(delivery, true, false),
                    engine.GetForeignRate(delivery, true, false), engine.GetDomesticRate(delivery, true, false),
                    engine.GetATMVol(expiry), engine.GetVolatility(6.80, expiry, 0.0));
    } catch (const std::exception& e) {
        std::cerr << "FX surface demo failed: " << e.what() << "\n";
        return 1;
    }
    // FX smile: a two-expiry delta-quoted smile engine (strike smiles, smile strangles), its 1Y
    // pillars and the ATM volatility between the expiries.
    try {
        // This engine takes dates as integer serial numbers, so day offsets can be added directly.
        const std::int32_t reference = kez::Date(15, 1, 2025).SerialNumber();
        const std::int32_t spot = kez::Date(17, 1, 2025).SerialNumber();
        const std::int32_t expiry1 = kez::Date(15, 4, 2025).SerialNumber();
        const std::int32_t expiry2 = kez::Date(15, 1, 2026).SerialNumber();
        // Each list has one entry per expiry, 3M first. The deliveries are 90 and 367 days after
        // spot, that is 17 April 2025 and 19 January 2026. The volatility quotes repeat those of
        // the surface in the block above.
        const kez::VolatilitySurface smile(reference, spot, 7.10, false, true, 2, 5, 2, {expiry1, expiry2},
                                           {spot + 90, spot + 367}, {0.095, 0.10}, {0.004, 0.005}, {0.014, 0.018},
                                           {0.015, 0.02}, {0.028, 0.035}, {0.018, 0.02}, {0.04, 0.045}, {0, 0},
                                           {1, 1}, {2, 2}, {}, {}, {}, {});
        std::printf("\n== FX smile ==\n1Y pillars (10P 25P ATM 25C 10C):");
        // Index 1 is the second expiry. Strikes and volatilities have the same layout, so one
        // index reads both, and the values appear in the order given in the heading.
        for (std::size_t i = 0; i < smile.strikeAxis()[1].size(); ++i)
            std::printf(" %.4f@%.2f%%", smile.strikeAxis()[1][i], 100.0 * smile.smileValues()[1][i]);
        // Lies between the two expiries, so both queries interpolate in time. The date is also
        // written out in the text printed below, and the two must be changed together.
        const std::int32_t between = kez::Date(3, 8, 2025).SerialNumber();
        std::printf("\nATM vol on 2025-08-03: %.4f%%, at strike 7.00: %.4f%%\n", 100.0 * smile.ATMVolAtDate(between),
                    100.0 * smile.GetVolatility(7.00, between, 2));
    } catch (const char* text) {
        std::cerr << "FX smile demo failed: " << text << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "FX smile demo failed: " << e.what() << "\n";
        return 1;
    }
    // Bid/ask FX volatility surface: the same quotes with the ATM 0.1 % below and above, spots
    // 7.095/7.105, points -1810/-1790, USD rates implied from the points and the CNY pair.
    try {
        const kez::Date ref(15, 1, 2025);
        std::vector<kez::Date> pillars;
        for (int years : {1, 2, 5, 10}) pillars.push_back(kez::Date(15, 1, 2025 + years));
        // Makes a bid and ask curve, flat on each side, on the pillars above. It captures by
        // reference, so it is to be used while ref and pillars are alive, as it is within this
        // block.
        auto pair = [&](double bid, double ask) {
            return kez::YieldCurve2(ref, pillars, std::vector<double>(4, bid), std::vector<double>(4, ask),
                                    kez::Continuous, 1, 2, kez::Date());
        };
        const std::vector<kez::Period> pointTenors{kez::Period("1M"), kez::Period("1Y"), kez::Period("2Y")};
        // Bid and ask each have their own spot and points. At one year this gives forwards of
        // 7.095 - 0.181 = 6.914 and 7.105 - 0.179 = 6.926.
        const kez::FXForwardPointsCurve2 points(ref, 7.095, std::vector<double>(3, -1810.0), 7.105,
                                                std::vector<double>(3, -1790.0), pointTenors, 2, kez::Calendar(),
                                                "USD/CNY", 10000, 4);
        // The shift reaches the first row alone, the at-the-money volatilities. Risk reversals and
        // butterflies are the same on both sides, so the bid and ask smiles differ in level and
        // not in quoted shape.
        auto quotes = [](double shift) {
            return kez::XMatrix(std::vector<std::vector<double>>{
                {0.095 + shift, 0.10 + shift}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
        };
        const kez::FXVolSurface2 surface(ref, {kez::Period("3M"), kez::Period("1Y")},
                                         {"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes(-0.001), quotes(0.001), points,
                                         pair(0.044, 0.046), pair(0.0195, 0.0205), 2, 0, kez::Calendar(), 0, 0, false,
                                         false, kez::Date("1901-01-01"), "USD/CNY", 2);
        const kez::Date expiry(15, 1, 2026);
        std::printf("\n== Bid/ask FX volatility surface (USD/CNY 7.095/7.105), expiry %s ==\n",
                    expiry.ToISOString().c_str());
        for (const char* label : {"10P", "25P", "ATM", "25C", "10C"}) {
            // The strike is solved once, on the mid, and the three sides are then read at that
            // same strike. Solving it per side would give three strikes and make the volatilities
            // hard to compare.
            const double strike = surface.StrikeFromDeltaString(label, expiry, "MID");
            std::printf("  %-4s strike %.6f  bid %.6f  mid %.6f  ask %.6f\n", label, strike,
                        surface.GetVolatility(strike, expiry, "BID", 0.0),
                        surface.GetVolatility(strike, expiry, "MID", 0.0),
                        surface.GetVolatility(strike, expiry, "ASK", 0.0));
        }
    } catch (const std::exception& e) {
        std::cerr << "bid/ask FX surface demo failed: " << e.what() << "\n";
        return 1;
    }
    try {
        section("Equity volatility surface from option premiums");
        // Spot 100, dividend yield 2%, flat 5% continuous curve; calls above the spot and puts below,
        // priced from a skewed smile at three expiries, and read back as volatilities.
        const kez::Date ref(15, 1, 2025);
        // The curve is 5% on pillars from 30 days to ten years, matching the 0.05 used to price
        // the premiums. If the two differed, the recovered volatilities would not return to the
        // formula.
        const kez::YieldCurve curve(ref, {ref + 30, ref + 365, ref + 3650}, {0.05, 0.05, 0.05}, kez::Continuous, 1, 2);
        std::vector<kez::Date> expiries;
        std::vector<int> types;
        std::vector<double> strikes, premiums;
        // Nine strikes for each of three expiries make 27 options. The strike counter is a double,
        // but 80, 120 and the step of 5 are exact in binary, so the loop does reach 120.
        for (int days : {91, 182, 365})
            for (double k = 80.0; k <= 120.0; k += 5.0) {
                const double T = days / 365.0, x = std::log(k / 100.0);
                // At k = 80 and one year x = -0.2231, and the volatility is 0.22 + 0.01 + 0.0335 +
                // 0.0149 = 0.2784. At k = 100 the terms in x vanish and one year gives 0.23.
                const double vol = 0.22 + 0.01 * T - 0.15 * x + 0.3 * x * x;
                const int type = k < 100.0 ? 1 : 0;
                expiries.push_back(ref + days);
                types.push_back(type);
                strikes.push_back(k);
                premiums.push_back(kez::BSVanilla(type, k, vol, T, T, 0.05, 0.02, 100.0).Price());
            }
        const kez::VolSurface surface(ref, 100.0, expiries, types, strikes, premiums, curve, 0.02, 2, kez::Calendar(), 0,
                                      ref, {}, 3, false);
        const std::vector<double> columns{85.0, 95.0, 100.0, 105.0, 115.0};
        // 91 and 365 days are quoted expiries, where the grid should return the formula's values
        // because the columns are quoted strikes too. 60 days comes before the first quote, 250
        // lies between two and 500 is past the last.
        const std::vector<kez::Date> rows{ref + 60, ref + 91, ref + 250, ref + 365, ref + 500};
        // One row per date and one column per strike, which is how the printing loops below walk
        // it.
        const auto grid = surface.Volatilities(rows, columns);
        std::printf("  %-10s", "expiry");
        for (double k : columns) std::printf(" %9.1f", k);
        std::printf("\n");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::printf("  %-10s", rows[i].ToISOString().c_str());
            for (double v : grid[i]) std::printf(" %9.6f", v);
            std::printf("\n");
        }
        // With a 5% rate and a 2% dividend yield the forward is 100 * exp(0.03) = 103.0455. Ten
        // per cent out of the money for a call means above the spot, so the strike should be 110;
        // the last argument goes the other way and turns 110 back into text.
        std::printf("  forward at 1Y %.6f; '10%% OTM' call strike %.2f (%s)\n", surface.GetForward(ref + 365, true),
                    surface.StrikeFromString("10% OTM", 0, ref + 365),
                    kez::DeltaStringFromStrike(110.0, 0, 100.0).c_str());
    } catch (const std::exception& e) {
        std::cerr << "volatility surface demo failed: " << e.what() << "\n";
        return 1;
    }
    try {
        section("Snowball note");
        // One year from 2025-01-15, monthly observations, knock-in 85%, knock-out 105%, coupons 20%
        // (knock-out) and 10% (no touch) a year, 25% volatility, 3% rate, 1% dividend; bought, face 1m.
        const kez::Date valuation(15, 1, 2025);
        // Barriers are levels, not fractions: 85 and 105 against a spot of 100. Coupons are yearly
        // fractions, 0.2 on knock-out and 0.10 without a touch.
        const kez::SnowBall note(valuation, valuation + 365, 100.0, 1, 85.0, kez::Monthly, valuation, 1.0, 105.0, 0.2,
                                 kez::Monthly, valuation, 0.10, 0.25, 0.03, 0.01, 1e6, kez::Calendar(),
                                 kez::DateAdjusterRule::Following, false, false, false, kez::DayCounter(6), 5000);
        // The same code, 1, is passed to the price, the delta and the coupon search, so the three
        // figures come from one method and can be compared.
        const double price = note.Price(1);
        std::printf("  price %.2f, delta %.2f per unit of spot\n", price, note.Delta(0.5, 1));
        // Solves for the knock-out coupon that makes the note worth nothing. A holder gains from a
        // higher coupon, so if the price above is positive the result lies below 20%, and above it
        // if the price is negative.
        std::printf("  knock-out coupon of a fair note (price 0): %.6f\n",
                    note.ImpliedKnockOutCouponFromPrice(0.0, 5e-9, 1));
    } catch (const std::exception& e) {
        std::cerr << "snowball demo failed: " << e.what() << "\n";
        return 1;
    } catch (const char* text) {
        std::cerr << "snowball demo failed: " << text << "\n";
        return 1;
    }
    // A USD/CNY call on the FX surface: spot, forward and the smile's volatility read from it,
    // priced in closed form, with its Greeks, a 25-delta strike from the notation and the 25RR.
    try {
        const kez::Date ref(15, 1, 2025);
        const std::vector<kez::Date> pillars{kez::Date(15, 1, 2026), kez::Date(15, 1, 2027)};
        const kez::YieldCurve usd(ref, pillars, std::vector<double>{0.045, 0.045}, kez::Continuous, 1, 2);
        const kez::YieldCurve cny(ref, pillars, std::vector<double>{0.02, 0.02}, kez::Continuous, 1, 2);
        const kez::FXForwardPointsCurve points(ref, {kez::Period("1M"), kez::Period("1Y"), kez::Period("2Y")},
                                               std::vector<double>(3, -1800.0), 7.10, 2, kez::Calendar(), "USD/CNY",
                                               10000.0);
        const kez::XMatrix quotes(std::vector<std::vector<double>>{
            {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
        const kez::FXVolSurface surface(ref, 7.10, {kez::Period("3M"), kez::Period("1Y")},
                                        {"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes, usd, cny, kez::Calendar(), 0,
                                        0, 2, points, false, false, kez::Date(), 0, "USD/CNY", 2);
        const kez::Date expiry(15, 1, 2026), delivery(19, 1, 2026);
        // Stands for an input that is not given. The option takes spot, volatility and rates from
        // the surface in these places; a number there would be an input of its own.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        kez::VanillaOption call(0, ref, expiry, delivery, 7.0, surface, kez::Date(), 1, nan, nan, nan, nan, nan, 0.0,
                                kez::Calendar(), kez::DayCounter(), 0, 1, 1e6, 10000);
        // VanillaOption declares a Price with other parameters, and in C++ such a declaration
        // hides base class overloads of the same name. The reference to the base reaches
        // Price(true), the premium on the whole notional.
        kez::FXOptionBase& option = call;
        std::printf("\n== USD/CNY 1Y call, strike 7.00, bought on USD 1m ==\n");
        std::printf("  spot %.4f forward %.6f vol %.6f rd %.6f rf %.6f (continuous %.6f / %.6f)\n", call.GetSpot(),
                    call.GetForward(), call.GetVol(), call.GetAccRate(), call.GetUndRate(), call.GetKernelAccRate(),
                    call.GetKernelUndRate());
        // The unit price is per 1 USD of notional, so the premium should be that price times the
        // one million.
        std::printf("  unit price %.6f CNY, premium %.2f CNY, market value %.2f CNY\n", call.Price(1, false),
                    option.Price(true), option.MarketValue(true));
        std::printf("  delta %.6f gamma %.6f vega %.6f theta %.8f vanna %.6f volga %.6f\n", option.Delta(true, false),
                    option.Gamma(false, false), option.Vega(false, false), option.Theta(false, false),
                    option.Vanna(true, false), option.Volga(true, false));
        // Here the strike is given as text, and the constructor solves it. It is wrapped in
        // std::string to select that overload plainly. GetStrike then returns the number that
        // belongs to 25D.
        const kez::VanillaOption delta25(0, ref, expiry, delivery, std::string("25D"), surface, kez::Date(), 1, nan,
                                         nan, nan, nan, nan, 0.0, kez::Calendar(), kez::DayCounter(), 0, 1, 1e6, 10000);
        // The strategy reads its volatilities from the same surface, again with empty market
        // inputs. Its volatility can be compared with the 1Y quote of 0.02 for 25RR.
        const kez::VanillaStrategy rr("25RR", ref, expiry, surface, nan, nan, nan, nan);
        std::printf("  25D call strike %.6f at vol %.6f; 25RR %.6f, priced %.6f per unit\n", delta25.GetStrike(),
                    delta25.GetVol(), rr.Volatility(), rr.Price());
    } catch (const std::exception& e) {
        std::cerr << "vanilla option demo failed: " << e.what() << "\n";
        return 1;
    } catch (const char* text) {
        std::cerr << "vanilla option demo failed: " << text << "\n";
        return 1;
    }
    try {
        section("FX barrier option and par forward");
        // Spot 100, rd 5%, rf 2%, 20% volatility, one year: a bought down-and-out call (strike 90,
        // barrier 95 observed at expiry) on 1 million, and a par forward on USD/CNY at 7.0.
        kez::VanillaBarriers barrier(0, 3, 90.0, 95.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 1, 1e6, 0.0, 1, 0, 0.0, 0.0,
                                     0.5826, true, 0.0, 0, false, 0);
        // The barrier of 95 lies above the strike of 90, so the payoff jumps there: a final spot
        // of 94 pays nothing and one of 96 pays 6. A delta near expiry and near the barrier is
        // therefore much larger than that of a plain call.
        std::printf("  down-and-out call: unit %.10f, premium %.2f, delta %.6f, one-day theta %.6f\n",
                    barrier.Price(false), barrier.DiscMarketValue(true), barrier.Delta(true, false),
                    barrier.Theta(true, false));
        kez::ParForward forward(7.1, 1, 1.0, 1.0, 7.0, 0.02, 0.01, 0.05);
        std::printf("  par forward at 7.0: %.12f\n", forward.Price());
    } catch (const std::exception& e) {
        std::cerr << "FX barrier demo failed: " << e.what() << "\n";
        return 1;
    }
    try {
        section("FX forward and cumulative accrual");
        // Buy 1m USD/CNY at 7.00 for 15 July 2025: spot 7.10 with 250 points, rd 2%, rf 4%.
        const kez::Date ref(15, 1, 2025);
        // This class lives in the namespace Experimental, not in kez. Points are divided by 10000
        // for this pair, so the forward is 7.10 + 0.025 = 7.125, and buying at 7.00 is worth 0.125
        // CNY per USD, 125,000 on one million before discounting.
        const Experimental::FXForward forward(7.10, 250.0, 7.0, ref, kez::Date(15, 7, 2025), 1, 1e6, kez::Calendar(),
                                              kez::DayCounter(kez::DayCounter::Act365Fixed), 0.02, 0.04, "USD/CNY");
        std::printf("  forward %.4f  value %.2f  discounted %.2f  delta %.2f  theta %.4f  rho %.4f\n",
                    forward.Price(true), forward.MarketValue(true), forward.DiscMarketValue(true),
                    forward.Delta(false, true), forward.Theta(false, true), forward.Rho(false, true));
        // One unit for every daily fixing above 102 over a quarter, spot 100, volatility 15%.
        kez::SingleCumulative accrual(ref, 102.0, 1, 100.0, 0.15, kez::Date(15, 4, 2025), kez::Date(15, 4, 2025),
                                      0.03, 0.01, ref, 1.0, 1.0, kez::Calendar(),
                                      kez::DayCounter(kez::DayCounter::Act360), 2, 0, 0);
        // Code 2 is the grid and code 10 the simulation. Both price the same contract, so the
        // first two figures should be close. Delta and theta are taken with the grid, which is
        // free of sampling noise.
        std::printf("  accrual: grid %.6f  Monte Carlo %.6f  delta %.6f  theta per day %.6f\n",
                    accrual.Price(2, false), accrual.Price(10, false), accrual.Delta(true, false, 2),
                    accrual.Theta(true, false, 2));
    } catch (const std::exception& e) {
        std::cerr << "FX forward demo failed: " << e.what() << "\n";
        return 1;
    }
    // Reached when no block has failed, since each outer handler returns 1.
    return 0;
}
