#pragma once

// Test hooks of the positions: a forward curve handed out by handle, as the Python forward-curve
// wrapper will hand them out.

#include <string>
#include <vector>

// The handle (recorded as ForwardCurve) of a forward curve through the levels at the dates, linear
// in time; the curve is kept until released by its handle.
void* forwardCurveHandle(const std::string& referenceDate, const std::vector<std::string>& dates,
                         const std::vector<double>& levels);
// Lets the curve go; its handle goes stale. An unknown handle changes nothing.
void releaseForwardCurve(void* handle);
