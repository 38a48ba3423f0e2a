/*
 * Looks up attributes by name, the first match winning, and gathers named elements from the tree
 * below an element.
 */
#include "readerlibrary/pubstore/models/PublistElement.h"

bool PublistElement::hasAttribute(QStringView attr) const {
    for (const auto& a : attributes)
        if (a.first == attr) return true;
    return false;
}

QString PublistElement::attribute(QStringView attr) const {
    for (const auto& a : attributes)
        if (a.first == attr) return a.second;
    return QStringLiteral("");
}

int PublistElement::intAttribute(QStringView attr) const {
    bool ok = false;
    const int v = attribute(attr).trimmed().toInt(&ok);
    return ok ? v : 0;
}

void PublistElement::collectDescendants(QStringView elementName, std::vector<const PublistElement*>& out) const {
    // Iterative walk in document order, so deep nesting cannot exhaust the stack.
    std::vector<std::pair<const PublistElement*, size_t>> stack{{this, 0}};
    // Each entry holds an element and the index of its next child; an element leaves once its
    // children are used up.
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->children.size()) {
            stack.pop_back();
            continue;
        }
        const PublistElement* child = &node->children[next++];
        if (child->name == elementName) out.push_back(child);
        // This push may move the stack's storage and so invalidate node and next, which is why it
        // comes last.
        stack.push_back({child, 0});
    }
}
