#pragma once
// The store screen. Without data it is the storefront: the showcase, the
// container picker and a preview grid of the picked container ("PICKER"), or,
// for a catalogue without picker, the showcase above the list of its one
// container ("CLASSIC"). Pushed with the data {selectedContainerId: id} it is
// that container's category screen ("SELECTED_CONTAINER"): its entities by
// date (with the year and month navigation) or by name, with a back button.
// Text in the app bar's search field turns the storefront into the list of
// matching issues ("SEARCH").
//
// Taps on issues bubble "showPublicationDetails", taps on containers and on
// see-all "SHOW_CONTAINER"; the application opens the popup or pushes the
// category screen. While active the screen follows the catalogue's updates
// and asks for a fresh catalogue on every activation.
#include <QPointer>
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/BaseView.h"
#include "readerlibrary/models/CategoryModel.h"
#include "readerlibrary/pubstore/renderers/StoreGeometry.h"

class DateGroup;
class Picker;
class PubDataGroupBase;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Showcase;
class Spinner;
class StoreUnavailableNotice;

class StoreView : public BaseView {
    Q_OBJECT
public:
    static constexpr int SHOWCASE_PHONE_HEIGHT = StoreGeometry::SHOWCASE_PHONE_HEIGHT;
    static constexpr int SHOWCASE_TABLET_HEIGHT = StoreGeometry::SHOWCASE_TABLET_HEIGHT;
    static constexpr int PHONE_ROW_HEIGHT = StoreGeometry::PHONE_ROW_HEIGHT;
    static constexpr int PHONE_TILE_WIDTH = StoreGeometry::PHONE_TILE_WIDTH;
    static constexpr int PHONE_TILE_HEIGHT = StoreGeometry::PHONE_TILE_HEIGHT;
    static constexpr int TABLET_TILE_WIDTH = StoreGeometry::TABLET_TILE_WIDTH;
    static constexpr int TABLET_TILE_HEIGHT = StoreGeometry::TABLET_TILE_HEIGHT;
    static constexpr int DESKTOP_TILE_WIDTH = StoreGeometry::DESKTOP_TILE_WIDTH;
    static constexpr int DESKTOP_TILE_HEIGHT = StoreGeometry::DESKTOP_TILE_HEIGHT;

    static inline const QString SELECTED_CONTAINER = QStringLiteral("SELECTED_CONTAINER");
    static inline const QString PICKER = QStringLiteral("PICKER");
    static inline const QString CLASSIC = QStringLiteral("CLASSIC");
    static inline const QString SEARCH = QStringLiteral("SEARCH");

    // Written by the picker at each selection; nothing reads them.
    static inline int currentSelectedPickerIndex = -1;
    static inline double currentPickerHorizontalScrollPosition = 0;

    explicit StoreView(QWidget* parent = nullptr);
    ~StoreView() override;

    // The screen's app bar.
    AppBar* toolbar = nullptr;

    QString currentState() const { return m_state; }
    ContainerBasePtr selectedContainer;
    bool isSelectedContainerView = false;
    QString currentSearchQuery() const { return _currentSearchQuery; }
    bool isShowingAlphaFilter() const { return _isShowingAlphaFilter; }
    int tileWidth() const { return _tileWidth; }
    int tileHeight() const { return _tileHeight; }
    int colCount() const { return _colCount; }
    int showcaseHeight() const { return _showcaseHeight; }
    quint32 backgroundColor() const { return m_backgroundColor; }
    QString titleText;

    // Parts (made on first use where the state needs them).
    PubDataGroupBase* pubGroup = nullptr;
    Showcase* showcase = nullptr;
    Picker* picker = nullptr;
    QWidget* categoryHeader = nullptr;
    QList<QPushButton*> dateNameChooser;
    DateGroup* dateGroup = nullptr;
    QLabel* containerNameLabelAlt = nullptr;
    QWidget* storeLoadingGroup = nullptr;
    // In the list's place while the catalogue could not be loaded and there
    // is nothing stored to list.
    StoreUnavailableNotice* unavailableNotice = nullptr;
    // Above the empty list of a search that found nothing; names the query.
    QLabel* noResultsNote = nullptr;

    int chooserEntry() const { return m_chooserEntry; }
    // The user picks entry 0 (by date) or 1 (by name) of the chooser.
    void chooseEntry(int entry);

    // The steps of the screen (public for the application and for tests).
    void refreshStorefront();
    void buildData();
    void setupGrid();
    void setupToolbar();
    void onPickerSelectionChanged(const ContainerBasePtr& container);
    void setSearchQuery(const QString& query);
    // How many list builds ran (for tests).
    int buildCount() const { return m_buildCount; }

protected:
    void dataChanged() override;
    void activated() override;
    void deactivated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setCurrentState(const QString& state);
    void makeToolbar();
    void applyTheme();
    void ensureShowcase();
    void ensurePicker();
    void updateCategoryHeader();
    void updateHeaderHeight();
    void updateUnavailableNotice();
    void dateChanged();
    void setupForAlphaList(const ContainerBasePtr& c, QVariantList& out) const;
    int parentWidth() const;

    QString m_state;
    QString _currentSearchQuery;
    bool _buildingData = false;
    bool _isShowingAlphaFilter = false;
    int _tileWidth = StoreGeometry::TABLET_TILE_WIDTH;
    int _tileHeight = StoreGeometry::TABLET_TILE_HEIGHT;
    int _colCount = 1;
    int _showcaseHeight = StoreGeometry::SHOWCASE_TABLET_HEIGHT;
    quint32 m_backgroundColor = 0;
    int m_chooserEntry = 0;
    int m_buildCount = 0;
    bool m_pickerListening = false;
    int m_updatedId = 0;
    int m_ownedId = 0;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_gridHeader = nullptr;
    QPointer<QObject> m_watchedMonitor;
    QVBoxLayout* m_gridHeaderLayout = nullptr;
};
