#pragma once

// The per-event record is shared by layout with the device kernels, which keep it in their area.
#include "kez/cuda/ScriptDeviceTypes.hpp"
