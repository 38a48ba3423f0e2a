#pragma once
// One element of a publist answer, with its attributes and child elements.
// Made by PublistParser; the catalogue models read themselves from it.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <vector>

struct PublistElement {
    QString name;
    QList<QPair<QString, QString>> attributes;
    std::vector<PublistElement> children;

    bool hasAttribute(QStringView attr) const;
    // The attribute's text; "" when absent.
    QString attribute(QStringView attr) const;
    // The attribute read as a 32-bit integer; 0 when absent, not a number or
    // out of range.
    int intAttribute(QStringView attr) const;

    // Every element below this one (not itself) whose name is `elementName`,
    // in document order.
    void collectDescendants(QStringView elementName, std::vector<const PublistElement*>& out) const;
};
