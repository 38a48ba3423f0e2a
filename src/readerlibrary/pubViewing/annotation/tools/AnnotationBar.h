#pragma once
// The annotation bar laid over the pages in annotation mode: the tool button
// (the glyph of AP's current tool; opens the tools callout), the trash (the
// selected label, or after a confirmation every annotation of the current
// page or spread: a bubbling "deleteCurrentAnnotations" request) and the
// settings button (the show switch and the export).
#include <QWidget>
#include <memory>

class AnnotationSettingsCallout;
class AnnotationToolsCallout;
class NavbarButton;
class PublicationModel;

class AnnotationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 BG_COLOR = 0x2B2B2B;

    explicit AnnotationBar(QWidget* parent = nullptr);

    std::shared_ptr<PublicationModel> pub;

    NavbarButton* toolsCalloutBtn = nullptr;
    NavbarButton* trash = nullptr;
    NavbarButton* settings = nullptr;

    // Made on first use and kept.
    AnnotationToolsCallout* toolsCallout() const { return m_tools; }
    AnnotationSettingsCallout* settingsCallout() const { return m_settings; }

    void openToolsCallout();
    void openSettingsCallout();
    void trashTapped();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showToolGlyph();
    AnnotationToolsCallout* m_tools = nullptr;
    AnnotationSettingsCallout* m_settings = nullptr;
};
