#pragma once

// Python-facing caps, floors, caplets and floorlets. Dates go in as texts; a caplet's dates come
// back as "YYYY-MM-DD", a cap's caplet dates as a JSON array of "YYYY/MM/DD". The wrappers own
// their core objects alone; getHandler records them under their own class (CapFloor,
// CapletFloorlet), which no check of another class accepts. A caplet copied out of a cap waits
// without an owner until an MCapletFloorlet takes it over (see RateOptionHandles.hpp).

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class CapFloor;
class CapletFloorlet;
class MCalendar;
class MYieldCurve;

class MCapFloor {
public:
    // type 1 cap, 0 floor; the end date is tenorBaseDate + maturityTenor rolled Modified Following
    // on the calendar; paymentType 1 pays each caplet at its start, 0 at its end; capletFlag prices
    // the caplets on price volatility. `unused` takes no part. The curve is a YieldCurve, the
    // stripping a CapVolStripping; both and the calendar are copied. The caplets run over the
    // schedule's periods, each at the stripping's volatility at its expiry (the period start);
    // a non-finite strike or notional is refused.
    MCapFloor(int type, const std::string& tenorBaseDate, const std::string& startDate,
              const std::string& maturityTenor, int frequency, double strike, int paymentType, bool capletFlag,
              MYieldCurve* discountCurve, void* capVolStripping, int unused, int dayCounter, double notional,
              MCalendar* calendar);
    MCapFloor(int type, const std::string& tenorBaseDate, const std::string& startDate,
              const std::string& maturityTenor, int frequency, double strike, int paymentType, bool capletFlag,
              void* discountCurve, void* capVolStripping, int unused, int dayCounter, double notional,
              void* calendar);
    MCapFloor(const std::string& tenorBaseDate, const std::string& startDate, const std::string& maturityTenor,
              int type, int frequency, double strike, int paymentType, bool capletFlag, MYieldCurve* discountCurve,
              void* capVolStripping, int unused, int dayCounter, double notional, MCalendar* calendar);
    // The end date as given; firstDate is read and takes no part.
    MCapFloor(const std::string& firstDate, const std::string& startDate, const std::string& endDate, int type,
              int frequency, double strike, int paymentType, bool capletFlag, void* discountCurve,
              void* capVolStripping, int unused, int dayCounter, double notional, void* calendar);
    // Takes over a cap that no one owns; any other handle raises ValueError.
    explicit MCapFloor(void* capFloor);
    ~MCapFloor();

    MCapFloor(const MCapFloor&) = delete;
    MCapFloor& operator=(const MCapFloor&) = delete;

    double Price();
    // Sums of the caplets' Greeks.
    double SpotDelta();
    double SpotGamma();
    double SpotVega();
    double FwdDelta();
    double FwdGamma();
    double FwdVega();
    // The caplets' expiry (maturity) dates as a JSON array of "YYYY/MM/DD".
    const char* ExpiryDates();
    const char* MaturityDates();
    int GetNumCaplets();
    // A handle of a new copy of caplet `index`, owned by no one until an MCapletFloorlet takes it
    // over; IndexError outside 0 .. GetNumCaplets() - 1.
    void* GetCaplet(int index);

    // The cap's handle, recorded as CapFloor.
    void* getHandler();
    MCapFloor* getInstance();

private:
    template <class Greek>
    double sum(Greek greek);

    std::unique_ptr<CapFloor> m_instance;
    TypeRegistry::Registration m_registration;
};

class MCapletFloorlet {
public:
    // type 1 caplet, any other a floorlet; the curve (a YieldCurve) is copied; payAtStart pays at
    // the start date; priceVolatility prices on price volatility. firstDate is read and takes no part.
    // Strike, volatility and notional must be finite, strike and volatility not negative; a caplet
    // with volatility 0 is worth its intrinsic value on the forward.
    MCapletFloorlet(const std::string& firstDate, void* yieldCurve, int type, double strike, double volatility,
                    const std::string& startDate, const std::string& endDate, bool payAtStart, bool priceVolatility,
                    int dayCounter, double notional);
    // Takes over a caplet that no one owns (a copy from MCapFloor.GetCaplet); any other handle
    // raises ValueError.
    explicit MCapletFloorlet(void* capletFloorlet);
    ~MCapletFloorlet();

    MCapletFloorlet(const MCapletFloorlet&) = delete;
    MCapletFloorlet& operator=(const MCapletFloorlet&) = delete;

    double Price();
    double SpotDelta();
    double SpotGamma();
    double SpotVega();
    double FwdDelta();
    double FwdGamma();
    double FwdVega();
    // Dates as "YYYY-MM-DD"; the null date as "".
    const char* ValueDate();
    const char* FixingDate();
    const char* ExpiryDate();
    const char* MaturityDate();
    const char* PaymentDate();
    const char* CalcStartDate();
    const char* CalcEndDate();
    const char* RateStartDate();
    const char* RateEndDate();

    // The caplet's handle, recorded as CapletFloorlet.
    void* getHandler();

private:
    std::unique_ptr<CapletFloorlet> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
