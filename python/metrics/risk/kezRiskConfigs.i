// The settings records of the risk calculators: the principal-component model of curve moves
// (PCAConfig) and the settings of the bond, swap, cross-currency and portfolio calculators derived
// from it. The calculators' own settings are opaque, except the portfolio calculators', whose fields
// read and write as attributes.

%{
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"
#include "metrics/risk/MBondRisk.hpp"
%}

%feature("docstring") kez::metrics::BondVaRConfig
"BondVaRConfig(): settings of BondVaRCalculator (opaque; from getConfig() of a calculator).";
%feature("docstring") kez::metrics::BondPFEConfig
"BondPFEConfig(): settings of BondPFECalculator (opaque; from getConfig() of a calculator).";
%nodefaultctor kez::metrics::PCAConfig;
namespace kez { namespace metrics {
struct PCAConfig {};
struct BondVaRConfig : PCAConfig { BondVaRConfig(); };
struct BondPFEConfig : PCAConfig { BondPFEConfig(); };
} }

%feature("docstring") kez::metrics::SwapPFEConfig
"SwapPFEConfig(): settings of SwapPFECalculator (opaque; from getConfig() of a calculator).";
%feature("docstring") kez::metrics::XCCYPFEConfig
"XCCYPFEConfig(): settings of XCCYPFECalculator (opaque; from getConfig() of a calculator).";
namespace kez { namespace metrics {
struct SwapPFEConfig : PCAConfig { SwapPFEConfig(); };
struct XCCYPFEConfig : PCAConfig { XCCYPFEConfig(); };
} }

%feature("docstring") kez::metrics::PortfolioVaRConfig
"PortfolioVaRConfig(): settings of PortfolioBondVaRCalculator and PortfolioBondPFECalculator, read and
written as attributes: num_components (int, 3), key_tenors (list of years), pc_vectors (one list of
loadings per component, one loading per key tenor), pc_volatilities (per component, rate units per
sqrt(year)), horizons (tenor texts, '1D' and '10D'), confidence_level (0.95), num_simulations (10000),
rate_model (1 = PCA, the only model simulated), position_weights and blend_factor (kept, not read).
Empty key tenors, loadings or volatilities are completed to the built-in three-component model.";

%naturalvar kez::metrics::PortfolioVaRConfig::pc_volatilities;
%naturalvar kez::metrics::PortfolioVaRConfig::key_tenors;
%naturalvar kez::metrics::PortfolioVaRConfig::position_weights;
namespace kez { namespace metrics {
struct PortfolioVaRConfig : PCAConfig {
    PortfolioVaRConfig();
    int num_components;
    std::vector<double> pc_volatilities;
    std::vector<double> key_tenors;
    std::map<std::string, double> position_weights;
    double blend_factor;
    double confidence_level;
    int num_simulations;
    int rate_model;
};
} }

%extend kez::metrics::PortfolioVaRConfig {
    std::vector<std::string> _horizon_texts() const {
        std::vector<std::string> out;
        for (const kez::Period& p : $self->horizons) out.push_back(p.text());
        return out;
    }
    void _set_horizon_texts(const std::vector<std::string>& texts) {
        std::vector<kez::Period> horizons;
        for (const std::string& t : texts) horizons.push_back(kez::mBondRiskPeriod(t, "PortfolioVaRConfig.horizons"));
        $self->horizons = horizons;
    }
    int _pc_vector_count() const { return static_cast<int>($self->pc_vectors.size()); }
    std::vector<double> _pc_vector(int i) const { return $self->pc_vectors.at(static_cast<std::size_t>(i)); }
    void _clear_pc_vectors() { $self->pc_vectors.clear(); }
    void _append_pc_vector(const std::vector<double>& loadings) { $self->pc_vectors.push_back(loadings); }
}

%pythoncode %{
def _kez_portfolio_var_config_pc_vectors(self):
    return [list(self._pc_vector(i)) for i in range(self._pc_vector_count())]


def _kez_portfolio_var_config_set_pc_vectors(self, rows):
    rows = [list(row) for row in rows]
    self._clear_pc_vectors()
    for row in rows:
        self._append_pc_vector(row)


PortfolioVaRConfig.horizons = property(lambda self: list(self._horizon_texts()),
                                       lambda self, texts: self._set_horizon_texts(list(texts)),
                                       doc="horizons (list of tenor texts)")
PortfolioVaRConfig.pc_vectors = property(_kez_portfolio_var_config_pc_vectors,
                                         _kez_portfolio_var_config_set_pc_vectors,
                                         doc="pc_vectors (one list of loadings per component)")
del _kez_portfolio_var_config_pc_vectors, _kez_portfolio_var_config_set_pc_vectors
%}
