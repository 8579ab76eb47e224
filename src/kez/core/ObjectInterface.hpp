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
// The name under which the persistence forms know the flat key map.
using FlatKeyMap = FlatMap;
// The (handle, catalogue) pairs, handle first, of the stored objects written (on saving) or read
// (on loading) in full so far by one save or load. The caller of a top-level persistence operation
// passes a list (normally empty); every nested call of the same save or load receives that same
// list and the member-object routines append to it, so a shared stored object is written in full
// once and by reference afterwards.
using WrittenObjectList = std::vector<std::pair<std::string, std::string>>;
// The former name of the list.
using ReferenceList = WrittenObjectList;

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
    // The four persistence operations share one WrittenObjectList per save or load and hand it on
    // to every nested call. The defaults throw the bare text kNotImplementedForClass and change
    // neither the list nor the map or tree.
    virtual FlatMap toMap(WrittenObjectList& list, std::string prefix) const;
    virtual void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix);
    virtual boost::property_tree::ptree toPtree(WrittenObjectList& list) const;
    virtual void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list);
};

} // namespace kez
