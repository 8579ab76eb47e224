/*
 * Hands fund adapters to Python as raw pointers while a process-wide table, keyed by address and
 * guarded by one mutex, holds a share and an owner count for each. Creating an adapter registers
 * its first owner, each release drops one, and the last release removes the entry. A
 * WMProductAdapter is given a share from that table, not the raw pointer. Two small helpers turn
 * curve handles and date texts into library objects.
 */
#include "metrics/deltaone/FundAdapterAccess.hpp"

#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"

#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/deltaone/WMProductAdapter.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Date.hpp"

#include <boost/make_shared.hpp>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace kez {

namespace {
namespace FundAdapterAccess {

const char* const kWhere = "FundAdapter::FundAdapter";

// The shares that Python objects hold, by adapter address, with the number of Python owners.
struct Owned {
    boost::shared_ptr<metrics::FundAdapter> keeper;
    int owners = 0;
};

struct Owners {
    std::mutex mutex;
    std::unordered_map<const metrics::FundAdapter*, Owned> table;

    static Owners& instance() {
        // Never destroyed: Python may release adapters while the process exits.
        static Owners* const owners = new Owners;
        return *owners;
    }
};

} // namespace FundAdapterAccess
} // namespace

metrics::FundAdapter* metricsAddFundAdapterOwner(const boost::shared_ptr<metrics::FundAdapter>& adapter) {
    using namespace FundAdapterAccess;
    if (!adapter) return nullptr;
    Owners& o = Owners::instance();
    std::lock_guard<std::mutex> lock(o.mutex);
    // A new address gets an entry with zero owners, raised to one below. Registering the same
    // adapter again makes it two, and then two releases are needed.
    Owned& entry = o.table[adapter.get()];
    entry.keeper = adapter;
    ++entry.owners;
    return adapter.get();
}

metrics::FundAdapter* metricsNewFundAdapter(void* fund, const std::string& instrumentId, const std::string& tradeId,
                                            const std::string& portfolioKey) {
    using namespace FundAdapterAccess;
    if (fund == nullptr) throw std::invalid_argument("FundAdapter: fund parameter is null");
    const Fund* held = bindinghelpers::resolveExactHandleAs<Fund>(
        fund, kWhere,
        "FundAdapter: fund: not a live handle; expected the handle of an MFund (getHandler()) whose fund still exists",
        "FundAdapter: fund: expected a Fund handle (MFund getHandler()), got ");
    // The adapter copies the fund at once, so the caller's object is only borrowed here.
    const boost::shared_ptr<Fund> borrowed(const_cast<Fund*>(held), [](Fund*) {});
    // The share made here ends with this statement; the table's copy keeps the adapter alive
    // behind the returned pointer.
    return metricsAddFundAdapterOwner(
        boost::make_shared<metrics::FundAdapter>(borrowed, instrumentId, tradeId, portfolioKey));
}

void metricsReleaseFundAdapter(metrics::FundAdapter* adapter) {
    using namespace FundAdapterAccess;
    if (adapter == nullptr) return;
    // Declared outside the locked block, so it is destroyed after the mutex is released. A
    // destructor that came back to this table under the lock would deadlock, since std::mutex is
    // not recursive.
    boost::shared_ptr<metrics::FundAdapter> last;
    {
        Owners& o = Owners::instance();
        std::lock_guard<std::mutex> lock(o.mutex);
        const auto it = o.table.find(adapter);
        // An address the table does not hold is ignored.
        if (it == o.table.end()) return;
        if (--it->second.owners > 0) return;
        // The adapter may go here; not under the lock.
        last.swap(it->second.keeper);
        o.table.erase(it);
    }
}

metrics::WMProductAdapter* metricsNewWMProductAdapter(metrics::FundAdapter* fundAdapter) {
    using namespace FundAdapterAccess;
    if (fundAdapter == nullptr) throw std::invalid_argument("WMProductAdapter: fund_adapter parameter is null");
    boost::shared_ptr<metrics::FundAdapter> shared;
    {
        Owners& o = Owners::instance();
        std::lock_guard<std::mutex> lock(o.mutex);
        const auto it = o.table.find(fundAdapter);
        // The share is copied under the lock, so a release on another thread cannot destroy the
        // adapter before the constructor below has used it. The raw pointer serves only as a key
        // and is not read through.
        if (it != o.table.end()) shared = it->second.keeper;
    }
    if (!shared)
        throw std::invalid_argument("WMProductAdapter: fund_adapter: the FundAdapter is no longer held by Python");
    return new metrics::WMProductAdapter(shared);
}

boost::shared_ptr<YieldCurve> metricsFundCurveFromHandle(void* handle, const char* where) {
    return curveFromHandle(handle, where, true);
}

Date metricsFundDateFromText(const std::string& text, const char* where) {
    if (text.empty()) return Date();
    try {
        const Date date(text);
        // A text that parses to a null date falls through to the error, so a null Date comes back
        // only for an empty text.
        if (!date.IsNull()) return date;
    } catch (...) {
        // The date reader throws plain texts as well; each becomes the error below.
    }
    throw std::invalid_argument(std::string(where) + ": cannot read the date '" + text +
                                "' (expected YYYY-MM-DD or an empty text for no date)");
}

} // namespace kez
