#pragma once
// A screen held by a ViewNavigator. The navigator sets its data before it
// reaches the stage, activates it when it becomes the navigator's visible
// view and deactivates it when another view covers it or it is popped.
//
// Hooks for subclasses: dataChanged(), addedToStage(), removedFromStage(),
// activated(), deactivated(), createReturnObject() (what a popped view hands
// to the view beneath), backKeyPressed() (true when the view took the key).
// The same moments are announced as events on the view ("viewActivate",
// "viewDeactivate", "addedToStage", "removedFromStage") for other listeners.
#include <QPointer>
#include <QVariant>
#include <QWidget>

class ViewNavigator;

class View : public QWidget {
    Q_OBJECT
public:
    static inline const QString VIEW_ACTIVATE = QStringLiteral("viewActivate");
    static inline const QString VIEW_DEACTIVATE = QStringLiteral("viewDeactivate");
    static inline const QString ADDED_TO_STAGE = QStringLiteral("addedToStage");
    static inline const QString REMOVED_FROM_STAGE = QStringLiteral("removedFromStage");

    explicit View(QWidget* parent = nullptr);

    ViewNavigator* navigator() const;
    const QVariant& data() const { return m_data; }
    void setData(const QVariant& data);

    QString title() const { return m_title; }
    void setTitle(const QString& t) { m_title = t; }

    // Whether the application shows its tab bar while this view is active.
    bool tabBarVisible() const { return m_tabBarVisible; }
    void setTabBarVisible(bool v);

    bool isActive() const { return m_active; }
    bool isOnStage() const { return m_onStage; }

    virtual QVariant createReturnObject() { return {}; }
    virtual bool backKeyPressed() { return false; }

protected:
    virtual void dataChanged() {}
    virtual void addedToStage() {}
    virtual void removedFromStage() {}
    virtual void activated() {}
    virtual void deactivated() {}

private:
    friend class ViewNavigator;
    void setActive(bool active);
    void setOnStage(bool onStage);
    QPointer<QWidget> m_navigator;  // a ViewNavigator
    QVariant m_data;
    QString m_title;
    bool m_tabBarVisible = true;
    bool m_active = false;
    bool m_onStage = false;
};
