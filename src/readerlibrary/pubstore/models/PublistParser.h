#pragma once
// Reads a publist answer into a tree of PublistElement and finds its entities
// (elements named "publication", "category", "genre", "picker" at any depth).
// A text that is not well-formed XML, nests deeper than MAX_DEPTH or holds
// more than MAX_ELEMENTS elements gives a document with wellFormed false.
#include "readerlibrary/pubstore/models/PublistElement.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct PublistDocument {
    bool wellFormed = false;
    QString error;                // why it could not be read
    // Held apart so that pointers into it survive moving the document.
    std::unique_ptr<PublistElement> root = std::make_unique<PublistElement>();
    // The root's attributes error="true" and reason.
    bool isErrorAnswer = false;
    QString reason;
    // Entities by kind, each in document order (pointers into root).
    std::vector<const PublistElement*> publications, categories, genres, pickers;
};

class PublistParser {
public:
    static constexpr int MAX_DEPTH = 256;
    static constexpr qsizetype MAX_ELEMENTS = 2'000'000;
    // Longest attribute text kept; longer ones are cut.
    static constexpr qsizetype MAX_ATTRIBUTE_LENGTH = 64 * 1024;

    static PublistDocument parse(const QByteArray& xml);
};
