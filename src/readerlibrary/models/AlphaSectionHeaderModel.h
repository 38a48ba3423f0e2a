#pragma once
// A letter header in alphabetical lists.
#include <QString>

class AlphaSectionHeaderModel {
public:
    explicit AlphaSectionHeaderModel(QString name) : name(std::move(name)) {}
    QString name;
};
