#pragma once
#include <QString>

// Opens the application's page in the system settings.
class AppSettings {
public:
    // Opens a fresh "AppSettings" context and asks it to show the settings
    // of the given application package; logs and returns where unsupported.
    static void open(const QString& packageName);
};
