#pragma once
// The one push button of the issue details popup that opens or downloads the
// issue. Its label, fill colour and state follow the issue:
//
//   ready to view (whatever the status)  active  "store.button.view"                  View
//   status "paused"                      grey    "downloading.Paused"                 Paused
//   status "downloading" or "starting"   active  "downloading.PleaseWait"             PleaseWait
//   status "queued"                      grey    "storefront.item.downloadingStatus"  Queued
//   anything else                        active  "store.button.download"              Download
//
// The active colour is the brand colour (0x00509F in the customer look),
// read at each computation; grey is 0xBDC3C7. The button is always enabled.
// Callers act on state(), never on the label: a missing translation changes
// the text, not what a tap does.
#include <QAbstractButton>
#include <memory>
#include "platform/core/Bindable.h"

class Event;
class PublicationModel;

class PubActionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { View, Paused, PleaseWait, Queued, SetAside, Download };
    Q_ENUM(State)

    static constexpr quint32 GREY = 0xBDC3C7;

    explicit PubActionButton(QWidget* parent = nullptr);

    // The issue; setting another one recomputes the state at once and
    // announces a "propertyChange" naming "pub"; the same one does nothing.
    std::shared_ptr<PublicationModel> pub() const { return m_pub.get(); }
    void setPub(const std::shared_ptr<PublicationModel>& pub);

    // Recomputes label, colour and state from the issue (the notice, when
    // given, is ignored, so that this can serve as a notice handler).
    void setActionButtonState(Event* notice = nullptr);

    State state() const { return m_state; }
    quint32 fillColor() const { return m_fill; }
    // How many computations ran (each setPub of a new issue is one).
    int computeCount() const { return m_computeCount; }

    // The row of the table that applies to an issue.
    static State stateFor(const PublicationModel& pub);
    static QString labelKey(State state);
    // The fill colour of a state in the current look and theme.
    static quint32 colorFor(State state);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Bindable<std::shared_ptr<PublicationModel>> m_pub{this, QStringLiteral("pub")};
    State m_state = State::Download;
    quint32 m_fill = 0;
    int m_computeCount = 0;
};
