#pragma once
// Asks whether to fetch a newer version: shows the installed and the
// available version; "Later" closes without commit, "Update" with commit.
// 400 wide; the opener centres it.
#include "readerlibrary/components/TitlePopup.h"

class MaterialButton;
class QLabel;

class UpdateConfirm : public TitlePopup {
    Q_OBJECT
public:
    static constexpr int WIDTH = 400;
    explicit UpdateConfirm(QWidget* parent = nullptr);

    void setCurrentVersion(const QString& v);
    void setNewVersion(const QString& v);
    QString currentVersion() const { return m_current; }
    QString newVersion() const { return m_new; }

    QLabel* messageLbl = nullptr;
    MaterialButton* laterBtn = nullptr;
    MaterialButton* updateBtn = nullptr;

private:
    void refresh();
    QString m_current;
    QString m_new;
};
