#include "CrossCheckHooks.hpp"

#include <boost/make_shared.hpp>

#include "CurveHandles.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/rateoptions/SabrCalibration.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kezhooks {

namespace {

std::vector<kez::Date> datesOf(const std::vector<std::string>& texts) {
    std::vector<kez::Date> dates;
    dates.reserve(texts.size());
    for (const std::string& t : texts) dates.emplace_back(t);
    return dates;
}

} // namespace

std::map<std::string, double> bsVanilla(int type, double K, double sigma, double T, double Td, double rd, double rf,
                                        double S) {
    const kez::BSVanilla calc(type, K, sigma, T, Td, rd, rf, S);
    return {{"price", calc.Price()}, {"delta", calc.Delta(true)}, {"gamma", calc.Gamma()},
            {"vega", calc.Vega()},   {"theta", calc.Theta()},     {"rho", calc.Rho()}};
}

double bsImpliedVolatility(int type, double S, double T, double Td, double K, double rf, double rd, double price,
                           double upper, double tolerance, int iterationLimit) {
    return kez::BSVanilla::VolImpliedFromPrice(type, S, T, Td, K, rf, rd, price, upper, tolerance, iterationLimit);
}

std::vector<double> sabrVolatilities(const std::vector<double>& strikes, double forward, double expiry, double alpha,
                                     double rho, double nu, double beta, double shift, bool normal) {
    std::vector<double> vols;
    for (double k : strikes) vols.push_back(kez::sabrVolatility(k, forward, expiry, alpha, rho, nu, beta, shift, normal));
    return vols;
}

std::vector<double> historicalVolatilities(const std::string& referenceDate, const std::vector<std::string>& dates,
                                           const std::vector<double>& quotes, int sampleNum, int model,
                                           int returnType, double annualFactor, double lambda,
                                           int interpolationMethod, int dayCounter,
                                           const std::vector<std::string>& queryDates) {
    const kez::HistVols vols("crosscheck", kez::Date(referenceDate), datesOf(dates), quotes, sampleNum, model,
                             returnType, annualFactor, lambda, interpolationMethod, kez::DayCounter(dayCounter));
    return vols.GetVols(datesOf(queryDates));
}

std::map<std::string, double> fixedRateBondFigures(const std::string& settlement, const std::string& maturity,
                                                   int frequency, double coupon, int dayCounter, double yield,
                                                   double dirtyPrice, void* curveHandle) {
    kez::FixedRateBond bond(boost::make_shared<kez::Calendar>(), kez::Date(settlement), kez::Date(maturity),
                            static_cast<kez::Frequency>(frequency), coupon, kez::DayCounter(dayCounter));
    std::map<std::string, double> out{{"accrued", bond.AccruedInterest()},
                                      {"dirty", bond.DirtyPrice(yield)},
                                      {"clean", bond.CleanPrice(yield)},
                                      {"yield", bond.Yield(dirtyPrice)}};
    if (curveHandle) {
        const boost::shared_ptr<kez::YieldCurve> curve = kez::curveFromHandle(curveHandle, "fixedRateBondFigures", false);
        out["curve price"] = bond.Price(curve);
    }
    return out;
}

double fixedRateBondZSpread(const std::string& settlement, const std::string& maturity, int frequency, double coupon,
                            int dayCounter, double yield, void* curveHandle) {
    kez::FixedRateBond bond(boost::make_shared<kez::Calendar>(), kez::Date(settlement), kez::Date(maturity),
                            static_cast<kez::Frequency>(frequency), coupon, kez::DayCounter(dayCounter));
    return bond.ZSpread(yield, kez::curveFromHandle(curveHandle, "fixedRateBondZSpread", false));
}

std::map<std::string, double> chnBondFigures(const std::string& settlement, const std::string& maturity,
                                             const std::string& issue, int frequency, double coupon, int dayCounter,
                                             double yield, double dirtyPrice) {
    kez::FixedRateBond bond(kez::Date(settlement), kez::Date(maturity), static_cast<kez::Frequency>(frequency), coupon,
                            kez::INTEREST, kez::Date(issue), 100.0, kez::DayCounter(dayCounter));
    return {{"accrued", bond.AccruedInterestCHN()},
            {"dirty", bond.dirtyPriceFromYieldCHN(yield, true, 0, true)},
            {"yield", bond.YieldFromDirtyPriceCHN(dirtyPrice, true)},
            {"duration", bond.DurationCHN(yield)},
            {"modified duration", bond.MDurationCHN(yield)},
            {"convexity", bond.ConvexityCHN(yield)},
            {"pvbp", bond.PVBPCHN(yield)}};
}

} // namespace kezhooks
