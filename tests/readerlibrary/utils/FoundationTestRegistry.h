#pragma once
// Several Qt Test classes in one executable: each test file registers its
// class, and the shared main runs them all in turn.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class FoundationTestRegistry {
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;
    static std::vector<Factory>& all() {
        static std::vector<Factory> factories;
        return factories;
    }
    template <typename T>
    struct Add {
        Add() { all().push_back([] { return std::unique_ptr<QObject>(new T); }); }
    };
};

#define FOUNDATION_TEST(Class) static FoundationTestRegistry::Add<Class> registered##Class;
