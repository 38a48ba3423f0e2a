#pragma once
// The bookshelf: the issues on the device (downloaded, being downloaded or
// imported), with the store's issue renderers, the latest started download
// first (issues never started last). Pushed without data. A tap on an issue
// asks for its details popup; reading and deleting start there.
//
// The shelf is rebuilt on every owned-issues update; the screen rescans the
// device on each activation, on "deletePublication" at the application
// object, and, while it is on the stage, on "pubDeleted" there. On desktop,
// Ctrl+Shift+O while the shelf is shown opens a folder chooser and imports
// the chosen issue folder (importFolder).
#include <QList>
#include <QPointer>
#include "readerlibrary/components/BaseView.h"
#include "readerlibrary/models/PublicationModel.h"

class AppBar;
class PubDataGroupBase;
#include <QFileDialog>
class QVBoxLayout;

class BookshelfView : public BaseView {
    Q_OBJECT
public:
    explicit BookshelfView(QWidget* parent = nullptr);
    ~BookshelfView() override;

    AppBar* appBar = nullptr;
    // The grid; it is its own scroller.
    PubDataGroupBase* pubGroup = nullptr;

    int tileWidth() const { return m_tileWidth; }
    int tileHeight() const { return m_tileHeight; }
    int colCount() const { return m_colCount; }
    // The issues shown, in order.
    QList<PublicationModelPtr> shelf() const { return m_shelf; }
    quint32 backgroundColor() const { return m_backgroundColor; }

    // The shelf order: later download start first, never started (0) last.
    static QList<PublicationModelPtr> sortedForShelf(QList<PublicationModelPtr> pubs);

    // Hands an issue folder to the catalogue's import. A folder that holds no
    // issue manifest ("<guid>.gzip") is refused with a message; true when
    // the folder was handed over.
    bool importFolder(const QString& folder);
    // The folder chooser of the import key, while it is open.
    QFileDialog* importDialog() const { return m_dialog; }

    void setupGrid();
    void buildBookshelfPubs();

protected:
    void addedToStage() override;
    void removedFromStage() override;
    void activated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void onOwnedPubsUpdated();
    void onPubDeleted();
    void updateSettingsButton();
    void updateBackButton();
    void makeAppBar();
    void listenForDeleteRequests();
    void applyTheme();
    void openImportChooser();
    int parentWidth() const;

    QVBoxLayout* m_layout = nullptr;
    QList<PublicationModelPtr> m_shelf;
    int m_tileWidth = 180;
    int m_tileHeight = 250;
    int m_colCount = 1;
    quint32 m_backgroundColor = 0;
    int m_ownedId = 0;
    bool m_keysWatched = false;
    bool m_deleteRequestsHeard = false;
    QPointer<QObject> m_deletedListenerTarget;
    QPointer<QFileDialog> m_dialog;
};
