// Prints the bond VaR, ES, PFE and EE of an annual fixed-coupon bond on a flat curve under
// level-only principal-component moves, as one JSON line, for the cross-checks:
//   bond_risk_probe <rate> <coupon> <years> <level vol> <simulations> <horizon days> <confidence>
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "support/FixedRateBondPosition.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

using namespace kez::metrics;

int main(int argc, char** argv) {
    if (argc != 8) {
        std::cerr << "usage: bond_risk_probe <rate> <coupon> <years> <vol> <n> <days> <confidence>\n";
        return 2;
    }
    try {
        const double rate = std::stod(argv[1]), coupon = std::stod(argv[2]), vol = std::stod(argv[4]);
        const int years = std::stoi(argv[3]), n = std::stoi(argv[5]), days = std::stoi(argv[6]);
        const double c = std::stod(argv[7]);
        const kez::Date val(15, 1, 2025);
        const auto curve = kezsupport::flatScenarioCurve(val, rate);
        const kezsupport::FixedRateBondPosition bond(val, coupon, years, curve);
        BondVaRConfig vc;
        vc.pc_volatilities = {vol, 0.0, 0.0};
        vc.num_simulations = n;
        BondPFEConfig pc;
        pc.pc_volatilities = {vol, 0.0, 0.0};
        pc.num_simulations = n;
        const BondVaRCalculator var(vc);
        const BondPFECalculator pfe(pc);
        const kez::Period h(days, kez::Days);
        std::printf("{\"var\": %.17g, \"es\": %.17g, \"pfe\": %.17g, \"ee\": %.17g, \"base\": %.17g}\n",
                    var.calculateBondVaR(bond, val, h, c), var.calculateBondES(bond, val, h, c),
                    pfe.calculateBondPFE(bond, val, h, c), pfe.calculateBondEE(bond, val, h),
                    var.calculateBondValuePublic(bond, curve, val));
    } catch (const std::exception& e) {
        std::cerr << "bond_risk_probe: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
