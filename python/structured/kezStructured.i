// Structured products: the definition-file lookup, definitions, configuration-driven products,
// scripted structures and option quote sets.

%{
#include "StructuredConfigLookup.hpp"
#include "MStructuredDerivativeProductDef.hpp"
#include "MStructuredDerivativeProduct.hpp"
#include "MVAdovazStructure.hpp"
#include "MOptionData.hpp"
%}

%include "kezStructuredDocs.i"

%ignore kez::configPathRegistry;
%ignore kez::cutConfigPath;
%ignore kez::ConfigPathRegistry;

%include "StructuredConfigLookup.hpp"
%include "MStructuredDerivativeProductDef.hpp"
%include "MStructuredDerivativeProduct.hpp"
%include "MVAdovazStructure.hpp"
%include "MOptionData.hpp"
%include "kezStructuredRiskWarnings.i"
