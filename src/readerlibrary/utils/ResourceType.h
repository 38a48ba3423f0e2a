#pragma once
// The resources that the publisher can replace without a new build, with
// their addresses, storage folders and the keys of their stored ETags.
#include <QString>

class ResourceType {
public:
    static const ResourceType Help;
    static const ResourceType Homepage;
    static const ResourceType AppProperties;
    static const ResourceType Publist;

    QString text;

    // The resource's address; for Publist with the given user and password.
    QString getUrl(const QString& user = {}, const QString& password = {}) const;
    // The resource's folder in the storage directory, created when missing.
    QString getSaveDirectory() const;
    // The folder's path, without creating it.
    QString saveDirectoryPath() const;
    bool isBinaryResource() const { return m_binary; }
    // "kEtag_<text>", and "_<user>" when a user is given (in "rzstore").
    QString getEtagKey(const QString& user = {}) const;

    bool operator==(const ResourceType& o) const { return text == o.text; }

private:
    ResourceType(QString text, QString folder, bool binary) : text(std::move(text)), m_folder(std::move(folder)), m_binary(binary) {}
    QString m_folder;
    bool m_binary;
};
