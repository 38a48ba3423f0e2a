#pragma once
// The device's own alert, progress and toast dialogs. Where the device has
// none (the desktop service) isSupported() is false and callers show the
// reader's own popups instead; the recording service keeps the calls for tests.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class NativeDialogs {
public:
    virtual ~NativeDialogs() = default;
    virtual bool isSupported() const = 0;
    // An alert with buttons; onClose gets the index of the pressed button
    // (-1 when cancelled).
    virtual void showAlert(const QString& title, const QString& message, const QStringList& buttons,
                           std::function<void(int)> onClose = {}) = 0;
    // An indeterminate progress dialog; returns an id for hideProgress().
    virtual int showProgress(const QString& title) = 0;
    virtual void hideProgress(int id) = 0;
    virtual void showToast(const QString& message) = 0;

    static NativeDialogs* instance();
    static void setInstance(std::unique_ptr<NativeDialogs> service);
};

class DesktopNativeDialogs : public NativeDialogs {
public:
    bool isSupported() const override { return false; }
    void showAlert(const QString&, const QString&, const QStringList&, std::function<void(int)>) override {}
    int showProgress(const QString&) override { return 0; }
    void hideProgress(int) override {}
    void showToast(const QString&) override {}
};

class RecordingNativeDialogs : public NativeDialogs {
public:
    struct Alert {
        QString title;
        QString message;
        QStringList buttons;
        std::function<void(int)> onClose;
    };
    bool isSupported() const override { return true; }
    void showAlert(const QString& title, const QString& message, const QStringList& buttons,
                   std::function<void(int)> onClose) override {
        alerts.append({title, message, buttons, std::move(onClose)});
    }
    int showProgress(const QString& title) override {
        progressTitles.append(title);
        openProgress.append(++m_lastId);
        return m_lastId;
    }
    void hideProgress(int id) override { openProgress.removeAll(id); }
    void showToast(const QString& message) override { toasts.append(message); }

    QList<Alert> alerts;
    QStringList progressTitles;
    QList<int> openProgress;
    QStringList toasts;

private:
    int m_lastId = 0;
};
