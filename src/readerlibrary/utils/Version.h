#pragma once
// A dotted version number such as 4.4.2 or 7.1, compared part by part
// numerically; a missing part counts as 0.
#include <QString>

class Version {
public:
    // Throws std::invalid_argument "Version cannot be null" for a null text and
    // "Invalid version format" for a text without any decimal digit.
    explicit Version(const QString& text);

    // The text given to the constructor, unchanged.
    const QString& version() const { return m_version; }

    // -1 when this version is lower than other, 1 when higher, 0 when equal;
    // 1 when other is null.
    int compareTo(const Version* other) const;
    int compareTo(const Version& other) const { return compareTo(&other); }

private:
    QString m_version;
};
