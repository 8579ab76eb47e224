// Test-only module: reaches the binding support code through the same exception mapping as _kez.
%module kez_testhooks

%include "exceptions.i"
%include "kezContainers.i"
%include "std_string.i"
%include "std_vector.i"
%include "std_map.i"
%include "std_pair.i"
%include "stdint.i"

%{
#include "TestHooks.hpp"
#include "EnumerationTexts.hpp"
#include "CrossCheckHooks.hpp"
#include "EngineCrossCheckHooks.hpp"
#include "LocalVolCrossCheckHooks.hpp"
#include "MonteCarloCrossCheckHooks.hpp"
#include "FXBidAskCrossCheckHooks.hpp"
#include "VolCrossCheckHooks.hpp"
#include "LocalVolObjectCrossCheckHooks.hpp"
#include "BarrierCrossCheckHooks.hpp"
#include "LeastSquaresCrossCheckHooks.hpp"
#include "AsianCrossCheckHooks.hpp"
#include "FundingCrossCheckHooks.hpp"
#include "PositionsCrossCheckHooks.hpp"
#include "MetricsCrossCheckHooks.hpp"
#include "AutoCallCrossCheckHooks.hpp"
#include "VanillaCrossCheckHooks.hpp"
#include "FXBarrierCrossCheckHooks.hpp"
#include "FXLinearCrossCheckHooks.hpp"
#include "GridsCrossCheckHooks.hpp"
#include "OptionsAuditCrossCheckHooks.hpp"
#include "RatesAuditCrossCheckHooks.hpp"
#include "BondSweepCrossCheckHooks.hpp"
#include "EngineSweepCrossCheckHooks.hpp"
#include "ScriptCrossCheckHooks.hpp"
#include "StructureCrossCheckHooks.hpp"
#include "StructuredProductCrossCheckHooks.hpp"
#include "HistoryCrossCheckHooks.hpp"
#include "VendorSwapCrossCheckHooks.hpp"
#include "PositionRiskCrossCheckHooks.hpp"
#include "FutureAdapterCrossCheckHooks.hpp"
#include "CdsAdapterCrossCheckHooks.hpp"
#include "HistoricalVaRCrossCheckHooks.hpp"
#include "FundAttributionCrossCheckHooks.hpp"
#include "OptionAttributionCrossCheckHooks.hpp"
#include "CampisiCrossCheckHooks.hpp"
#include "BondAttributionCrossCheckHooks.hpp"
#include "MoneyMarketCrossCheckHooks.hpp"
#include "BrinsonCrossCheckHooks.hpp"
%}

%template(DoubleVector) std::vector<double>;
%template(IntVector) std::vector<int>;
%template(StringVector) std::vector<std::string>;
%template(DoubleMatrix) std::vector<std::vector<double>>;
%template(DoubleCube) std::vector<std::vector<std::vector<double>>>;
%template(StringDoubleMap) std::map<std::string, double>;
%template(StringTextMap) std::map<std::string, std::string>;
%template(StringMatrix) std::vector<std::vector<std::string>>;
%template(BoolStringVector) std::pair<bool, std::vector<std::string>>;
%template(BoolStringMatrix) std::pair<bool, std::vector<std::vector<std::string>>>;
%template(BoolIntVector) std::pair<bool, std::vector<int>>;
%template(BoolDoubleMatrix) std::pair<bool, std::vector<std::vector<double>>>;
%template(BoolStringDoubleMap) std::pair<bool, std::map<std::string, double>>;
%template(BoolStringTextMap) std::pair<bool, std::map<std::string, std::string>>;

%include "TestHooks.hpp"
%include "EnumerationTexts.hpp"
%include "CrossCheckHooks.hpp"
%include "EngineCrossCheckHooks.hpp"
%include "LocalVolCrossCheckHooks.hpp"
%include "MonteCarloCrossCheckHooks.hpp"
%include "FXBidAskCrossCheckHooks.hpp"
%include "VolCrossCheckHooks.hpp"
%include "LocalVolObjectCrossCheckHooks.hpp"
%include "BarrierCrossCheckHooks.hpp"
%include "LeastSquaresCrossCheckHooks.hpp"
%include "AsianCrossCheckHooks.hpp"
%include "FundingCrossCheckHooks.hpp"
%include "PositionsCrossCheckHooks.hpp"
%include "MetricsCrossCheckHooks.hpp"
%include "AutoCallCrossCheckHooks.hpp"
%include "VanillaCrossCheckHooks.hpp"
%include "FXBarrierCrossCheckHooks.hpp"
%include "FXLinearCrossCheckHooks.hpp"
%include "GridsCrossCheckHooks.hpp"
%include "OptionsAuditCrossCheckHooks.hpp"
%include "RatesAuditCrossCheckHooks.hpp"
%include "BondSweepCrossCheckHooks.hpp"
%include "EngineSweepCrossCheckHooks.hpp"
%include "ScriptCrossCheckHooks.hpp"
%include "StructureCrossCheckHooks.hpp"
%include "StructuredProductCrossCheckHooks.hpp"
%include "HistoryCrossCheckHooks.hpp"
%include "VendorSwapCrossCheckHooks.hpp"
%include "PositionRiskCrossCheckHooks.hpp"
%include "FutureAdapterCrossCheckHooks.hpp"
%include "CdsAdapterCrossCheckHooks.hpp"
%include "HistoricalVaRCrossCheckHooks.hpp"
%include "FundAttributionCrossCheckHooks.hpp"
%include "OptionAttributionCrossCheckHooks.hpp"
%include "CampisiCrossCheckHooks.hpp"
%include "BondAttributionCrossCheckHooks.hpp"
%include "MoneyMarketCrossCheckHooks.hpp"
%include "BrinsonCrossCheckHooks.hpp"
