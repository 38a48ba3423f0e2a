#pragma once
// The diagnostics popup: one line per test, Start and Cancel. Start disables
// itself and enables Cancel; the end of a run and Cancel bring back Start.
// Closing the popup does not stop a run. The shell opens the one shared
// popup with DiagnosticsPopup::openShared() (the settings callout's
// developer-mode button asks for it).
#include <QList>
#include <QMap>
#include "readerlibrary/components/TitlePopup.h"
#include "readerlibrary/utils/diagnostics/DiagnosticsTest.h"

class DiagnosticsPopupLineItem2;
class MaterialButton;

class DiagnosticsPopup : public TitlePopup {
    Q_OBJECT
public:
    explicit DiagnosticsPopup(QWidget* parent = nullptr, const DiagnosticsTest::Settings& settings = {});
    ~DiagnosticsPopup() override;

    // The one popup of the application, made at the first call (its lines
    // and addresses then stay), opened over the application and centred.
    static DiagnosticsPopup* openShared(const DiagnosticsTest::Settings& settings = {});
    static void resetShared();

    MaterialButton* startButton = nullptr;
    MaterialButton* cancelButton = nullptr;
    QWidget* testLineItems = nullptr;
    // The lines by test name.
    QMap<QString, DiagnosticsPopupLineItem2*> testArray;
    QList<DiagnosticsPopupLineItem2*> lines() const { return m_lines; }
    DiagnosticsTest* runner() const { return m_runner; }

    void start();
    void cancel();

private:
    DiagnosticsTest* m_runner = nullptr;
    QList<DiagnosticsPopupLineItem2*> m_lines;
};
