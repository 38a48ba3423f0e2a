#pragma once
// The question which version of an issue to open: a small modal popup with
// a heading and one row per version, labelled with its project name. A tap
// on a row closes the popup with commit and the index of the first version
// whose project name is the row's text (two versions of one name: the first
// wins). A press outside it, Escape and the back key close it without a
// choice. The opener centres it and answers a close without a choice.
//
//   auto* picker = new PublicationVersionPicker;
//   picker->setVersions(pub->versions);
//   picker->closed.add([](bool commit, const QVariant& index) { ... });
//   picker->open();
//   PopUpManager::centerPopUp(picker);
#include <QLabel>
#include "platform/ui/DataGroup.h"
#include "platform/ui/Popup.h"
#include "readerlibrary/pubViewing/issue/Publication.h"

class PublicationVersionItemRenderer : public QLabel, public DataRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 48;
    explicit PublicationVersionItemRenderer(QWidget* parent = nullptr);
    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }
    // "normal", "hovered" or "down".
    QString currentState() const { return m_state; }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setState(const QString& s);
    QVariant m_data;
    QString m_state = QStringLiteral("normal");
};

class PublicationVersionPicker : public Popup {
    Q_OBJECT
public:
    static constexpr int WIDTH = 280;
    explicit PublicationVersionPicker(QWidget* parent = nullptr);

    QList<IssueVersion> versions() const { return m_versions; }
    void setVersions(const QList<IssueVersion>& versions);
    // Chooses the row at `row` as a tap would.
    void chooseRow(int row);

    QLabel* heading = nullptr;
    DataGroup* list = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<IssueVersion> m_versions;
};
