#pragma once

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kez/core/Any.hpp"

namespace kez {

// Column label -> cells; columns come out in ascending label order.
using ReportTable = std::map<std::string, std::vector<Any>>;
// Flat key map: "<prefix>:m_<field>" -> values (a single value is a list of one text).
using FlatMap = std::map<std::string, std::vector<std::string>>;
// Stored objects to write by reference, as (catalogue, handle) pairs.
using ReferenceList = std::vector<std::pair<std::string, std::string>>;

// The text raised by the persistence operations of a class that has none.
inline constexpr const char* kNotImplementedForClass = "Function not implemented for this class";

// Common virtual base of persistable and reportable objects. Every operation has a default, so a
// class overrides only what it supports.
class ObjectInterface {
public:
    virtual ~ObjectInterface();
    virtual const std::type_info& GetTypeInfo() const = 0;
    virtual ReportTable GetReport() const;
    virtual ReportTable Report() const;
    virtual ReportTable SubReport(std::string name) const;
    virtual ReportTable AuxReport1() const;
    virtual ReportTable AuxReport2() const;
    virtual ReportTable AuxReport3() const;
    virtual bool AttachObject(boost::shared_ptr<ObjectInterface> object);
    virtual FlatMap toMap(const ReferenceList& references, std::string prefix) const;
    virtual void fromMap(const FlatMap& map, const ReferenceList& references, std::string prefix);
    virtual boost::property_tree::ptree toPtree(const ReferenceList& references) const;
    virtual void fromPtree(const boost::property_tree::ptree& tree, const ReferenceList& references);
};

} // namespace kez
