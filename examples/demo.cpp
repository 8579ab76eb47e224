// A short tour of the foundation: located errors, currencies, rounding, enumerations and the
// Black-Scholes calculator with its Greeks and implied volatility (option type 0 is a call),
// a short-end curve bootstrapped from bills and FRAs, and a swap curve bootstrapped on swaps.
#include <boost/make_shared.hpp>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/core/Currency.hpp"
#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/core/Rounding.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CurveData.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/persistence/ValueEncoding.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"

namespace {

void section(const char* title) { std::printf("\n== %s\n", title); }

} // namespace

int main() {
    try {
        section("Errors");
        try {
            KEZ_FAIL_IN("kez::Date::Date", " Date (", 12, ") outside of range.");
        } catch (const kez::Error& e) {
            std::printf("located error: %s\n", e.what());
        }

        section("Currencies");
        for (const char* code : {"USD", "gbp", "JPY", "CHF"}) {
            const kez::Currency ccy(code);
            std::printf("%-4s -> %s, day basis %d\n", code, ccy.ToString().c_str(), ccy.BasisListIndex());
        }
        std::printf("forward points factor USD/JPY: %g, EUR/USD: %g\n", kez::forwardPointsFactor("USD", "JPY"),
                    kez::forwardPointsFactor("EUR", "USD"));

        section("Rounding");
        const kez::Rounder nearest(kez::Rounder::NEAREST, 2), eighths(kez::Rounder::FRAC, 8);
        std::printf("NEAREST 2dp of 101.23456: %.2f; FRAC 1/8 of 99.30: %.3f; half away of -2.5: %g\n",
                    nearest.Round(101.23456), eighths.Round(99.30), kez::roundHalfAway(-2.5, 0));

        section("Enumerations");
        std::printf("stringToPayReceiveType(\" Pay \") -> %s\n",
                    kez::PayReceiveTypeToString(kez::stringToPayReceiveType(" Pay ")).c_str());
        try {
            (void)kez::stringToPayReceiveType("sideways");
        } catch (const std::string& text) {
            std::printf("refused: %s\n", text.c_str());
        }

        section("Black-Scholes (EUR/USD call, 1y, K=1.10, S=1.08, vol 9%, rd 4.5%, rf 3%)");
        const double S = 1.08, K = 1.10, vol = 0.09, T = 1.0, rd = 0.045, rf = 0.03;
        const kez::BSVanilla call(0, K, vol, T, T, rd, rf, S);
        const double price = call.Price();
        std::printf("price %.8f  forward %.6f\n", price, call.Forward());
        std::printf("delta %.6f  gamma %.6f  vega %.6f  theta/day %.8f  rho %.6f\n", call.Delta(true), call.Gamma(),
                    call.Vega(), call.Theta(), call.Rho());
        const double implied = kez::BSVanilla::VolImpliedFromPrice(0, S, T, T, K, rf, rd, price, 2.0, 1e-12, 200);
        std::printf("implied volatility from that price: %.10f\n", implied);

        section("Short-end curve (bills and FRAs under Act/360, continuous zero rates, linear)");
        const kez::Date ref(15, 1, 2025);
        const kez::DayCounter act360(kez::DayCounter::Act360);
        const kez::DiroCurveData bills(act360, ref, {ref + 30, ref + 91, ref + 181}, {0.0251, 0.0255, 0.026}, {}, {});
        const kez::FRACurveData fras(ref, {"6x9", "9x12"}, {0.027, 0.0275}, act360, {}, {}, kez::Calendar(), 0u,
                                     false, kez::ModifiedFollowing, false, false, 1e6);
        const auto set = boost::make_shared<kez::CalibrationSet>(std::vector<kez::CurveData>{bills, fras});
        const kez::SwapCurve curve(ref, set, 1, 2, kez::DayCounter(kez::DayCounter::ActActISDA), false);
        for (const auto& pillar : curve.PillarInstruments())
            std::printf("%-8s %s  zero %.6f  DF %.8f\n", pillar.second->Label().c_str(),
                        pillar.first.ToString("-").c_str(),
                        curve.ZeroRate(pillar.first, kez::DayCounter(kez::DayCounter::NONE)),
                        curve.DiscountFactor(pillar.first));
        std::printf("3M bill reprices: DF %.10f vs 1/(1+0.0255*91/360) = %.10f\n", curve.DiscountFactor(ref + 91),
                    1.0 / (1.0 + 0.0255 * 91.0 / 360.0));

        section("Swap curve on swaps (two bills, then 2y/5y/10y swaps: annual Act/365F fixed vs 3M floating)");
        kez::RateConvention convention;
        convention.swapStartLag = 0;
        convention.fixedFrequency = kez::Annual;
        convention.floatFrequency = kez::Quarterly;
        convention.fixingIndexTenor = kez::Period("3M");
        convention.fixDaysBackward = 0;
        convention.floatCompounding = false;
        const std::vector<double> quotes{0.031, 0.034, 0.037};
        const kez::VanillaSwapCurveData swaps(ref, {ref.Advance(2, kez::Years), ref.Advance(5, kez::Years),
                                                    ref.Advance(10, kez::Years)},
                                              quotes, convention, {}, {}, kez::Calendar("USD"));
        auto swapSet = boost::make_shared<kez::CalibrationSet>(std::vector<kez::CurveData>{swaps});
        swapSet->add(kez::CalibrationInstrumentPtr(new kez::Diro(act360, ref, ref + 91, 0.029)));
        swapSet->add(kez::CalibrationInstrumentPtr(new kez::Diro(act360, ref, ref + 181, 0.030)));
        const auto swapCurve = boost::make_shared<kez::SwapCurve>(ref, swapSet, 0, 2, act360, false);
        for (std::size_t i = 0; i < swapSet->m_vanillaSwapObjects.size(); ++i) {
            kez::VanillaSwap& s = *swapSet->m_vanillaSwapObjects[i];
            std::printf("swap to %s  quote %.4f  fair rate %.10f  NPV %.2e\n", s.EndDate().ToString("-").c_str(),
                        quotes[i], s.FairValue(swapCurve, swapCurve, swapCurve, swapCurve),
                        s.Price(nullptr, swapCurve, swapCurve, swapCurve, 1.0));
        }
        const kez::YieldCurve flat(ref, {ref.Advance(1, kez::Years)}, {0.032}, kez::Continuous, 1, 2);
        kez::VanillaSwap payer(ref, ref, ref.Advance(5, kez::Years), -1, convention, 0.035, 1e6, flat, flat, flat,
                               kez::Calendar("USD"), {});
        std::printf("5y payer at 3.5%% on the swap curve: NPV %.2f, par rate %.6f\n",
                    payer.NPV(swapCurve, swapCurve, swapCurve), payer.FairValue(swapCurve, swapCurve, swapCurve, swapCurve));
        section("Credit curve from CDS quotes");
        {
            // Hazard rates bootstrapped from CFETS-style spreads in basis points, then a 4-year
            // swap priced on the curve (protection buyer; convention 1 values exactly).
            const kez::Date cdsRef(17, 1, 2025);
            const auto cdsDiscount = boost::make_shared<kez::YieldCurve>(
                cdsRef, std::vector<kez::Date>{cdsRef.Advance(1, kez::Years), cdsRef.Advance(10, kez::Years)},
                std::vector<double>{0.03, 0.035}, kez::Continuous, 1, 2);
            const std::map<std::string, double> spreadsBp{{"6M", 40.0}, {"1Y", 55.0}, {"3Y", 90.0}, {"5Y", 120.0}};
            const auto credit = boost::make_shared<kez::CreditCurve>(cdsRef, spreadsBp, cdsDiscount, 0.4, 3, 2,
                                                                      nullptr, 0, 1);
            for (std::size_t i = 0; i < credit->m_dates.size(); ++i)
                std::printf("pillar %s  hazard %.6f  survival %.6f\n", credit->m_dates[i].ToString("-").c_str(),
                            credit->m_hazardRates[i], credit->m_survivalProbabilities[i]);
            const kez::DayCounter act360cds(kez::DayCounter::Act360);
            const kez::CreditDefaultSwap cds(1e7, cdsRef, kez::Date(20, 3, 2029), cdsRef, 0.01, 0.4,
                                             boost::make_shared<kez::Calendar>(), act360cds, 1, "demo");
            std::printf("4y CDS at 100bp: value %.2f, accrued premium %.2f\n", cds.Price(credit, cdsDiscount),
                        cds.m_accruedPremium);
        }
        section("Overnight-rate curve from OIS quotes (Act/360, annual periods, flat overnight rates between maturities)");
        {
            // Overnight index swaps come filled from their flat key maps, as a stored calibration set
            // gives them back.
            const kez::Date oisRef(2, 1, 2025);
            const auto oisCalendar = boost::make_shared<kez::Calendar>();
            auto oisSet = boost::make_shared<kez::CalibrationSet>();
            const std::vector<std::pair<std::string, double>> oisQuotes{
                {"1M", 0.0430}, {"3M", 0.0425}, {"6M", 0.0410}, {"1Y", 0.0390}, {"2Y", 0.0365}, {"5Y", 0.0350}};
            for (const auto& [tenor, quote] : oisQuotes) {
                const kez::Date end =
                    oisCalendar->Adjust(oisCalendar->Advance(oisRef, kez::Period(tenor), false, false), kez::Following);
                std::vector<std::string> dates{oisRef.ToISOString()};
                for (int k = 1; oisCalendar->Adjust(oisRef.Advance(k, kez::Years), kez::Following) < end; ++k)
                    dates.push_back(oisCalendar->Adjust(oisRef.Advance(k, kez::Years), kez::Following).ToISOString());
                dates.push_back(end.ToISOString());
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
            const kez::YieldCurvePtr on = overnight->m_selfPtr;
            for (const auto& swap : oisSet->m_overnightIndexSwaps)
                std::printf("%-3s quote %.4f%%  fair rate %.6f%%  overnight rate to maturity %.6f%%\n",
                            swap->Label().c_str(), 100.0 * swap->m_fixedRate,
                            100.0 * swap->FairValue(on, on, on, on, 1.0),
                            100.0 * overnight->OvernightRate(swap->EndDate() - 1));
        }
    } catch (const std::exception& e) {
        std::cerr << "demo failed: " << e.what() << "\n";
        return 1;
    } catch (const char* text) {
        std::cerr << "demo failed: " << text << "\n";
        return 1;
    } catch (const std::string& text) {
        std::cerr << "demo failed: " << text << "\n";
        return 1;
    }
    return 0;
}
