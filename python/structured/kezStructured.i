// Structured products: the definition-file lookup, definitions, configuration-driven products,
// scripted structures and option quote sets.

%{
#include "structured/StructuredConfigLookup.hpp"
#include "structured/MStructuredDerivativeProductDef.hpp"
#include "structured/MStructuredDerivativeProduct.hpp"
#include "structured/MVAdovazStructure.hpp"
#include "structured/MOptionData.hpp"
%}

%include "structured/kezStructuredDocs.i"

%ignore kez::configPathRegistry;
%ignore kez::cutConfigPath;
%ignore kez::ConfigPathRegistry;

%include "structured/StructuredConfigLookup.hpp"
%include "structured/MStructuredDerivativeProductDef.hpp"
%include "structured/MStructuredDerivativeProduct.hpp"
%include "structured/MVAdovazStructure.hpp"
%include "structured/MOptionData.hpp"
%include "structured/kezStructuredRiskWarnings.i"
