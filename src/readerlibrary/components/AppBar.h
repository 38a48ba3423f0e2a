#pragma once
// The top bar of the store-side screens and of the in-app browser: a title or
// the publisher's masthead picture, a row of buttons chosen by public flags, a
// busy indicator and, on the store screen, a search field. Fixed height 56.
//
//   auto* bar = new AppBar(view);
//   bar->showBackButton.set(true);
//   bar->title.set(RM::s("store.title"));
//   listen(bar, AppBar::NAVBUTTON_CLICKED, [](Event&) { ... });  // takes over back
//
// Buttons send a bubbling request to the application (info, library, help,
// back and close without a listener: POP_VIEW), a non-bubbling event for the
// screen holding the bar (external link, reload, search), or open a callout
// anchored to the button (downloads, settings, bookshelf settings); on
// Android the scrim lies behind an open callout.
//
// Every flag is a bindable property announcing a "propertyChange" on the bar;
// a change shows or hides its control at once. Colours, icons and the
// masthead are chosen once, when the bar is made.
#include "platform/core/Bindable.h"
#include <QPointer>
#include <QWidget>
#include <functional>

class AppBarBackButton;
class Callout;
class ImageButton;
class MultiDpiImageSource;
class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class Spinner;
class ToolbarButton;

class AppBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAVBUTTON_CLICKED = QStringLiteral("navButtonClicked");
    static inline const QString INFOBUTTON_CLICKED = QStringLiteral("infoButtonClicked");
    static inline const QString SHOW_LIBRARY = QStringLiteral("showLibrary");
    static inline const QString EXTERNAL_LINK_CLICKED = QStringLiteral("externalLinkClicked");
    static inline const QString RELOAD_BUTTON_CLICKED = QStringLiteral("reloadButtonClicked");
    static inline const QString ABOUT_POPUP_CLOSED = QStringLiteral("aboutPopupClosed");
    static constexpr int HEIGHT = 56;
    static constexpr quint32 KOLWEN_TEXT_COLOR = 0x878787;
    static constexpr quint32 KOLWEN_BACKGROUND_COLOR = 0xFFFFFF;
    static constexpr quint32 OLD_SEARCH_TEXT_COLOR = 0x212121;

    // The callouts of the downloads, settings and bookshelf-settings buttons,
    // made afresh on every press by the parts that provide them. Without a
    // maker the press opens nothing.
    static inline std::function<Callout*()> makeDownloadsCallout;
    static inline std::function<Callout*()> makeSettingsCallout;
    static inline std::function<Callout*()> makeBookshelfSettingsCallout;

    explicit AppBar(QWidget* parent = nullptr);
    ~AppBar() override;

    Bindable<QString> title{this, QStringLiteral("title")};
    Bindable<bool> showBackButton{this, QStringLiteral("showBackButton")};
    Bindable<bool> showCloseButton{this, QStringLiteral("showCloseButton")};
    Bindable<bool> showSettingsButton{this, QStringLiteral("showSettingsButton")};
    Bindable<bool> showHelpButton{this, QStringLiteral("showHelpButton")};
    Bindable<bool> showInfo{this, QStringLiteral("showInfo")};
    Bindable<bool> showDownloads{this, QStringLiteral("showDownloads")};
    Bindable<bool> showExternalLink{this, QStringLiteral("showExternalLink")};
    Bindable<bool> showLibraryButton{this, QStringLiteral("showLibraryButton")};
    Bindable<bool> showBookshelfSettings{this, QStringLiteral("showBookshelfSettings")};
    Bindable<bool> showReloadButton{this, QStringLiteral("showReloadButton")};
    Bindable<bool> showSearch{this, QStringLiteral("showSearch")};
    Bindable<bool> showSpinner{this, QStringLiteral("showSpinner")};
    Bindable<bool> hideShadow{this, QStringLiteral("hideShadow")};

    // Empties a shown search field without sending a query.
    void clearSearch();

    // The bar's text colour, chosen when it was made.
    quint32 textColor() const { return m_textColor; }
    quint32 backgroundColor() const { return m_backgroundColor; }
    bool usesKolwenBackground() const { return m_kolwen; }

    // Parts (for the screens that hold the bar, and for tests).
    AppBarBackButton* backBtn;
    ToolbarButton* closeBtn;
    ToolbarButton* settingsBtn;
    ToolbarButton* helpBtn;
    ToolbarButton* infoBtn;
    ToolbarButton* downloadsBtn;
    ToolbarButton* externalLinkBtn;
    ToolbarButton* bookshelfSettingsBtn;
    ToolbarButton* reloadBtn;
    ImageButton* libraryBtn;
    QWidget* leftGroup;
    QWidget* middleGroup;
    QWidget* rightGroup;
    QWidget* searchGroup;
    QLineEdit* searchField;
    Spinner* spinner;
    QGraphicsDropShadowEffect* shadow;
    // The title label, gone once the masthead replaced it.
    QLabel* titleLabel() const { return m_titleLabel; }
    // The masthead picture, or nullptr when there is none.
    QWidget* masthead() const { return m_masthead; }
    // The callout opened by the last press, while it is open.
    Callout* openCallout() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void initialize();
    void setupMasthead();
    void placeMasthead();
    void applyFlags();
    void navigate();
    void openCalloutFor(QWidget* button, const std::function<Callout*()>& make, bool fixedWidth);
    ToolbarButton* makeButton(MultiDpiImageSource* icon, QWidget* group);
    bool searchUsesThemeColours() const;
    quint32 searchTextColor() const;

    quint32 m_textColor = 0;
    quint32 m_backgroundColor = 0;
    bool m_kolwen = false;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_masthead = nullptr;
    MultiDpiImageSource* m_mastheadSource = nullptr;
    QPointer<Callout> m_callout;
};
