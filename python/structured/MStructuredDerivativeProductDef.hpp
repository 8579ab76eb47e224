#pragma once

// Python-facing structured-product definition: loaded from a definition file, or made from explicit
// field lists (JSON-array texts of field names). It answers its field lists as JSON-array texts.
// Its handle (getHandler) is recorded as StructuredDerivativeProductDef while the object holds the
// definition; the product constructors confirm it before use.

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class StructuredDerivativeProductDef;

class MStructuredDerivativeProductDef {
public:
    // Loads the package productName of the file at configPath (used as given, no search).
    MStructuredDerivativeProductDef(const char* productName, const char* configPath);
    // From lists; `unused`, `unusedText1` and `unusedText2` take no part. An empty calendar list is
    // ["Calendar"]; dayCounter is the convention number (0 Act360).
    explicit MStructuredDerivativeProductDef(const char* productName, int unused = -1, const char* dateFields = "",
                                             const char* strikeFields = "", const char* barrierFields = "",
                                             const char* yieldFields = "", const char* amountFields = "",
                                             const char* percentageFields = "", const char* argumentFields = "",
                                             const char* calendarFields = "", int dayCounter = 0,
                                             const char* unusedText1 = "", const char* unusedText2 = "");
    ~MStructuredDerivativeProductDef();
    MStructuredDerivativeProductDef(const MStructuredDerivativeProductDef&) = delete;
    MStructuredDerivativeProductDef& operator=(const MStructuredDerivativeProductDef&) = delete;

    const char* getDateFields();
    const char* getStrikeFields();
    const char* getBarrierFields();
    const char* getYieldFields();
    const char* getAmountFields();
    const char* getPercentageFields();
    const char* getArgumentFields();
    // The argument field names again.
    const char* getStringFields();
    const char* getCalendarFields();
    // Strike, barrier, yield, amount and percentage names in that order.
    const char* getFloatFields();
    // The file path given (at most 2047 characters); "" for the list form and after Dispose.
    const char* getConfigPath();
    // The definition's handle, recorded as StructuredDerivativeProductDef; None after Dispose.
    void* getHandler();
    // Lets go of the definition; products built from it keep their own copies. Repeatable.
    void Dispose();

#ifndef SWIG
    // The definition held, or null after Dispose.
    const StructuredDerivativeProductDef* definition() const { return m_definition.get(); }

private:
    const StructuredDerivativeProductDef& held(const char* function) const;

    std::unique_ptr<StructuredDerivativeProductDef> m_definition;
    std::string m_configPath;
    TypeRegistry::Registration m_registration;
#endif
};

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::StructuredDerivativeProductDef, "class kez::StructuredDerivativeProductDef")
#endif
