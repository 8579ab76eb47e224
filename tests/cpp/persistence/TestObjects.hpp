#pragma once

// Small persistable classes that exercise the framework the way the library's classes use it.

#include <boost/property_tree/ptree.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/core/ObjectInterface.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Schedule.hpp"

namespace kez_test {

// A double and a vector; default flat prefix "lf".
class Leaf : public virtual kez::ObjectInterface {
public:
    Leaf() = default;
    Leaf(double value, std::vector<double> values) : m_value(value), m_values(std::move(values)) {}
    const std::type_info& GetTypeInfo() const override { return typeid(Leaf); }
    kez::FlatMap toMap(kez::WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const kez::FlatMap& map, kez::WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(kez::WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList& list) override;

    double m_value = 0;
    std::vector<double> m_values;
};

// Another class, for clashes under one handle.
class OtherLeaf : public virtual kez::ObjectInterface {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(OtherLeaf); }
    kez::FlatMap toMap(kez::WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const kez::FlatMap& map, kez::WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(kez::WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList& list) override;

    double m_x = 0;
};

// An abstract base with two classes, for members of a declared base type.
class Shape : public virtual kez::ObjectInterface {
public:
    virtual double Size() const = 0;
};

class Circle : public Shape {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(Circle); }
    double Size() const override { return m_radius; }
    kez::FlatMap toMap(kez::WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const kez::FlatMap& map, kez::WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(kez::WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList& list) override;

    double m_radius = 1;
};

class Square : public Shape {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(Square); }
    double Size() const override { return m_side; }
    double m_side = 2;
};

// Holds leaves inline, by reference (the same leaf in two fields), in a collection and a shape;
// default flat prefix "ho".
class Holder : public virtual kez::ObjectInterface {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(Holder); }
    kez::FlatMap toMap(kez::WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const kez::FlatMap& map, kez::WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(kez::WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList& list) override;

    double m_rate = 0;
    boost::shared_ptr<Leaf> m_inline;
    boost::shared_ptr<Leaf> m_first;
    boost::shared_ptr<Leaf> m_second;
    std::vector<boost::shared_ptr<Leaf>> m_items;
    boost::shared_ptr<Shape> m_shape;
};

// A chain that may close into a cycle; default flat prefix "nd". A non-zero weight is written
// after the next node and read after it, so that a bad weight fails a read whose next node has
// already been read.
class Node : public virtual kez::ObjectInterface {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(Node); }
    kez::FlatMap toMap(kez::WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const kez::FlatMap& map, kez::WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(kez::WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList& list) override;

    std::string m_label;
    boost::shared_ptr<Node> m_next;
    double m_weight = 0;
};

// Holds two calendars, which may be one shared calendar, and a schedule by value, the way
// products hold their calendars and schedules; default flat prefix "co".
class CalendarOwner : public virtual kez::ObjectInterface {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(CalendarOwner); }
    kez::FlatMap toMap(kez::WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const kez::FlatMap& map, kez::WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(kez::WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList& list) override;

    boost::shared_ptr<kez::Calendar> m_paymentCalendar;
    boost::shared_ptr<kez::Calendar> m_fixingCalendar;
    kez::Schedule m_schedule;
};

// A class that never registered its name.
class Unregistered : public kez::ObjectInterface {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(Unregistered); }
};

} // namespace kez_test
