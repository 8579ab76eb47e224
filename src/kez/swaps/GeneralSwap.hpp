#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/instruments/PriceableObject.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// The questions every two-leg swap answers (a base leg and a term leg), and the keys naming the
// curves it is valued on. Curve arguments run base estimation, base discount, term estimation,
// term discount.
class GeneralSwap : public virtual PriceableObject {
public:
    GeneralSwap();
    GeneralSwap(const GeneralSwap& other);
    GeneralSwap& operator=(const GeneralSwap&) = default;
    ~GeneralSwap() override;

    virtual double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx,
                             const Curve& fxBase, const Curve& fxTerm);
    virtual double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx);
    virtual double BasisPointValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, int option);
    virtual double MultiCurveSingleCcyFairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                                                int method);
    virtual Date BaseLegMaturity() = 0;
    virtual Date TermLegMaturity() = 0;
    virtual Date BaseLegLastRateEndDate() = 0;
    virtual Date TermLegLastRateEndDate() = 0;
    virtual int TermLegFrequency();
    virtual int BaseLegFrequency();
    virtual Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) = 0;
    virtual Date NextPaymentDate(int leg);
    virtual double NextPayment(int leg, const Date& date);
    virtual void SetDefaultCurveKeys();
    // Persistence (SwapPersistence.cpp); default flat prefix "gs".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    const std::string& DiscountCurveKey() const;
    const std::string& EstimationCurveKey() const;
    const std::string& DiscBaseCurveKey() const { return m_discBaseCurveKey; }
    const std::string& DiscTermCurveKey() const { return m_discTermCurveKey; }
    const std::string& EstBaseCurveKey() const { return m_estBaseCurveKey; }
    const std::string& EstTermCurveKey() const { return m_estTermCurveKey; }
    const std::string& FxBaseCurveKey() const { return m_fxBaseCurveKey; }
    const std::string& FxTermCurveKey() const { return m_fxTermCurveKey; }

    // The index tenor of every period of a floating schedule: the frequency's period, the first
    // replaced by the standard tenor nearest the first period when the stub type is 0 or 1.
    static std::vector<Period> GenerateTenorSchedule(const Schedule& schedule, int frequency,
                                                     const boost::shared_ptr<Calendar>& calendar, bool endOfMonth,
                                                     int stubType, bool businessEndOfMonth);

    std::string m_discBaseCurveKey;
    std::string m_discTermCurveKey;
    std::string m_estBaseCurveKey;
    std::string m_estTermCurveKey;
    std::string m_fxBaseCurveKey;
    std::string m_fxTermCurveKey;
    bool m_bValueAtRefDate = false;
};

using GeneralSwapPtr = boost::shared_ptr<GeneralSwap>;

} // namespace kez
