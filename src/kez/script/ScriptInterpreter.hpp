#pragma once

// The stack machine lives beside the device kernels that run it; the script area reaches it here.
#include "kez/cuda/ScriptInterpreter.hpp"
