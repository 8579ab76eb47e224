/*
 * Fallback behaviour for objects that support only some operations: reports answer with a single
 * placeholder column that has no cells, attaching is refused with false, and persistence throws.
 */
#include "kez/core/ObjectInterface.hpp"

#include <boost/property_tree/ptree.hpp>

namespace kez {

ObjectInterface::~ObjectInterface() = default;

ReportTable ObjectInterface::GetReport() const { return Report(); }

ReportTable ObjectInterface::Report() const { return ReportTable{{"Report Not Implemented", {}}}; }

ReportTable ObjectInterface::SubReport(std::string) const {
    return ReportTable{{"Sub Report Not Implemented", {}}};
}

// The qualified call skips virtual dispatch, so a class that overrides Report still answers the
// auxiliary reports with the placeholder unless it overrides them too; GetReport, by contrast,
// follows the override.
ReportTable ObjectInterface::AuxReport1() const { return ObjectInterface::Report(); }
ReportTable ObjectInterface::AuxReport2() const { return ObjectInterface::Report(); }
ReportTable ObjectInterface::AuxReport3() const { return ObjectInterface::Report(); }

bool ObjectInterface::AttachObject(boost::shared_ptr<ObjectInterface> object) {
    object.reset();
    return false;
}

FlatMap ObjectInterface::toMap(WrittenObjectList&, std::string) const { throw kNotImplementedForClass; }

void ObjectInterface::fromMap(const FlatMap&, WrittenObjectList&, std::string) {
    throw kNotImplementedForClass;
}

boost::property_tree::ptree ObjectInterface::toPtree(WrittenObjectList&) const {
    throw kNotImplementedForClass;
}

void ObjectInterface::fromPtree(const boost::property_tree::ptree&, WrittenObjectList&) {
    throw kNotImplementedForClass;
}

} // namespace kez
